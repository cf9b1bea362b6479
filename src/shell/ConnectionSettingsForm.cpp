/*
 * A form of four fields (server, user, password, SSL mode) with "测试", the confirm button and,
 * optionally, "取消并退出", shared by two connection dialogs through the Options callbacks. A test
 * opens the form's own connection DCon with the fields' settings and records the outcome in the
 * owner's tested flag. Confirming requires that flag, writes the settings to the settings store
 * and hands them to onStored. DCon stays open after a successful test and is closed on confirm, on
 * cancel and on destruction.
 */
#include "shell/ConnectionSettingsForm.h"

#include "data/AppContext.h"
#include "foundation/XDias.h"
#include "foundation/XFuncs.h"
#include "platform/ConnectionErrors.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumvard::shell {

// Seconds a test waits for the server; changing it before a click changes the next test.
int ConnectionSettingsForm::testTimeoutSeconds = 15;

ConnectionSettingsForm::ConnectionSettingsForm(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    // Every test and confirm reads or writes through this pointer, so the owner must supply it.
    Q_ASSERT(m_options.tested);
    setObjectName(QStringLiteral("ConnectionSettingsForm"));

    SN = new QLineEdit(QStringLiteral("(local)"), this);
    SN->setObjectName(QStringLiteral("SN"));
    DU = new QLineEdit(QStringLiteral("sa"), this);
    DU->setObjectName(QStringLiteral("DU"));
    DP = new QLineEdit(this);
    DP->setObjectName(QStringLiteral("DP"));
    DP->setEchoMode(QLineEdit::Password);
    DSSL = new QComboBox(this);
    DSSL->setObjectName(QStringLiteral("DSSL"));
    for (const auto &[caption, mode] : {std::pair{"关闭", "disable"}, std::pair{"优先", "prefer"},
                                        std::pair{"必须", "require"}, std::pair{"验证证书", "verify-full"}})
        DSSL->addItem(QString::fromUtf8(caption), QString::fromLatin1(mode));
    // Index 1 is "优先", so the SSL mode starts as prefer.
    DSSL->setCurrentIndex(1);

    BTest = new QPushButton(QStringLiteral("测试"), this);
    BTest->setObjectName(QStringLiteral("BTest"));
    BOk = new QPushButton(m_options.okCaption, this);
    BOk->setObjectName(QStringLiteral("BOk"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BTest);
    buttons->addWidget(BOk);
    if (m_options.withCancel) {
        BCan = new QPushButton(QStringLiteral("取消并退出"), this);
        BCan->setObjectName(QStringLiteral("BCan"));
        buttons->addWidget(BCan);
    }
    // No push button becomes an automatic default, so Enter in a field presses none of them.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("服务器名:"), SN);
    fields->addRow(QStringLiteral("数据库用户名称:"), DU);
    fields->addRow(QStringLiteral("数据库用户口令:"), DP);
    fields->addRow(QStringLiteral("加密连接:"), DSSL);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Each click runs through runGuarded, so an exception from a handler does not escape the
    // signal.
    connect(BTest, &QPushButton::clicked, this, [this] { runGuarded([this] { BTestClick(); }); });
    connect(BOk, &QPushButton::clicked, this, [this] { runGuarded([this] { BOkClick(); }); });
    if (BCan) connect(BCan, &QPushButton::clicked, this, [this] { runGuarded([this] { BCanClick(); }); });
}

ConnectionSettingsForm::~ConnectionSettingsForm() {
    DCon.close();
}

platform::ConnectionSettings ConnectionSettingsForm::settingsFromFields() const {
    platform::ConnectionSettings s;
    s.engine = platform::Engine::PostgreSQL;
    s.setDataSource(SN->text().trimmed());
    s.user = DU->text().trimmed();
    s.password = DP->text().trimmed();
    s.sslMode = DSSL->currentData().toString();
    // The settings address the server only, with no database named.
    s.database.clear();
    return s;
}

void ConnectionSettingsForm::BTestClick() {
    // Both checks look at the text as typed.
    if (SN->text().isEmpty()) {
        ShowWarning(QStringLiteral("请输入服务器名..."));
        SN->setFocus();
        return;
    }
    if (DU->text().isEmpty()) {
        ShowWarning(QStringLiteral("请输入数据库用户名..."));
        DU->setFocus();
        return;
    }
    platform::ConnectionSettings s = settingsFromFields();
    // Only the test gets this timeout; settingsFromFields leaves it at its default.
    s.connectTimeoutSeconds = testTimeoutSeconds;
    // The outcome goes to the owner's flag either way, so a failed test after a good one withdraws
    // the right to confirm.
    const bool ok = DCon.open(s);
    *m_options.tested = ok;
    if (ok) {
        // onTested receives freshly read settings, without the test's timeout.
        if (m_options.onTested) m_options.onTested(settingsFromFields());
        ShowInfo(QStringLiteral("连接数据库成功!"));
    } else {
        // A certificate the check refused is said in plain words; other causes keep the usual text.
        ShowWarning(QStringLiteral("连接数据库失败!\r\n") +
                    (platform::SaysCertificateFailure(DCon.lastError())
                         ? DCon.lastError()
                         : QStringLiteral("请重新设置连接...")));
    }
}

void ConnectionSettingsForm::BOkClick() {
    // The owner's check comes first, so a refused right stops before the question about testing.
    if (m_options.mayStore && !m_options.mayStore()) return;
    if (!*m_options.tested) {
        ShowInfo(QStringLiteral("请先测试数据库连接是否成功!"));
        return;
    }
    const QString key = AppContext().SettingsKey;
    SettingsStore store;
    // The && chain stops at the first failed write. The password, user and server are stored
    // scrambled and the SSL mode as plain text, all trimmed as in the tested settings.
    const bool stored = store.writeScrambled(key, QStringLiteral("Password"), DP->text().trimmed()) &&
                        store.writeScrambled(key, QStringLiteral("User ID"), DU->text().trimmed()) &&
                        store.writeScrambled(key, QStringLiteral("Data Source"), SN->text().trimmed()) &&
                        store.writeString(key, QStringLiteral("SSL Mode"), DSSL->currentData().toString());
    if (!stored) {
        // Going on would lose the settings silently at the next start.
        ShowWarning(QStringLiteral("保存数据库连接设置失败!\r\n") + store.filePath());
        return;
    }
    const platform::ConnectionSettings s = settingsFromFields();
    // The test connection closes before onStored runs, so the owner works from the stored settings
    // alone.
    DCon.close();
    if (m_options.onStored) m_options.onStored(s);
}

void ConnectionSettingsForm::BCanClick() {
    DCon.close();
    if (m_options.onCancel) m_options.onCancel();
}

} // namespace lumvard::shell
