// Printing the graph windows: the orientation and fit-to-page rule, the
// caption, and the graphs printed into PDF files whose pages are then read
// back (pdfinfo, and a raster of the page by pdftoppm).
#include "display/graph/print_fit.h"
#include "display/graph/widgets/print_window.h"
#include "display/graph/widgets/qrg_graf.h"
#include "display/graph/widgets/smith_graf.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QSizeF kA4(210, 297);  // mm, upright

TEST(PrintFit, OrientationAndFitToPage) {
    // Twice as wide as high: landscape, the full width of the turned page.
    PrintFit f = FitToPage(QSizeF(800, 400), kA4);
    EXPECT_TRUE(f.landscape);
    EXPECT_DOUBLE_EQ(f.size.width(), 297);
    EXPECT_DOUBLE_EQ(f.size.height(), 148.5);
    // Square: portrait, full width.
    f = FitToPage(QSizeF(500, 500), kA4);
    EXPECT_FALSE(f.landscape);
    EXPECT_DOUBLE_EQ(f.size.width(), 210);
    EXPECT_DOUBLE_EQ(f.size.height(), 210);
    // Tall (three times as high): portrait, the full height.
    f = FitToPage(QSizeF(300, 900), kA4);
    EXPECT_FALSE(f.landscape);
    EXPECT_DOUBLE_EQ(f.size.height(), 297);
    EXPECT_DOUBLE_EQ(f.size.width(), 99);
    // Nothing to print.
    EXPECT_TRUE(FitToPage(QSizeF(0, 100), kA4).size.isEmpty());

    EXPECT_EQ(PrintInfoCaption(QDateTime(QDate(2026, 12, 8), QTime(16, 5, 9)), "Marvik", "7"),
              "2026-12-08 16:05:09  Marvik    Tavrel 1.3.7");
}

/// Prints with `print` on an A4 page without margins in `orientation` into a
/// PDF file, checks that it has one page of that shape, and answers the
/// page as pdftoppm rasters it (36 dots per inch).
QImage PrintedPage(QPageLayout::Orientation orientation, const std::function<bool(QPrinter&)>& print) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("graph.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        printer.setPageOrientation(orientation);
        EXPECT_TRUE(print(printer));
    }
    QProcess info;
    info.start("pdfinfo", {pdf});
    EXPECT_TRUE(info.waitForFinished());
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Pages:           1")) << text.toStdString();
    const bool landscape = orientation == QPageLayout::Landscape;
    EXPECT_TRUE(text.contains(landscape ? "842 x 595 pts" : "595 x 842 pts")) << text.toStdString();
    QProcess raster;
    raster.start("pdftoppm", {"-r", "36", "-png", "-singlefile", pdf, dir.filePath("page")});
    EXPECT_TRUE(raster.waitForFinished());
    return QImage(dir.filePath("page.png"));
}

/// The bounding box of the dark pixels of a page (lines, frames, text).
QRect Inked(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

/// Pixels of the red of the frequency lock button.
int LockRed(const QImage& page) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
        }
    return n;
}

TEST(PrintWindow, GraphsFillThePageInItsOrientationWithoutButtons) {
    auto s = std::make_unique<MeasureState>();
    GraphSettings settings;
    MarkerTable markers;
    QrgGraf g(*s, settings, markers);
    g.show();
    QApplication::processEvents();
    ASSERT_EQ(g.findChild<QPushButton*>("QrgLock")->text(), "F Lock");
    for (auto o : {QPageLayout::Landscape, QPageLayout::Portrait}) {
        const QImage page = PrintedPage(o, [&](QPrinter& p) { return g.PrintOn(p, "2026-12-08 16:05:09    Tavrel 1.3.0"); });
        ASSERT_FALSE(page.isNull());
        // The plot's frame and labels reach from near the top to near the
        // bottom and across the page, whatever its orientation.
        const QRect ink = Inked(page);
        EXPECT_LT(ink.top(), page.height() / 20) << o;
        EXPECT_GT(ink.bottom(), page.height() * 9 / 10) << o;
        EXPECT_LT(ink.left(), page.width() / 10) << o;
        EXPECT_GT(ink.right(), page.width() * 9 / 10) << o;
        EXPECT_EQ(LockRed(page), 0) << "no red F Lock button on paper";
    }
    EXPECT_EQ(g.findChild<QLabel*>("PrintInfo")->text(), "2026-12-08 16:05:09    Tavrel 1.3.0");

    // The Smith chart on an upright page: the unit circle as wide as the page.
    SmithGraf c(*s, settings, markers);
    const QImage page = PrintedPage(QPageLayout::Portrait, [&](QPrinter& p) { return c.PrintOn(p, "caption"); });
    ASSERT_FALSE(page.isNull());
    const QRect ink = Inked(page);
    EXPECT_GT(ink.width(), page.width() * 9 / 10);
    EXPECT_EQ(LockRed(page), 0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
