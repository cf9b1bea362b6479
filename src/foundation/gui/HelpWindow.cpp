/*
 * Provides a help window built on QTextBrowser, with home, back and forward buttons tied to the
 * browser's history, and a window title taken from each page's title. Links are followed by hand,
 * so only existing local files open. showFile keeps at most one window through a guarded pointer:
 * it builds the window on first use and again after a close has deleted it, and otherwise shows
 * the new page in the existing one.
 */
#include "foundation/gui/HelpWindow.h"

#include "foundation/gui/HelpFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard {
namespace {

QToolButton *toolButton(QWidget *parent, QHBoxLayout *bar, const char *name, const char *caption) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// Only the text after the last dot counts, case-folded: "Guide.HTM" is a page, "index.html.bak" is
// not.
bool isPage(const QString &file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

} // namespace

TFHelp::TFHelp(QWidget *parent, const QString &page)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFHelp"));
    setWindowTitle(QStringLiteral("帮助"));
    resize(760, 560);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    BHome = toolButton(this, bar, "BHome", "目录");
    BBack = toolButton(this, bar, "BBack", "后退");
    BForward = toolButton(this, bar, "BForward", "前进");
    bar->addStretch(1);

    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // The guide only: a link out of it would need a web browser, which this window replaces.
    HelpBrowser->setOpenExternalLinks(false);
    HelpBrowser->setOpenLinks(false);
    connect(HelpBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        // Relative links resolve against the page shown, so "b.html#x" from guide/a.html opens
        // guide/b.html at x; web links and missing files are ignored.
        const QUrl target = HelpBrowser->source().resolved(link);
        if (target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile()) HelpBrowser->setSource(target);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(HelpBrowser, 1);

    // Disabled at first because the browser reports its history only when that changes.
    BBack->setEnabled(false);
    BForward->setEnabled(false);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, BBack, &QToolButton::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, BForward, &QToolButton::setEnabled);
    connect(BBack, &QToolButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(BForward, &QToolButton::clicked, HelpBrowser, &QTextBrowser::forward);
    connect(BHome, &QToolButton::clicked, HelpBrowser, &QTextBrowser::home);
    connect(HelpBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = HelpBrowser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : QStringLiteral("帮助 - ") + title);
    });

    // A CHM path is not loaded, which leaves the browser empty and page() an empty URL.
    const QString file = page.isEmpty() ? HelpFilePath() : page;
    if (!file.isEmpty() && isPage(file)) HelpBrowser->setSource(QUrl::fromLocalFile(file));
}

QUrl TFHelp::page() const {
    return HelpBrowser->source();
}

bool TFHelp::showFile(const QString &file) {
    if (!isPage(file)) return false;
    // The pointer clears itself when the window is deleted on close, or together with its modal
    // parent, so the next call builds a fresh window.
    static QPointer<TFHelp> window;
    if (!window) {
        // Over a message on screen, the help belongs to it: a window of its own would be blocked by it.
        window = new TFHelp(QApplication::activeModalWidget(), file);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        window->HelpBrowser->setSource(QUrl::fromLocalFile(file));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace lumvard
