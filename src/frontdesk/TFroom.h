#pragma once
// "退房登记": checks a guest out. The operator picks a room with an open check-in; the window counts
// the stay in half days, works out the room charge and prepares the settlement row (shown in the grid
// from the data module's QADOQ). It shows what the stay owes (XFMX: the room charge and each charge,
// "实际应收") and what was paid in by method (FSGrid), and settles the difference: what goes back
// goes back by the methods it came in unless the operator says otherwise (FSGrid's "退还方式" and
// "退还金额"), what is still owed ("客人应付") is collected by CBPay. "结帐" writes it all, only
// while the stay is as shown, then lets the operator set the room's new status; "帐单" prints the
// bill with every charge and payment and the net.
#include "data/stays/Checkout.h"
#include "platform/Query.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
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
    QLineEdit *YTYJ = nullptr;            // 应退押金: what goes back (FSGrid's refunds)
    QLineEdit *YFK = nullptr;             // 客人应付: what is still owed, collected by CBPay
    QLineEdit *SS = nullptr;              // 实收: what the guest hands over, from YFK
    QLineEdit *YZ = nullptr;              // 应找
    QLabel *Lyz = nullptr;
    QComboBox *CBPay = nullptr;   // 收款方式: how what is still owed is collected
    QTableWidget *XFMX = nullptr; // what the stay owes: "项目", "金额"
    QTableWidget *FSGrid = nullptr; // paid in by method: "收款方式", "已收金额", "退还方式", "退还金额"

    // FSGrid's columns; the refund method of a row is a drop-down named "CBTH<row>".
    enum RefundColumn { HeldMethod, HeldAmount, RefundMethod, RefundAmount };
    QComboBox *refundMethodBox(int row) const;

    bool settled() const { return m_settled; }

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
    void FSGridChanged(QTableWidgetItem *item); // a refund amount typed

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool roomChosen() const; // a room whose one open check-in is in Q104
    void fillRooms();
    bool openCheckIn(const QString &room);
    void dropPreparedSettlement(); // QADOQ open on no row
    void showAccount(double roomCharge);
    void clearAccount();
    QList<MethodAmount> shownRefunds() const;
    void showSums(); // YTYJ, YFK and SS from the refunds shown

    QString m_preparedFor;   // the check-in whose settlement row QADOQ holds
    StayAccount m_account;   // its payments and charges as shown
    double m_due = 0;        // the amount due shown ("实际应收")
    QList<double> m_refunds; // FSGrid's refund amounts as last taken
    bool m_settled = false;
};

} // namespace lumvard::frontdesk
