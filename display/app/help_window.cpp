/*
 * Shows a local manual file in a QTextBrowser below a find row with Back, Previous and Next
 * buttons and a result label. Open points the browser at the file, with the file's folder as the
 * search path for pictures, and then scales the pictures. The viewport's resize events, caught by
 * the event filter, scale them again each time the page changes width. Searching goes through
 * FindNext, which the buttons, Enter in the field and each edit of the field call; an edit first
 * puts the cursor at the top, so the match follows the typed text. The platform's find key puts
 * the focus in the field.
 */
#include "display/app/help_window.h"

#include "display/config/field_mark.h"
#include "display/measure/qt_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Picks the resource type from the suffix alone, case-insensitively: "Guide.MD" gives Markdown,
// "index.htm" HTML, and anything else, "notes.txt" included, falls to the unknown type.
QTextDocument::ResourceType TypeOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "md" || suffix == "markdown")
        return QTextDocument::MarkdownResource;
    if (suffix == "html" || suffix == "htm")
        return QTextDocument::HtmlResource;
    return QTextDocument::UnknownResource;  // plain text
}

} // namespace

// Qt::Window makes the widget a top-level window with its own frame even when it has a parent;
// each part goes through Named with a fixed object name.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("Tavrel Help");
    browser_ = Named(new QTextBrowser(this), "HelpBrowser");
    // Links to other sites are handed to the system rather than replacing the manual page.
    browser_->setOpenExternalLinks(true);
    find_ = Named(new QLineEdit(this), "HelpFind");
    find_->setPlaceholderText("Find in the manual");
    find_->setClearButtonEnabled(true);
    auto* next = Named(new QPushButton("Next", this), "HelpFindNext");
    auto* previous = Named(new QPushButton("Previous", this), "HelpFindPrevious");
    found_ = Named(new QLabel(this), "HelpFound");
    auto* back = Named(new QPushButton("Back", this), "HelpBack");
    auto* row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(new QLabel("Find:", this));
    row->addWidget(find_, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(found_);
    browser_->viewport()->installEventFilter(this);  // the pictures fit the page
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addWidget(browser_, 1);

    // Back follows the browser's history and is enabled only while there is a page to go back to;
    // it starts disabled because the signal only reports changes.
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(find_, &QLineEdit::returnPressed, this, [this] {
        // Holding Shift while pressing Enter searches backwards.
        FindNext(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Typing searches from the top of the page as the text grows.
    connect(find_, &QLineEdit::textEdited, this, [this] {
        browser_->moveCursor(QTextCursor::Start);
        FindNext(false);
    });
    // QKeySequence::Find is the platform's find key; selecting the field's text lets typing
    // replace the old search.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });
}

// Accepts only existing regular files with one of five suffixes, compared case-insensitively; a
// folder named "docs.md" is refused because isFile is false, and "manual.v2.md" is taken by its
// last suffix "md".
bool HelpWindow::CanShow(const QString& path) {
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().toLower();
    return fi.isFile() && (suffix == "md" || suffix == "markdown" || suffix == "html" ||
                           suffix == "htm" || suffix == "txt");
}

bool HelpWindow::Open(const QString& path) {
    // The path is kept even when the file fails, so file() names what was asked for.
    file_ = path;
    const QFileInfo fi(path);
    // The error page puts the path in a code span, so its characters show as typed rather than as
    // Markdown.
    if (!fi.isFile() || !fi.isReadable()) {
        browser_->setMarkdown(QString("# The manual cannot be shown\n\nThe file `%1` is not there "
                                      "or cannot be read.")
                                  .arg(path));
        return false;
    }
    // With the file's folder as the search path, relative picture names in the page are found.
    browser_->setSearchPaths({fi.absolutePath()});
    // The type from TypeOf decides whether the text is read as Markdown or HTML.
    browser_->setSource(QUrl::fromLocalFile(fi.absoluteFilePath()), TypeOf(path));
    setWindowTitle("Tavrel Help - " + fi.fileName());
    // Pictures are scaled at once, since opening a page need not be followed by any resize event.
    FitPictures();
    return true;
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the viewport rescale the pictures; every event still goes on to the base
    // filter, so the browser sees it.
    if (watched == browser_->viewport() && event->type() == QEvent::Resize)
        FitPictures();
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::FitPictures() {
    // A picture wider than the page is shown at the page's width, so that
    // the text beside it never needs a sideways scroll.
    QTextDocument* doc = browser_->document();
    // room is the width a picture may take: the viewport less both document margins, the scroll
    // bar's width and 8 pixels. With an 800-pixel viewport, a margin of 4 and a 16-pixel scroll
    // bar it is 800 - 8 - 16 - 8 = 768.
    const int room = browser_->viewport()->width() - 2 * static_cast<int>(doc->documentMargin()) -
                     browser_->verticalScrollBar()->sizeHint().width() - 8;
    // Below 50 pixels pictures are left as they are rather than shrunk to slivers.
    if (room < 50)
        return;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextImageFormat image = f.charFormat().toImageFormat();
            if (!f.isValid() || !image.isValid())
                continue;
            // The document's cache is tried first; a picture not yet there is asked of the
            // browser, which reads it through the search paths.
            QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(image.name()));
            if (!data.isValid())
                data = browser_->loadResource(QTextDocument::ImageResource, QUrl(image.name()));
            // The document keeps a loaded picture as a pixmap, the browser
            // hands out the file's bytes.
            const QSize size = data.userType() == QMetaType::QPixmap  ? data.value<QPixmap>().size()
                               : data.userType() == QMetaType::QImage ? data.value<QImage>().size()
                                   : QImage::fromData(data.toByteArray()).size();
            // Data that gives no size, such as a missing or undecodable picture, is skipped.
            if (size.isEmpty())
                continue;
            // A 1000x500 picture with room 768 gets width 768 and height 768 * 500 / 1000 = 384; a
            // 400x300 one is set to 400x300.
            const double width = std::min<double>(size.width(), room);
            // A picture already at that width is left alone, so the document is not rewritten on
            // each resize.
            if (image.width() == width)
                continue;
            image.setWidth(width);
            image.setHeight(width * size.height() / size.width());
            // Selecting exactly the picture's fragment gives the new format to that picture only.
            QTextCursor c(doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
}

bool HelpWindow::FindNext(bool backwards) {
    const QString text = find_->text();
    // Each search first clears the label and the field's mark, so an old "Not found" never
    // outlives a new try.
    found_->clear();
    MarkField(find_, QString());
    // An empty field finds nothing and leaves the cursor where it is.
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward
                                                     : QTextDocument::FindFlags();
    if (browser_->find(text, flags))
        return true;
    // Round once from the other end.
    const QTextCursor kept = browser_->textCursor();
    // Searching again from the far end covers the part on the other side of the cursor; a forward
    // search whose only match is above the cursor finds it and the label says it wrapped.
    browser_->moveCursor(backwards ? QTextCursor::End : QTextCursor::Start);
    if (browser_->find(text, flags)) {
        found_->setText(backwards ? "(from the end)" : "(from the top)");
        return true;
    }
    browser_->setTextCursor(kept);
    MarkField(find_, QString("\"%1\" is not in this page.").arg(text));
    found_->setText("Not found");
    return false;
}
