/*
 * Installs an application-wide event filter. For each named top-level window, it saves the whole
 * primary screen as a numbered PNG 800 ms after the window shows. When a target name is set, the
 * filter may also end the process or close the About box.
 */
#include "shell/Snapshot.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace lumvard::shell {

namespace {

class SnapshotFilter : public QObject {
public:
    SnapshotFilter(const QString &dir, const QString &until, QObject *parent)
        : QObject(parent)
        , m_dir(dir)
        , m_until(until) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->isWindow() && !w->objectName().isEmpty()) {
                const QString name = w->objectName();
                // Only the name is captured, so the delayed grab still runs if the window has gone
                // meanwhile; the timer dies with the filter.
                QTimer::singleShot(800, this, [this, name] { save(name); });
            }
        }
        // Returning false lets every event, Show included, go on to its object.
        return false;
    }

private:
    void save(const QString &name) {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        ++m_count;
        const QString file =
            QDir(m_dir).filePath(QStringLiteral("%1-%2.png").arg(m_count, 2, 10, QLatin1Char('0')).arg(name));
        screen->grabWindow(0).save(file);
        if (m_until.isEmpty()) return;
        if (name == m_until) {
            // Nobody is at the screen: the window looked for has shown, so the run is over.
            std::fprintf(stdout, "reached %s\n", qPrintable(name));
            // _Exit does not flush stdio buffers, so the line is flushed first.
            std::fflush(stdout);
            std::_Exit(0);
        }
        // The About box waits for a click that nobody will give.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TFAbout") && name == w->objectName()) w->close();
    }

    QString m_dir;
    QString m_until;
    int m_count = 0;
};

} // namespace

void installSnapshotHook() {
    const QString dir = qEnvironmentVariable("LUMVARD_SNAPSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    qApp->installEventFilter(new SnapshotFilter(dir, qEnvironmentVariable("LUMVARD_SNAPSHOT_UNTIL"), qApp));
}

} // namespace lumvard::shell
