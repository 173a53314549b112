#include "display/app/help_window.h"

#include "display/config/field_mark.h"
#include "display/measure/qt_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QTextDocument::ResourceType TypeOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "md" || suffix == "markdown")
        return QTextDocument::MarkdownResource;
    if (suffix == "html" || suffix == "htm")
        return QTextDocument::HtmlResource;
    return QTextDocument::UnknownResource;  // plain text
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    setWindowTitle("Tavrel Help");
    browser_ = Named(new QTextBrowser(this), "HelpBrowser");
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
    auto* box = new QVBoxLayout(this);
    box->addLayout(row);
    box->addWidget(browser_, 1);

    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(find_, &QLineEdit::returnPressed, this, [this] {
        FindNext(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    // Typing searches from the top of the page as the text grows.
    connect(find_, &QLineEdit::textEdited, this, [this] {
        browser_->moveCursor(QTextCursor::Start);
        FindNext(false);
    });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });
}

bool HelpWindow::CanShow(const QString& path) {
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().toLower();
    return fi.isFile() && (suffix == "md" || suffix == "markdown" || suffix == "html" ||
                           suffix == "htm" || suffix == "txt");
}

bool HelpWindow::Open(const QString& path) {
    file_ = path;
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) {
        browser_->setMarkdown(QString("# The manual cannot be shown\n\nThe file `%1` is not there "
                                      "or cannot be read.")
                                  .arg(path));
        return false;
    }
    browser_->setSearchPaths({fi.absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(fi.absoluteFilePath()), TypeOf(path));
    setWindowTitle("Tavrel Help - " + fi.fileName());
    return true;
}

bool HelpWindow::FindNext(bool backwards) {
    const QString text = find_->text();
    found_->clear();
    MarkField(find_, QString());
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward
                                                     : QTextDocument::FindFlags();
    if (browser_->find(text, flags))
        return true;
    // Round once from the other end.
    const QTextCursor kept = browser_->textCursor();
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
