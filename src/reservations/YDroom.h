#pragma once
// "客房预定": reserves one vacant room at a time. The operator picks a room from the vacant list, gives
// the discount rate, the deposit and the guest's particulars, and saves: the KRYDK row and the room's
// change from "空房间" to "预定房" are written in one transaction. A group is entered room by room
// ("刷新" → "仍属于同一团体吗?" keeps the guest's particulars); only its first room carries the deposit
// and the deposit receipt.
#include "sales/SalesWindow.h"

class QComboBox;
class QLineEdit;

namespace lumvard::reservations {

class TFYDroom : public sales::SalesWindow {
    Q_OBJECT
public:
    explicit TFYDroom(QWidget *parent = nullptr);

    platform::Query Q106;           // "select * From KRYDK": the reservation being entered
    platform::Query Q1061;          // the saved reservation, source of the receipt
    platform::Query &Q103 = m_rows; // the vacant rooms (DS103)

    QLineEdit *DB10601 = nullptr; // 预定流水号
    QLineEdit *DB10603 = nullptr; // 房间号
    QLineEdit *DB10614 = nullptr; // 类别
    QLineEdit *DB10615 = nullptr; // 标准价
    QLineEdit *DB10616 = nullptr; // 折价率
    QLineEdit *DB10617 = nullptr; // 实际价
    QLineEdit *DB10608 = nullptr; // 定金
    QComboBox *DB10602 = nullptr; // 客人类别
    QLineEdit *DB10604 = nullptr; // 客人姓名
    QComboBox *DB10605 = nullptr; // 证件名称
    QLineEdit *DB10606 = nullptr; // 证件号码
    QLineEdit *DB10607 = nullptr; // 证件地址
    QLineEdit *DB10609 = nullptr; // 联系电话
    QLineEdit *DB10611 = nullptr; // 预定时间
    QLineEdit *DB10610 = nullptr; // 操作员

    bool saved() const { return m_saved; }
    bool groupContinuation() const { return m_group; }

    void FormShow() override;
    void FJGridDblClick() override;
    void DB10616Exit();
    void DB10608Exit();
    void BDJClick() override;
    void BSXClick() override;
    void BRZDClick() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool entering() const; // a picked room's row is in Q106 and not yet written
    void writeReservation(const QString &room);
    void fullReset();

    bool m_saved = false;
    bool m_group = false;

protected:
    // A reservation holds tonight: rooms booked in advance for tonight are not offered.
    sales::FreeNights nightsToBeFree() const override;
};

} // namespace lumvard::reservations
