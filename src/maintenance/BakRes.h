#pragma once
// "数据库的备份与恢复": backs the database up into the program's backup folder as a file named by its
// time (the backups kept, and the copy to a second folder, are those of data/backup/BackupSet.h, the same
// as lumvard-backup makes; where the folder is the backup service's, the service makes it), lists the
// kept backups newest first, and restores the one chosen after the operator has typed their password
// again (and the backup's passphrase for an encrypted one) and answered a question naming the file and
// its time, and for a backup without an identity a second one saying that it cannot be verified. The
// work itself is in data/backup/ (Restore.h); this window asks, shows the hourglass and a notice, and
// says how it went.
#include <QFrame>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace lumvard::maintenance {

// Lines of text scrolling upwards through a panel, over and over.
class ScrollingPanel : public QFrame {
    Q_OBJECT
public:
    explicit ScrollingPanel(const QStringList &lines, QWidget *parent = nullptr);
    const QStringList &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    QTimer *m_timer;
    int m_offset = 0;
};

class TFBakRes : public QWidget {
    Q_OBJECT
public:
    explicit TFBakRes(QWidget *parent = nullptr);

    ScrollingPanel *ReminderPanel = nullptr;
    QPushButton *TeThemeButton1 = nullptr; // "备份"
    QPushButton *TeThemeButton2 = nullptr; // "恢复"
    QPushButton *TeThemeButton3 = nullptr; // "退出"
    QComboBox *CBBackup = nullptr;         // the kept backups, newest first (the path as item data)
    QLineEdit *EPassword = nullptr;        // the operator's password, asked again for a restore
    QLineEdit *EPassphrase = nullptr;      // the passphrase of an encrypted backup

    // ".mdb" or ".dat" for the configured database; empty for a type without backups.
    static QString backupExtension();
    // How an operator brings a local backup back by hand (given where that can help: the backup
    // checked out and only putting it in place failed).
    static QString manualRestoreText(const QString &file);
    // The second question for a backup that carries no identity.
    static QString unverifiableText(const QString &file);
    // Reads the backup folder again into CBBackup.
    void refreshBackups();

    // Handlers (exceptions reach the caller; the signal connections run them guarded).
    void TeThemeButton1Click(); // backup
    void TeThemeButton2Click(); // restore
    void TeThemeButton3Click(); // close

private:
    bool otherWindowsOpen() const;
};

} // namespace lumvard::maintenance
