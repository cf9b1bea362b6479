#pragma once
// "口令设置": the logged-in operator changes their own password. The old password must match exactly
// the operator's row as it is when checked (read afresh, so a change an administrator made meanwhile
// counts); the new one is typed twice (compared untrimmed) and its hash stored, without surrounding
// blanks, only while the row still holds the password just checked.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace lumvard::maintenance {

class TFKlsz : public QWidget {
    Q_OBJECT
public:
    explicit TFKlsz(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // old password
    QLineEdit *Edit2 = nullptr; // new password
    QLineEdit *Edit3 = nullptr; // new password again
    QPushButton *BB1 = nullptr; // "确认"
    QPushButton *BB2 = nullptr; // "取消"

    // Handlers (exceptions reach the caller; the signal connections run them guarded).
    void Edit1Change();
    void Edit1Enter();
    void Edit2Enter();
    void Edit3Enter(); // changes the password
    void BB1Click();
    void BB2Click();

private:
    void closeWindow();
};

} // namespace lumvard::maintenance
