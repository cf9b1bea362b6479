#pragma once
// The MDI frame of the system: the main menu from which every business window opens, the status bar
// and the background picture show. Created after a successful login, alive until the program ends.
#include "shell/WindowRegistry.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace lumvard {
class TFDM;
}

namespace lumvard::shell {

class IdleLock;

// The client area: a teal-to-grey gradient with the current picture centred on it.
class BackgroundArea : public QMdiArea {
    Q_OBJECT
public:
    explicit BackgroundArea(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    // Small whatever the windows inside need: the windows fit the area, the main window never grows
    // for them (the area's own hint would take every child's minimum size).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TFDM &dm, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The main window while it exists (business windows reach the frame through it).
    static TMainForm *instance();

    QMenuBar *MM = nullptr;
    BackgroundArea *area = nullptr;
    QLabel *SOper = nullptr;
    QLabel *Clock = nullptr;
    QLabel *Version = nullptr;
    QLabel *RSDType = nullptr;
    QLabel *SDay = nullptr; // the open business day
    QLabel *RC = nullptr;
    QTimer *Timer2 = nullptr;

    WindowRegistry &registry() { return m_registry; }
    // The menu item (top-level or not) with this object name; nullptr when none.
    QAction *menuItem(const QString &name) const;

    // Picture show state.
    const QStringList &pictures() const { return m_pictures; }
    int pictureIndex() const { return m_pictureIndex; }
    int pictureInterval() const { return m_interval; }
    QString shownPicture() const { return m_shownPicture; } // empty while none is shown

    static QString vendorText();

    // Handlers.
    void Timer2Timer();
    void N37Click();        // tile
    void N38Click();        // cascade
    void N39Click();        // arrange the minimised children
    void N31Click();        // About box
    void N32Click();        // close (asks the exit question)
    void MenuItem32Click(); // help file
    // The desk's home after the login: "房态日历" maximised, once the main window has shown, when the
    // workstation keeps it on and the operator has it. Returns at once; the chart opens after.
    void openHome();
    // The open windows at the end of the "窗口" menu (rebuilt each time the menu opens): choosing one
    // brings it forward.
    void listOpenWindows();
    // Reads the open business day into the status bar; a database that cannot be read leaves it as it
    // was. Runs after this workstation commits, when the program becomes active again and every minute
    // (another workstation may have closed the day).
    void readBusinessDay();
    // The idle lock (docs/config-format.md "SuoDingFenZhong"), made with the window; it never locks
    // when switched off.
    IdleLock *idleLock() const { return m_idleLock; }
    // After another operator's login at the idle lock: the status bar and the menu's rights.
    void operatorChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void buildPictureList();
    void openItem(const QString &name);
    void FormShow();

    TFDM &m_dm;
    WindowRegistry m_registry;
    QStringList m_pictures;
    int m_pictureIndex = 0;
    int m_interval = 3000;
    int m_ticks = 0;       // of the status bar's clock, counting to the next read of the business day
    bool m_dayDue = false; // a read of the business day is waiting for the event loop
    QString m_shownPicture;
    IdleLock *m_idleLock = nullptr;
};

// Registers every business window with its menu item and opening pattern.
void registerBusinessWindows(WindowRegistry &registry);

} // namespace lumvard::shell
