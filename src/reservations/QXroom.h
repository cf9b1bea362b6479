#pragma once
// "取消预定": cancels the open reservation of a reserved room. The reservation is closed ("是") and
// the room goes from "预定房" back to "空房间"; a deposit it holds is paid back by its methods or kept
// as forfeited income ("定金没收"), as the operator answers; all in one transaction
// (data/stays/ReservationCancel).
#include "sales/SalesWindow.h"

class QLineEdit;

namespace lumvard::reservations {

class TFQXroom : public sales::SalesWindow {
    Q_OBJECT
public:
    explicit TFQXroom(QWidget *parent = nullptr);

    platform::Query &Q103 = m_rows; // the reserved rooms (DS103)

    QLineEdit *DB10601 = nullptr;
    QLineEdit *DB10602 = nullptr;
    QLineEdit *DB10603 = nullptr;
    QLineEdit *DB10614 = nullptr;
    QLineEdit *DB10615 = nullptr;
    QLineEdit *DB10608 = nullptr;
    QLineEdit *DB10604 = nullptr;
    QLineEdit *DB10605 = nullptr;
    QLineEdit *DB10606 = nullptr;
    QLineEdit *DB10607 = nullptr;
    QLineEdit *DB10609 = nullptr;
    QLineEdit *DB10611 = nullptr;
    QLineEdit *DB10610 = nullptr;

    void FJGridDblClick() override;
    void BDJClick() override;
    void BSXClick() override;

private:
    QList<QLineEdit *> fields() const;
};

} // namespace lumvard::reservations
