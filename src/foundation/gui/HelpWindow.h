#pragma once
// The help window "帮助": the program's HTML guide read inside the program, page by page, without a
// web browser. Links between the guide's pages open here; a link out of the guide is not followed.
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace lumvard {

class TFHelp : public QWidget {
    Q_OBJECT
public:
    // Shows `page` (a local HTML file), by default the guide's first page (HelpFilePath()).
    explicit TFHelp(QWidget *parent = nullptr, const QString &page = {});

    QToolButton *BBack = nullptr;    // "后退"
    QToolButton *BForward = nullptr; // "前进"
    QToolButton *BHome = nullptr;    // "目录": the page the window opened at
    QTextBrowser *HelpBrowser = nullptr;

    // The page shown (empty when there is no guide).
    QUrl page() const;

    // Shows the help window for the help file outside the main window's frame (from a message's help
    // button, or before the login): one window, brought forward when asked again. False when `file`
    // is no HTML page.
    static bool showFile(const QString &file);
};

} // namespace lumvard
