/*
 * Changes the logged-in operator's password using three fields: old, new, and the new one again.
 * Typing in the first enables the other two. Enter in the first checks the old password through
 * the shared lockout; Enter in the second moves on. Enter in the third, or "确认", checks the right,
 * rechecks the old password, compares the two new entries and writes the password. The super
 * operator's password goes through its own refusal check and setter. Other operators need a
 * numeric code, and ChangeOperatorPassword's outcome decides the message, the focus and whether
 * the window closes.
 */
#include "maintenance/Klsz.h"

#include "data/DM.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/RightsTable.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "maintenance/MdiWindow.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumvard::maintenance {

using platform::PushButton;

namespace {

QLineEdit *passwordEdit(const QString &name, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TFKlsz::TFKlsz(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFKlsz"));
    setWindowTitle(QStringLiteral("口令设置"));

    Edit1 = passwordEdit(QStringLiteral("Edit1"), this);
    Edit2 = passwordEdit(QStringLiteral("Edit2"), this);
    Edit3 = passwordEdit(QStringLiteral("Edit3"), this);
    BB1 = PushButton(QStringLiteral("BB1"), QStringLiteral("确认"), this);
    BB2 = PushButton(QStringLiteral("BB2"), QStringLiteral("取消"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("请输入旧口令:"), Edit1);
    form->addRow(QStringLiteral("请输入新口令:"), Edit2);
    form->addRow(QStringLiteral("请再核对一次:"), Edit3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB1);
    buttons->addWidget(BB2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The new-password fields stay disabled until something is typed as the old one.
    Edit2->setEnabled(false);
    Edit3->setEnabled(false);

    auto guarded = [this](void (TFKlsz::*handler)()) {
        return [this, handler] { runGuarded([&] { (this->*handler)(); }); };
    };
    connect(Edit1, &QLineEdit::textChanged, this, guarded(&TFKlsz::Edit1Change));
    connect(Edit1, &QLineEdit::returnPressed, this, guarded(&TFKlsz::Edit1Enter));
    connect(Edit2, &QLineEdit::returnPressed, this, guarded(&TFKlsz::Edit2Enter));
    connect(Edit3, &QLineEdit::returnPressed, this, guarded(&TFKlsz::Edit3Enter));
    connect(BB1, &QPushButton::clicked, this, guarded(&TFKlsz::BB1Click));
    connect(BB2, &QPushButton::clicked, this, guarded(&TFKlsz::BB2Click));

    setFixedSize(384, 190);
    // The frame settles its size after the first show: centre once it has.
    platform::OnFirstShow(this, [this] {
        QTimer::singleShot(0, this, [this] { centreInFrame(this); });
        Edit1->setFocus();
    });
}

// Any edit of the old password, even clearing it, enables both fields and "确认" again.
void TFKlsz::Edit1Change() {
    Edit2->setEnabled(true);
    Edit3->setEnabled(true);
    BB1->setEnabled(true);
}

namespace {

// The operator's row as it is now: an administrator may have changed it since the login.
PasswordCheck checkOldPassword(const QString &typed) {
    const AppContextRecord &ctx = AppContext();
    if (ctx.OperatorName == kSuperOperatorCode)
        return VerifySuperPassword(FDM().DBConn, typed) ? PasswordCheck::Match : PasswordCheck::Mismatch;
    bool ok = false;
    // A code that is not a number cannot name an operator row, so it counts as not found.
    const int code = ctx.OperatorCode.toInt(&ok);
    if (!ok) return PasswordCheck::NotFound;
    return CheckPassword(ReadOperatorPassword(FDM().DBConn, code), typed);
}

// The old password through the lockout every password prompt shares: counted, logged, paced. False
// after telling the operator why (a wrong password, or the wait).
bool oldPasswordAccepted(const QString &typed) {
    int wait = 0;
    PasswordCheck check = PasswordCheck::Mismatch;
    const PromptOutcome prompt = GuardPasswordPrompt(
        FDM().DBConn, LoggedInLogCode(),
        [&] {
            check = checkOldPassword(typed);
            // NotFound passes the guard, so the missing row is reported later by the change step
            // instead of counting as a wrong password.
            return check == PasswordCheck::Match || check == PasswordCheck::NotFound;
        },
        &wait);
    if (prompt == PromptOutcome::Passed) return true;
    ShowWarning(prompt == PromptOutcome::Waiting ? LoginWaitMessage(wait)
                                                 : QStringLiteral("输入的口令错误,请重新输入!"));
    return false;
}

} // namespace

void TFKlsz::Edit1Enter() {
    if (oldPasswordAccepted(Edit1->text())) {
        Edit2->setFocus(); // the old password is right: the new one comes next
        return;
    }
    Edit1->clear();
    Edit1->setFocus();
}

void TFKlsz::Edit2Enter() {
    Edit3->setFocus();
}

void TFKlsz::Edit3Enter() {
    // Enter in the third field and "确认" both check the right registered for "BB1".
    if (!MayRun(this, "BB1")) return; // by "确认" or by Enter
    const AppContextRecord &ctx = AppContext();
    // The old password is checked again here, because Enter in the first field is not required
    // before getting here.
    if (!oldPasswordAccepted(Edit1->text())) {
        Edit1->setFocus();
        return;
    }
    if (Edit3->text() != Edit2->text()) {
        ShowWarning(QStringLiteral("输入的核对口令错误,请重新输入!"));
        Edit3->setFocus();
        return;
    }
    // For the super operator the new password is not trimmed and is checked by
    // SuperPasswordRefusal instead.
    if (ctx.OperatorName == kSuperOperatorCode) {
        // The super operator's own password, kept in the database like the operators'.
        if (const QString refusal = SuperPasswordRefusal(Edit3->text()); !refusal.isEmpty()) {
            ShowWarning(refusal);
            Edit2->setFocus();
            return;
        }
        SetSuperPassword(FDM().DBConn, Edit3->text(), Now());
        ShowInfo(QStringLiteral("口令已经成功修改!"));
        closeWindow();
        return;
    }
    bool numeric = false;
    // A non-numeric code skips the write and ends as NotFound: the message is shown and the window
    // closes.
    const int code = ctx.OperatorCode.toInt(&numeric);
    const PasswordChange change =
        numeric ? ChangeOperatorPassword(FDM().DBConn, code, Edit1->text(), Edit3->text().trimmed())
                : PasswordChange::NotFound;
    switch (change) {
    case PasswordChange::Changed:
        ShowInfo(QStringLiteral("口令已经成功修改!"));
        closeWindow();
        return;
    case PasswordChange::NotFound:
        ShowWarning(QStringLiteral("对口令更改时出错,请重新进入该模块!"));
        closeWindow();
        return;
    case PasswordChange::EmptyNewPassword:
        // An empty password is none: the operator could not log in again.
        ShowWarning(QStringLiteral("新口令不能为空,请重新输入!"));
        Edit2->setFocus();
        return;
    case PasswordChange::WrongOldPassword:
    case PasswordChange::ChangedMeanwhile:
        // Changed on another workstation between the check and the write: the old one typed is
        // no longer the password.
        ShowWarning(QStringLiteral("输入的口令错误,请重新输入!"));
        Edit1->clear();
        Edit1->setFocus();
        return;
    }
}

void TFKlsz::BB1Click() {
    Edit3Enter();
    // Disabled after every attempt, whatever the result; the next edit of the old password enables
    // it again.
    BB1->setEnabled(false);
}

void TFKlsz::BB2Click() {
    // The fields are disabled but keep their text and the window stays open.
    Edit2->setEnabled(false);
    Edit3->setEnabled(false);
}

void TFKlsz::closeWindow() {
    closeMdiWindow(this);
}

} // namespace lumvard::maintenance
