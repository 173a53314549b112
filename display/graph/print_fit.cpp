/*
 * Chooses the page orientation and printed size for a picture and builds the print caption.
 */
#include "display/graph/print_fit.h"

#include <QLocale>

bool LandscapeFor(QSizeF picture) { return picture.height() < picture.width(); }

PrintFit FitToPage(QSizeF picture, QSizeF portraitPage) {
    PrintFit fit;
    if (picture.isEmpty() || portraitPage.isEmpty())
        return fit;
    fit.landscape = LandscapeFor(picture);
    const QSizeF page = fit.landscape ? portraitPage.transposed() : portraitPage;
    const double picRatio = picture.width() / picture.height();
    const double pageRatio = page.width() / page.height();
    // An 800 × 600 picture turns a 210 × 297 page to 297 × 210; its ratio 1.33 is below 1.41, so
    // the height fills: 280 × 210.
    if (picRatio >= pageRatio)
        fit.size = QSizeF(page.width(), page.width() / picRatio);
    else
        fit.size = QSizeF(page.height() * picRatio, page.height());
    return fit;
}

QString PrintInfoCaption(const QDateTime& when, const QString& company, const QString& revision) {
    // The C locale keeps the date and time format the same under any user locale.
    const QLocale c = QLocale::c();
    return c.toString(when.date(), "yyyy-MM-dd") + " " + c.toString(when.time(), "HH:mm:ss") + "  " +
           company + "  " + "  Tavrel 1.3." + revision;
}
