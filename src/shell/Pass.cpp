#include "shell/Pass.h"

#include "data/DM.h"
#include "data/ServerClock.h"
#include "data/security/LoginLog.h"
#include "data/security/OperatorPasswords.h"
#include "data/security/PasswordHash.h"
#include "data/security/SuperOperator.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "shell/About.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lumvard::shell {

namespace {
const QString SuperOperName = QStringLiteral("SuperOper");

// The log is the record, not the gate: a database where it cannot be written (an older one whose
// table could not be made) still lets operators in.
void logLogin(TFDM &dm, const QString &code, const QString &result) {
    try {
        WriteLoginLog(dm.DBConn, code, result, DatabaseNow(dm.DBConn));
    } catch (const std::exception &) {
    }
}

bool superPasswordSet(TFDM &dm) {
    try {
        return SuperPasswordSet(dm.DBConn);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TFPass::TFPass(TFDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_dm(dm) {
    ensureResources();
    setObjectName(QStringLiteral("TFPass"));
    setWindowTitle(QStringLiteral("进入Lumvard"));
    setFixedSize(400, 240);

    auto *title = new QLabel(QStringLiteral("进入Lumvard"), this);
    title->setObjectName(QStringLiteral("LTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18pt; font-weight: bold;"));

    auto *l1 = new QLabel(QStringLiteral("操作员:"), this);
    auto *l2 = new QLabel(QStringLiteral("口  令:"), this);
    for (QLabel *l : {l1, l2})
        l->setStyleSheet(QStringLiteral("color: white;"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed text must not turn into list entries on Enter.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // No completion while typing: it would take the first operator on the first key.
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setMinimumWidth(180);
    l1->setBuddy(ComboBox1);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    l2->setBuddy(Edit1);

    Bok = new QPushButton(QStringLiteral("确认"), this);
    Bok->setObjectName(QStringLiteral("Bok"));
    Bcan = new QPushButton(QStringLiteral("取消"), this);
    Bcan->setObjectName(QStringLiteral("Bcan"));
    Bexit = new QPushButton(QStringLiteral("退出"), this);
    Bexit->setObjectName(QStringLiteral("Bexit"));
    // Enter confirms only in the password field, never through a default button.
    for (QPushButton *b : {Bok, Bcan, Bexit}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Without a configured super-operator password nobody logs in as the super operator.
    LNoSuper = new QLabel(QStringLiteral("未设置超级操作员口令,只能以操作员身份进入"), this);
    LNoSuper->setObjectName(QStringLiteral("LNoSuper"));
    LNoSuper->setStyleSheet(QStringLiteral("color: #ffe08a;"));
    LNoSuper->setVisible(!superPasswordSet(m_dm));

    auto *grid = new QGridLayout;
    grid->addWidget(l1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Bok);
    buttons->addWidget(Bcan);
    buttons->addWidget(Bexit);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(150, 20, 20, 20);
    layout->addWidget(title);
    layout->addStretch();
    layout->addLayout(grid);
    layout->addWidget(LNoSuper);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::editTextChanged, this,
            [this] { runGuarded([this] { ComboBox1Change(); }); });
    // An operator chosen from the list: the password comes next. Typing never moves the focus.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && m_chosenCode) Edit1->setFocus();
    });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { runGuarded([this] { Confirm(); }); });
    connect(Bok, &QPushButton::clicked, this, [this] { runGuarded([this] { Confirm(); }); });
    connect(Bcan, &QPushButton::clicked, this, [this] { BcanClick(); });
    connect(Bexit, &QPushButton::clicked, this, [this] { BexitClick(); });

    Edit1->setFocus();
}

std::optional<int> TFPass::operatorCodeOf(const QString &entry) {
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0) return std::nullopt;
    bool ok = false;
    const int code = entry.left(bar).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return code;
}

std::optional<int> TFPass::entryNamedBy(const QString &text) const {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    std::optional<int> found;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        const QString item = ComboBox1->itemText(i);
        const qsizetype bar = item.indexOf(QLatin1Char('|'));
        const QString code = item.left(bar).trimmed();
        const QString name = bar < 0 ? QString() : item.mid(bar + 1).trimmed();
        if (t != item && t != code && t != name) continue;
        if (found) return std::nullopt; // names several
        found = i;
    }
    return found;
}

void TFPass::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());
        runGuarded([this] { FormShow(); });
        Edit1->setFocus();
    }
}

void TFPass::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    QPainter p(this);
    static const QPixmap background(QStringLiteral(":/lumvard/login.png"));
    if (background.isNull())
        p.fillRect(rect(), QColor(30, 100, 140));
    else
        p.drawPixmap(rect(), background);
}

void TFPass::FormShow() {
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    if (m_dm.OpenOperatorTable()) {
        platform::Query &t = m_dm.F107;
        for (t.first(); !t.eof(); t.next())
            ComboBox1->addItem(t.fieldByName(QStringLiteral("F107_01")).asString() + QLatin1Char('|') +
                               t.fieldByName(QStringLiteral("F107_02")).asString());
    }
    // Filling the list chooses nobody.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();
}

void TFPass::ComboBox1Change() {
    const std::optional<int> entry = entryNamedBy(ComboBox1->currentText());
    if (!entry) return;
    const std::optional<int> code = operatorCodeOf(ComboBox1->itemText(*entry));
    if (!code) return;
    if (!m_dm.OpenSql(m_dm.QADO, QStringLiteral("Select * from CZYK where F107_01=:code"),
                      QVariantMap{{QStringLiteral("code"), *code}}))
        return;
    platform::Query &q = m_dm.QADO;
    if (q.isEmpty()) return;
    q.first();
    AppContextRecord &ctx = AppContext();
    ctx.OperatorName = q.fieldByName(QStringLiteral("F107_02")).asString();
    ctx.OperatorCode = q.fieldByName(QStringLiteral("F107_01")).asString();
    ctx.OperatorId = q.fieldByName(QStringLiteral("F107_01")).asInteger();
    m_chosenCode = ctx.OperatorId;
    Edit1->setEnabled(true);
}

bool TFPass::refusedWhileWaiting(const QString &code) {
    const int wait = PromptWaitSeconds(m_dm.DBConn, code);
    if (wait <= 0) return false;
    showWait(wait);
    return true;
}

void TFPass::showWait(int seconds) {
    ShowInfo(LoginWaitMessage(seconds));
    Edit1->clear();
    Edit1->setFocus();
}

void TFPass::loginAs(const QString &logCode, bool super) {
    AppContextRecord &ctx = AppContext();
    if (super) ctx.OperatorName = SuperOperName;
    ctx.LoggedIn = true;
    // From here on what is written is dated by the server's clock (the login's record already); a
    // workstation whose clock disagrees is told.
    const QString clock = UseServerClock(m_dm.DBConn);
    logLogin(m_dm, logCode, kLoginSucceeded);
    if (!clock.isEmpty()) ShowWarning(clock);
    accept();
}

void TFPass::Confirm() {
    const QString t = Edit1->text();
    const QString chosen = ComboBox1->currentText();
    // The super operator's password under any name goes through the super operator's own lockout:
    // while it waits, typing it under an operator's name logs nobody in as the super operator.
    const auto isSuper = [&] {
        return VerifySuperPassword(m_dm.DBConn, t) && PromptWaitSeconds(m_dm.DBConn, kSuperOperatorCode) == 0;
    };
    // Without an operator from the list only the super operator's password logs in: the text typed is
    // a try at it, counted and logged under the super operator like any wrong password.
    const auto trySuper = [&](const QString &refusal) {
        int wait = 0;
        switch (GuardPasswordPrompt(
            m_dm.DBConn, kSuperOperatorCode, [&] { return VerifySuperPassword(m_dm.DBConn, t); }, &wait)) {
        case PromptOutcome::Passed:
            return loginAs(kSuperOperatorCode, true);
        case PromptOutcome::Waiting:
            return showWait(wait);
        case PromptOutcome::Wrong:
            ShowInfo(refusal);
            return;
        }
    };
    if (chosen.isEmpty()) {
        if (t.isEmpty() || !superPasswordSet(m_dm)) {
            ShowInfo(QStringLiteral("请选择操作员!"));
            return;
        }
        return trySuper(QStringLiteral("请选择操作员!"));
    }
    // Text that does not name the operator taken from the list would be checked against the
    // password of whoever was chosen before.
    const std::optional<int> entry = entryNamedBy(chosen);
    const std::optional<int> code = entry ? operatorCodeOf(ComboBox1->itemText(*entry)) : std::nullopt;
    if (!code || code != m_chosenCode) {
        if (!t.isEmpty() && superPasswordSet(m_dm)) {
            trySuper(QStringLiteral("请从列表中选择操作员!"));
            if (AppContext().LoggedIn) return;
        } else {
            ShowInfo(QStringLiteral("请从列表中选择操作员!"));
        }
        ComboBox1->setFocus();
        return;
    }
    const QString codeText = QString::number(*code);
    if (refusedWhileWaiting(codeText)) return;
    // The row as it is now, not as the list was read: a password changed meanwhile counts.
    const PasswordCheck check = CheckOperatorLogin(m_dm.DBConn, *code, t);
    if (check == PasswordCheck::Match) {
        const bool super = isSuper();
        return loginAs(super ? kSuperOperatorCode : codeText, super);
    }
    if (isSuper()) return loginAs(kSuperOperatorCode, true);
    if (check == PasswordCheck::NotSet) {
        logLogin(m_dm, codeText, kLoginNoPassword);
        ShowInfo(QStringLiteral("该操作员尚未设置口令,请与管理员联系!"));
    } else {
        logLogin(m_dm, codeText, kLoginWrongPassword);
        ShowInfo(QStringLiteral("口令输入有误,请核对后重新输入!"));
    }
    Edit1->clear();
    Edit1->setFocus();
}

void TFPass::BcanClick() {
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->clearEditText();
    }
    Edit1->clear();
    ComboBox1->setFocus();
}

void TFPass::BexitClick() {
    AppContext().LoggedIn = false;
    reject();
}

bool runLogin(TFDM &dm) {
    TFPass pass(dm);
    pass.exec();
    return AppContext().LoggedIn;
}

} // namespace lumvard::shell
