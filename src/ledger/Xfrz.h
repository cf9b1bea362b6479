#pragma once
// "消费入帐": charges what a guest consumed (minibar, laundry, a meal) to their open stay. The operator
// highlights the stay in the list (the highlighted row is the one charged), chooses the item (its
// price proposed from the items of "消费项目设置"), the quantity and the price, and "入帐" writes the
// charge while the stay is still open. The stay's charges are listed below; one not yet settled can
// be reversed with a reason. Charges are settled with the room at checkout.
#include "sales/SalesWindow.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace lumvard::ledger {

class TFXfrz : public sales::SalesWindow {
    Q_OBJECT
public:
    explicit TFXfrz(QWidget *parent = nullptr);
    ~TFXfrz() override;

    platform::Query &Q104 = m_rows; // the open stays (DS104)
    platform::Query Q112;           // the highlighted stay's charges
    platform::Query Q113;           // the items

    QLineEdit *DB11202 = nullptr; // 入住流水号
    QLineEdit *DB11203 = nullptr; // 房间号
    QLineEdit *DB10409 = nullptr; // 客人姓名
    QComboBox *DB11204 = nullptr; // 消费项目
    QLineEdit *DB11205 = nullptr; // 数量
    QLineEdit *DB11206 = nullptr; // 单价
    QLineEdit *DB11207 = nullptr; // 金额
    platform::DataGrid *XFGrid = nullptr;
    QLineEdit *DB11211 = nullptr; // 冲销原因
    QToolButton *BCX = nullptr;   // "冲销"

    void FormShow() override;
    void FJGridDblClick() override;
    void DB11204Change();
    void AmountExit(); // quantity or price left
    void BDJClick() override;
    void BCXClick();
    void BSXClick() override;

private:
    void showStay();
    void loadItems();
};

} // namespace lumvard::ledger
