#pragma once
// "改变房间状态": the checkout asks the operator for the room's new status after a settlement. The
// chosen (or typed) word is written to FJK at once; closing the dialog any other way changes nothing.
// "修理中" closes the room's nights from a day (today or later) with the word; a room leaving "修理中"
// opens the nights it was closed for from today on with its new word, when the operator says so.
#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace lumvard::rooms {

class TFeditstatus : public QDialog {
    Q_OBJECT
public:
    // The room whose status is changed (the checkout passes F104_02 of the check-in row in QADOT).
    explicit TFeditstatus(const QString &roomNo, QWidget *parent = nullptr);

    // Shows the dialog modally; true when a status was written.
    static bool run(const QString &roomNo, QWidget *parent = nullptr);
    // The same, changing the room only while it still reads `fromStatus` (the status the caller left
    // it in); another status is told and left as it is.
    static bool run(const QString &roomNo, const QString &fromStatus, QWidget *parent);

    // Guards the change: the room is changed only from this status. Empty: from any status (the
    // operator's correction).
    void setFromStatus(const QString &fromStatus) { m_from = fromStatus; }

    const QString &roomNo() const { return m_roomNo; }
    bool statusWritten() const { return m_written; }

    QLabel *LZT = nullptr;
    QComboBox *ZTCombox = nullptr;
    // "修理中": the nights the room is closed for repair, from DTFrom to the day before DTTo; shown
    // only for that word.
    QDateEdit *DTFrom = nullptr;
    QDateEdit *DTTo = nullptr;
    QPushButton *TeThemeButton1 = nullptr; // "确定"

    void TeThemeButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString currentStatus() const; // the room's word as it reads now
    QWidget *m_repairRow = nullptr;

private:
    QString m_roomNo;
    QString m_from;
    bool m_written = false;
};

} // namespace lumvard::rooms
