/*
 * Drives backup and restore from a fixed-size window. refreshBackups lists the kept backup files
 * in the order ListBackups returns them, then the older single backup file if there is one, with
 * each path held as item data. Backup and restore each check the right for their button and show a
 * wait cursor and notice while data/backup does the work. Then they reread the list and report. A
 * restore runs in order: no other sub-windows, a chosen file, the operator's password through the
 * shared lockout, a confirmation, staging with the passphrase, an extra question for an
 * unverifiable backup, then the commit.
 */
#include "maintenance/BakRes.h"

#include "data/DM.h"
#include "data/backup/BackupService.h"
#include "data/backup/Restore.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/RightsTable.h"
#include "foundation/XDias.h"
#include "maintenance/MdiWindow.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumvard::maintenance {

using platform::PushButton;

namespace {

// The hourglass for the length of a long operation, restored also when it fails.
class WaitCursor {
public:
    // Paired with the destructor, so an exception thrown by the work inside the scope still
    // restores the cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Keeps the screen painted during a long copy without taking the operator's input.
void keepPainting(int, int) {
    // Input events are held back, so the operator cannot click buttons of this window again while
    // a copy is running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

ScrollingPanel::ScrollingPanel(const QStringList &lines, QWidget *parent)
    : QFrame(parent)
    , m_lines(lines)
    , m_timer(new QTimer(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    setFont(f);
    m_timer->setInterval(60);
    // Every 60 ms the text moves up one pixel.
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_offset;
        update();
    });
    m_timer->start();
}

void ScrollingPanel::paintEvent(QPaintEvent *event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    const int lineHeight = fontMetrics().height() + 6;
    // Example: a font height of 17 gives lineHeight 23, and three lines give block 69. With a
    // contents height of 300, cycle is 369: at offset 0 the first line starts at the bottom edge,
    // and at offset 369 the block has fully left the top and starts over at the bottom.
    const int block = lineHeight * int(m_lines.size());
    const int cycle = contentsRect().height() + block;
    // No lines and no height give a cycle of zero, which would divide by zero below.
    if (cycle <= 0) return;
    // The block enters at the bottom, leaves at the top, and comes round again.
    const int top = contentsRect().bottom() - (m_offset % cycle);
    for (int i = 0; i < m_lines.size(); ++i)
        painter.drawText(
            QRect(contentsRect().left() + 8, top + i * lineHeight, contentsRect().width() - 16, lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, m_lines[i]);
}

TFBakRes::TFBakRes(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFBakRes"));
    setWindowTitle(QStringLiteral("数据库的备份与恢复"));

    ReminderPanel = new ScrollingPanel({QStringLiteral("请定期做好数据库的备份工作..."),
                                        QStringLiteral("在数据库备份及恢复时，请保证所有"),
                                        QStringLiteral("工作站点已退出Lumvard...")},
                                       this);
    ReminderPanel->setObjectName(QStringLiteral("ReminderPanel"));
    TeThemeButton1 = PushButton(QStringLiteral("TeThemeButton1"), QStringLiteral("备份"), this);
    TeThemeButton2 = PushButton(QStringLiteral("TeThemeButton2"), QStringLiteral("恢复"), this);
    TeThemeButton3 = PushButton(QStringLiteral("TeThemeButton3"), QStringLiteral("退出"), this);

    CBBackup = new QComboBox(this);
    CBBackup->setObjectName(QStringLiteral("CBBackup"));
    EPassword = new QLineEdit(this);
    EPassword->setObjectName(QStringLiteral("EPassword"));
    EPassword->setEchoMode(QLineEdit::Password);
    EPassphrase = new QLineEdit(this);
    EPassphrase->setObjectName(QStringLiteral("EPassphrase"));
    EPassphrase->setEchoMode(QLineEdit::Password);
    EPassphrase->setPlaceholderText(QStringLiteral("加密的备份才需要"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("恢复备份:"), CBBackup);
    form->addRow(QStringLiteral("本人口令:"), EPassword);
    form->addRow(QStringLiteral("备份口令:"), EPassphrase);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {TeThemeButton1, TeThemeButton2, TeThemeButton3})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(ReminderPanel, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    auto guarded = [this](void (TFBakRes::*handler)()) {
        return [this, handler] { runGuarded([&] { (this->*handler)(); }); };
    };
    connect(TeThemeButton1, &QPushButton::clicked, this, guarded(&TFBakRes::TeThemeButton1Click));
    connect(TeThemeButton2, &QPushButton::clicked, this, guarded(&TFBakRes::TeThemeButton2Click));
    connect(TeThemeButton3, &QPushButton::clicked, this, guarded(&TFBakRes::TeThemeButton3Click));

    // The list is filled at once, so the combo shows backups before the first click.
    setFixedSize(420, 320);
    refreshBackups();
    // Centring waits one event-loop turn after the first show, so it uses the frame's settled
    // size.
    platform::OnFirstShow(this, [this] { QTimer::singleShot(0, this, [this] { centreInFrame(this); }); });
}

QString TFBakRes::backupExtension() {
    const AppContextRecord &ctx = AppContext();
    // Neither a server nor a local database gives an empty extension, and every caller then
    // returns without a message.
    if (ctx.isServerDb() || ctx.isLocalDb()) return backup::BackupExtension(ctx.isServerDb());
    return {};
}

QString TFBakRes::manualRestoreText(const QString &file) {
    return QStringLiteral("请选退出系统,然后将\r\n") + file + QStringLiteral("\r\n拷入程序目录,改名为 ") +
           AppContext().DbName + QStringLiteral(".mdb 将原文件覆盖即可...");
}

QString TFBakRes::unverifiableText(const QString &file) {
    return QStringLiteral("备份文件\r\n") + file +
           QStringLiteral("\r\n没有数据库标识(旧版备份),无法确认它是本数据库的备份。\r\n"
                          "用另一个数据库的备份恢复,本数据库的数据将被替换。\r\n仍然用它恢复数据库吗?");
}

void TFBakRes::refreshBackups() {
    // The choice is remembered by path, not by index, so it survives new files shifting the rows.
    const QString chosen = CBBackup->currentData().toString(); // stays chosen while it is there
    CBBackup->clear();
    const AppContextRecord &ctx = AppContext();
    const QString extension = backupExtension();
    if (extension.isEmpty()) return;
    for (const backup::KeptBackup &b : backup::ListBackups(ctx.BackupDir, ctx.DbName, extension))
        CBBackup->addItem(QStringLiteral("%1  (%2 KB%3)")
                              .arg(b.at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                              .arg((b.size + 1023) / 1024)
                              .arg(b.encrypted ? QStringLiteral(", 已加密") : QString()),
                          b.path);
    // The one backup an older version kept, overwritten by each of its backups.
    const QFileInfo older(ctx.BackupDir + ctx.DbName + extension);
    if (older.isFile())
        CBBackup->addItem(QStringLiteral("%1  (%2 KB, 旧版备份)")
                              .arg(older.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                              .arg((older.size() + 1023) / 1024),
                          older.absoluteFilePath());
    const int again = chosen.isEmpty() ? -1 : CBBackup->findData(chosen);
    // The earlier path is chosen again if it is still listed, otherwise the first row, otherwise
    // nothing when the list is empty.
    CBBackup->setCurrentIndex(again >= 0 ? again : (CBBackup->count() > 0 ? 0 : -1));
}

void TFBakRes::TeThemeButton1Click() {
    if (!MayRun(this, "TeThemeButton1")) return;
    const AppContextRecord &ctx = AppContext();
    const QString extension = backupExtension();
    if (extension.isEmpty()) return;
    // Only a server database asks for the other workstations to be closed; a local one backs up
    // straight away.
    if (ctx.isServerDb() && !AskConfirm(QStringLiteral("数据库备份前请关闭所有工作站点..."))) return;
    backup::BackupRun run;
    {
        // The braces end the hourglass and the notice before any message box appears.
        WaitCursor hourglass;
        WaitNotice notice(QStringLiteral("正在备份数据库,请稍候..."));
        keepPainting(0, 0);
        run = backup::BackUpCurrent(FDM(), backup::ProgramBackupPlace(ctx), keepPainting);
    }
    // The list is reread before reporting, so a backup that was made but whose second copy failed
    // is already listed.
    refreshBackups();
    if (!run.outcome.ok) {
        ShowWarning(QStringLiteral("数据备份失败...\r\n") + run.outcome.error);
        return;
    }
    // The backup itself succeeded; only the copy to the second place failed, so the message still
    // says success and adds the copy error.
    if (!run.copyError.isEmpty()) {
        ShowWarning(QStringLiteral("数据备份成功...\r\n") + run.file + QStringLiteral("\r\n") +
                    run.copyError);
        return;
    }
    ShowInfo(QStringLiteral("数据备份成功...\r\n") + run.file +
             (run.copy.isEmpty() ? QString() : QStringLiteral("\r\n") + run.copy));
}

bool TFBakRes::otherWindowsOpen() const {
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !sub->mdiArea()) return false;
    // More than one because the list includes this window's own sub-window; outside an MDI area
    // the check is skipped.
    return sub->mdiArea()->subWindowList().size() > 1;
}

void TFBakRes::TeThemeButton2Click() {
    if (!MayRun(this, "TeThemeButton2")) return;
    const AppContextRecord &ctx = AppContext();
    if (backupExtension().isEmpty()) return;
    // Open windows hold rows of the current database, which they could write back over the restored
    // one.
    if (otherWindowsOpen()) {
        ShowWarning(QStringLiteral("恢复数据库前请先关闭其他窗口..."));
        return;
    }
    // Reread right before reading the choice, so a file deleted since the window opened is not
    // offered.
    refreshBackups();
    const QString file = CBBackup->currentData().toString();
    if (file.isEmpty()) {
        ShowWarning(QStringLiteral("没有找到备份文件:\r\n") + QDir::toNativeSeparators(ctx.BackupDir));
        return;
    }
    // Everything entered since is lost: whoever restores confirms who they are.
    TFDM &dm = FDM();
    int wait = 0;
    // The lambda's result is the password check; the guard counts failures and sets wait when the
    // operator must wait before trying again.
    const PromptOutcome prompt = GuardPasswordPrompt(
        dm.DBConn, LoggedInLogCode(), [&] { return VerifyLoggedInOperator(dm.DBConn, EPassword->text()); },
        &wait);
    if (prompt != PromptOutcome::Passed) {
        ShowWarning(prompt == PromptOutcome::Waiting ? LoginWaitMessage(wait)
                                                     : QStringLiteral("口令输入有误,请核对后重新输入!"));
        EPassword->clear();
        EPassword->setFocus();
        return;
    }
    // The password is cleared on success too, so it does not stay in the field.
    EPassword->clear();
    // The combo text starts with the time followed by two spaces, so the first section is the
    // backup time, as formatted in refreshBackups.
    const QString when = CBBackup->currentText().section(QStringLiteral("  "), 0, 0);
    if (!AskConfirm(
            QStringLiteral("用备份文件\r\n") + file + QStringLiteral("\r\n(备份时间: ") + when +
            QStringLiteral(")\r\n恢复数据库吗?\r\n备份以后录入的数据将全部丢失,请先关闭所有工作站点...")))
        return;
    backup::StagedRestore staged;
    {
        WaitCursor hourglass;
        WaitNotice notice(QStringLiteral("正在检查备份文件,请稍候..."));
        keepPainting(0, 0);
        // Staging only reads and checks the file; nothing is replaced until CommitRestore below.
        staged = backup::StageRestore(dm, file, EPassphrase->text(), keepPainting);
    }
    // The passphrase is cleared whether staging worked or not.
    EPassphrase->clear();
    if (!staged.outcome.ok) {
        ShowWarning(QStringLiteral("数据恢复失败...\r\n") + staged.outcome.error);
        if (staged.outcome.wrongPassphrase) EPassphrase->setFocus();
        return;
    }
    // The same flag is passed to CommitRestore after the operator has agreed.
    if (staged.unverifiable && !AskConfirm(unverifiableText(file))) return;
    backup::Outcome outcome;
    QString kept;
    {
        WaitCursor hourglass;
        WaitNotice notice(QStringLiteral("正在恢复数据库,请稍候..."));
        keepPainting(0, 0);
        // The super operator is recorded by the fixed code, other operators by their own code.
        const QString code = ctx.OperatorName == kSuperOperatorCode ? kSuperOperatorCode : ctx.OperatorCode;
        outcome = backup::CommitRestore(dm, staged, backup::ProgramBackupPlace(ctx), code,
                                        staged.unverifiable, keepPainting, &kept);
    }
    // Reread because the commit can add a backup of the database as it was before the restore.
    refreshBackups();
    if (!outcome.ok) {
        QString text = QStringLiteral("数据恢复失败...\r\n") + outcome.error;
        // The hand-copy instructions are added only when the outcome says copying the file by hand
        // can help.
        if (outcome.manualCopyHelps) text += QStringLiteral("\r\n\r\n") + manualRestoreText(file);
        ShowWarning(text);
        return;
    }
    ShowInfo(QStringLiteral("数据恢复成功...\r\n") + file +
             QStringLiteral("\r\n恢复前的数据库已备份为:\r\n") + kept);
}

void TFBakRes::TeThemeButton3Click() {
    closeMdiWindow(this);
}

} // namespace lumvard::maintenance
