/*
 * Prints a graph window's picture, or saves it as a PDF when no printer exists, and makes the Save
 * image button. PrintWindow drives the flow: ChoosePrinter sets the orientation and a destination,
 * then the caller's print function paints onto the printer, usually through PrintGraph and
 * PrintDrawn. A false result from that function brings a warning, which names the output file when
 * one is set. PrintDrawn scales the painter so that drawing code works in 96-per-inch units over
 * the printable area.
 */
#include "display/graph/widgets/print_window.h"

#include "display/graph/print_fit.h"

#include <functional>

#include <QCoreApplication>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

QString CurrentPrintInfo() {
    const QString version = QCoreApplication::applicationVersion();
    // section('.', -1) keeps only the text after the last dot of the application version. A
    // version with no dot is passed whole.
    return PrintInfoCaption(QDateTime::currentDateTime(), QCoreApplication::organizationName(),
                            version.section('.', -1));
}

bool PrintDrawn(QPrinter& printer, const PageDraw& draw) {
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // The painter starts at the printable area's top left corner.
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    // Device pixels are converted to 96-per-inch units. At 1200 dpi the scale is 12.5, so a
    // printable area 9600 pixels wide gives a canvas 768 wide.
    const double scale = printer.resolution() / 96.0;
    const QSize canvas(static_cast<int>(area.width() / scale), static_cast<int>(area.height() / scale));
    // A printable area that shrinks to nothing reports failure before anything is drawn.
    if (canvas.isEmpty())
        return false;
    p.scale(scale, scale);
    draw(p, canvas);
    return p.end();
}

bool PrintGraph(QPrinter& printer, QLabel* info, const QString& windowTitle, const QString& caption,
                const TitledDraw& draw) {
    info->setText(caption);
    const QString title = windowTitle + "    " + caption;
    // The title handed to draw is the window title, four spaces, then the caption. It is captured
    // by reference, which holds because PrintDrawn calls draw before returning.
    return PrintDrawn(printer, [&](QPainter& p, QSize size) { draw(p, size, title); });
}

bool ChoosePrinter(QWidget* form, QPrinter& printer) {
    // LandscapeFor decides the orientation from the window's size before any dialog opens, so the
    // print dialog starts with it preset.
    printer.setPageOrientation(LandscapeFor(QSizeF(form->size())) ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // A print button that does nothing would look like a print made.
        if (QMessageBox::question(form, "Print",
                                  "No printer is installed. Save the page as a PDF file instead?") !=
            QMessageBox::Yes)
            return false;
        QString file = QFileDialog::getSaveFileName(form, "Save the page as PDF", QString(),
                                                    "PDF file (*.pdf)");
        if (file.isEmpty())
            return false;
        // The extension is appended when the name lacks it in any letter case: "plot" becomes
        // "plot.pdf", while "plot.PDF" stays as it is.
        if (!file.endsWith(".pdf", Qt::CaseInsensitive))
            file += ".pdf";
        printer.setOutputFormat(QPrinter::PdfFormat);
        // A4 is fixed on this path because no dialog is shown in which the user could pick a page
        // size.
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(file);
        return true;
    }
    QPrintDialog dialog(&printer, form);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintWindow(QWidget& form, const std::function<bool(QPrinter&)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    if (!ChoosePrinter(&form, printer))
        return false;
    if (print(printer))
        return true;
    // The file name appears in the message only when output goes to a file, as it does on the PDF
    // path.
    QMessageBox::warning(&form, "Print", "The page could not be printed" +
                                             (printer.outputFileName().isEmpty()
                                                  ? QString(".")
                                                  : " to " + printer.outputFileName() + "."));
    return false;
}

QPushButton* SaveImageButton(QWidget* form, QWidget* parent, const QString& objectName,
                             std::function<QString(const QString&)> save) {
    auto* button = new QPushButton("Save image", parent);
    button->setObjectName(objectName);
    // Each button has its own lastDir inside the mutable lambda, starting empty. It holds the full
    // last path, which the file dialog then opens at.
    QObject::connect(button, &QPushButton::clicked, form, [form, save, lastDir = QString()]() mutable {
        const QString path = QFileDialog::getSaveFileName(form, "Save image", lastDir,
                                                          "PNG picture (*.png);;SVG drawing (*.svg)");
        if (path.isEmpty())
            return;
        lastDir = path;
        // An empty answer from save means success. Any other text is shown to the user as it
        // stands.
        if (const QString err = save(path); !err.isEmpty())
            QMessageBox::warning(form, "Save image", err);
    });
    return button;
}
