#pragma once
// "退房登记": checks a guest out. The operator picks a room with an open check-in; the window counts
// the stay in half days, works out the room charge and prepares the settlement row (shown in the grid
// from the data module's QADOQ). "应退押金" is everything the guest paid in for the stay, "实际应收" the
// room charge and the stay's charges. "结帐" writes the income rows, closes the check-in and its
// charges and records the refund (CBRefund) and the amount collected (CBPay) together, only while the
// stay is as shown, then lets the operator set the room's new status; "帐单" prints the bill with
// every charge and payment.
#include "data/stays/Checkout.h"
#include "platform/Query.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumvard::platform {
class DataGrid;
}

namespace lumvard::frontdesk {

class TFTFDJ : public QWidget {
    Q_OBJECT
public:
    explicit TFTFDJ(QWidget *parent = nullptr);
    ~TFTFDJ() override;

    platform::Query Q104;  // the open check-in of the chosen room (DSQ104), the bill's row once settled
    platform::Query QLook; // the guest details shown by "查看房客入住信息"

    QToolButton *BJZ = nullptr;                 // "结帐"
    QToolButton *BZD = nullptr;                 // "帐单"
    QToolButton *BSX = nullptr;                 // "刷新"
    QToolButton *TeThemeSpeedButton4 = nullptr; // "退出"
    QComboBox *FJHCombox = nullptr;
    QPushButton *Blook = nullptr;
    platform::DataGrid *XFGrid = nullptr; // the settlement row, money to the cent
    QLineEdit *FJ = nullptr;              // 房价
    QLineEdit *YSYJ = nullptr;            // 已收押金
    QLineEdit *ZE = nullptr;              // 已收总额
    QLineEdit *RZTS = nullptr;            // 住宿天数
    QLineEdit *ZXF = nullptr;             // 住宿费
    QLineEdit *YS = nullptr;              // 实际应收
    QLineEdit *YTYJ = nullptr;            // 应退押金
    QLineEdit *SS = nullptr;              // 实收
    QLineEdit *YZ = nullptr;              // 应找
    QLabel *Lyz = nullptr;
    QComboBox *CBPay = nullptr;    // 收款方式: how the amount due is collected
    QComboBox *CBRefund = nullptr; // 退款方式: how what was paid in is paid back

    bool settled() const { return m_settled; }
    const QString &refundText() const { return m_refund; }

    // Handlers (exceptions reach the caller; the window's connections run them guarded).
    void FormShow();
    void FJHComboxChange();
    void SSExit();
    void SSKeyDown(); // Enter in SS
    void BlookClick();
    void BJZClick();
    void BZDClick();
    void BSXClick();
    void TeThemeSpeedButton4Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool roomChosen() const; // a room whose one open check-in is in Q104
    void fillRooms();
    bool openCheckIn(const QString &room);
    void dropPreparedSettlement(); // QADOQ open on no row

    QString m_refund;
    QString m_preparedFor; // the check-in whose settlement row QADOQ holds
    StayAccount m_account; // its payments and charges as shown
    bool m_settled = false;
};

} // namespace lumvard::frontdesk
