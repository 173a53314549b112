#pragma once
// Printing a graph window: its picture, drawn by the graph's own drawing
// routine (the one that serves "Save image"), fills the printable area of
// the page in the page's orientation, with the print caption in its title
// and no buttons. The page starts turned by the window's shape (landscape
// when it is wider than high); the user may turn it in the print dialog.
// Where no printer is installed the page can be saved as a PDF file
// instead. Used by the frequency graph and the Smith chart.

#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QWidget;

/// The caption of the current moment, the program's company and revision.
QString CurrentPrintInfo();

/// Draws a picture on one page: `draw` paints a canvas of `size` that
/// covers the page's printable area (in pixels of 96 per inch, so fonts and
/// lines keep their size on paper). False when the printer failed.
using PageDraw = std::function<void(QPainter& p, QSize size)>;
bool PrintDrawn(QPrinter& printer, const PageDraw& draw);

/// A graph window's page: the caption goes into its `info` label (PrintInfo)
/// and, after the window's title, into the picture's title; `draw` paints
/// the picture with that title on the page's canvas.
using TitledDraw = std::function<void(QPainter& p, QSize size, const QString& title)>;
bool PrintGraph(QPrinter& printer, QLabel* info, const QString& windowTitle, const QString& caption,
                const TitledDraw& draw);

/// Lets the user pick a printer (the print dialog) or, with no printer
/// installed, offers to save the page as a PDF file. The page is first
/// turned by the shape of `form`. False when cancelled.
bool ChoosePrinter(QWidget* form, QPrinter& printer);

/// The print button's whole job: choose a printer, then `print` on it.
/// Tells the user when the print failed. False when nothing was printed.
bool PrintWindow(QWidget& form, const std::function<bool(QPrinter&)>& print);

/// The "Save image" button of a graph window: asks for a PNG or SVG file
/// (starting where the last one went) and calls `save`, which answers an
/// error text (empty on success) that the button shows to the user.
QPushButton* SaveImageButton(QWidget* form, QWidget* parent, const QString& objectName,
                             std::function<QString(const QString&)> save);
