#pragma once
// The login dialog: the operator picks "code|name" from the list and types the password; the
// super-operator password logs in as "SuperOper". Fills the operator fields of AppContext and sets
// LoggedIn when a password was accepted. Passwords are checked against the operator's row as it is
// at that moment (stored as hashes, see data/security/OperatorPasswords.h); every try is recorded in the
// login log, which also makes an operator wait a minute after five wrong passwords.
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumvard {
class TFDM;
}

namespace lumvard::shell {

class TFPass : public QDialog {
    Q_OBJECT
public:
    explicit TFPass(TFDM &dm, QWidget *parent = nullptr);

    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Bok = nullptr;
    QPushButton *Bcan = nullptr;
    QPushButton *Bexit = nullptr;
    QLabel *LNoSuper = nullptr; // shown when no super-operator password is configured

    // The operator code of a list entry: the number before the first "|"; nullopt for text that is
    // not of that form (typed text without "|", or no number before it).
    static std::optional<int> operatorCodeOf(const QString &entry);
    // The list entry the text names: the entry itself, its code or its name, when exactly one entry
    // matches; nullopt otherwise (a part of a code or name names nothing).
    std::optional<int> entryNamedBy(const QString &text) const;

    // Handlers, public so that the start sequence and tests can drive them as the widgets do.
    void FormShow();
    void ComboBox1Change();
    void Confirm(); // Bok, or Enter in Edit1
    void BcanClick();
    void BexitClick();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Refuses the try unchecked while the operator waits after wrong passwords (and says so).
    bool refusedWhileWaiting(const QString &code);
    void showWait(int seconds);
    void loginAs(const QString &logCode, bool super);

    TFDM &m_dm;
    bool m_shownOnce = false;
    // The code of the operator whose row ComboBox1Change last took; the confirmation checks that
    // the text still names that operator.
    std::optional<int> m_chosenCode;
};

// Shows the login modally; true when an operator was logged in.
bool runLogin(TFDM &dm);

} // namespace lumvard::shell
