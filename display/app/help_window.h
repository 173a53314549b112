#pragma once
// HelpWindow, the program's built-in help: the user manual (Markdown, with
// its pictures beside it) rendered in a browser that works offline, and a
// find field that searches the page (Enter: next, Shift+Enter: previous,
// from the top again at the end).

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    /// Shows the file at `path`: Markdown (.md, .markdown), HTML or plain
    /// text, with pictures and links taken relative to it. A file that
    /// cannot be read leaves a page that names it; returns false then.
    bool Open(const QString& path);
    /// The file shown.
    QString file() const { return file_; }
    /// The page is one the window can show (a local file it can render).
    static bool CanShow(const QString& path);

public slots:
    /// Finds the text of the find field after (or before) the cursor,
    /// wrapping round once; the field turns red when the page lacks it.
    bool FindNext(bool backwards = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Pictures wider than the page are shown at its width.
    void FitPictures();

    QTextBrowser* browser_;
    QLineEdit* find_;
    QLabel* found_;
    QString file_;
};
