#pragma once
// The check-in entry window both check-in paths share ("入住登记" from a vacant room, "预定转入住"
// from a reserved one), on the sales windows' frame: the RZK entry form (DB10401-DB10415), the people
// the check-in registers (GuestRegistration: the main guest and the companions "同住人"), the rate
// and deposit rules, the deposit receipt, the foreign guests' 临时住宿登记表 and the registration's
// ending. A window adds its guest-type widget, picks its rows and registers its own way.
#include "data/registration/Registration.h"
#include "sales/EntryFields.h"
#include "sales/SalesWindow.h"

#include <QDateTime>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace lumvard::platform {
class EntryKeys;
}

namespace lumvard::sales {

class GuestRegistration;

class CheckInWindow : public SalesWindow {
    Q_OBJECT
public:
    platform::Query &Q103 = m_rows; // the rooms to pick from (DS103)
    platform::Query Q1041;          // the registered check-in, source of the deposit receipt

    QLineEdit *DB10401 = nullptr;        // 入住流水号
    QLineEdit *DB10402 = nullptr;        // 房间号
    QLineEdit *DB10403 = nullptr;        // 类别
    QLineEdit *DB10404 = nullptr;        // 标准价
    QLineEdit *DB10405 = nullptr;        // 折价率
    QLineEdit *DB10406 = nullptr;        // 实际价
    QLineEdit *DB10407 = nullptr;        // 押金
    QLineEdit *DB10408 = nullptr;        // 总额
    QLineEdit *DB10409 = nullptr;        // 客人姓名
    QComboBox *DB10410 = nullptr;        // 证件名称: the registration's document kinds
    QLineEdit *DB10411 = nullptr;        // 证件号码
    QLineEdit *DB10412 = nullptr;        // 证件地址
    QLineEdit *DB10413 = nullptr;        // 随行人数: the rows of "同住人"
    QLineEdit *DB10415 = nullptr;        // 入住时间
    QLineEdit *DB10414 = nullptr;        // 操作员
    QDateEdit *DTLeave = nullptr;        // 预离日期: the stay holds the room's nights up to it
    GuestRegistration *GBLKDJ = nullptr; // the people the check-in registers
    QToolButton *BLSZS = nullptr;        // "临时住宿登记表" of the registered stay's foreign guests

    ~CheckInWindow() override;

    bool registered() const { return m_registered; }
    bool prepared() const { return m_prepared; } // a picked room's check-in waits to be registered

    void FormShow() override;
    virtual void DB10405Exit() = 0;
    virtual void DB10407Exit() = 0;
    void BRZDClick() override;
    void BLSZSClick();

protected:
    struct Kind {
        QString objectName;
        QString title;
        QString roomsTitle;
        RoomList rooms;
        bool guestEditable; // the guest's name and document number are typed here
    };
    CheckInWindow(const Kind &kind, QWidget *parent);

    // Lays the form out with the window's own guest-type widget in row `guestTypeRow`; `chain` is the
    // Return order of the entry fields.
    void layOutForm(QWidget *guestType, int guestTypeRow, const QList<QWidget *> &chain);

    // The rate 1, a cleared price, the focus on the rate and the previous check-in dropped: the first
    // steps of every pick.
    void startPick();
    // The picked row's number, room, category, standard price, time and operator.
    void fillPicked(int row, const QString &number);
    // "实际价不能为零!" / "总额不能为零!" with the focus on the field; false when told.
    bool amountsGiven();
    // The fields as ReadCheckIn reads them.
    CheckInFields fields() const;
    // The check-in and the people it registers (the main guest first), as the writers take them.
    struct ToWrite {
        CheckIn checkIn;
        QList<registration::Guest> people;
    };
    // The check-in to write, read and checked at the write: a refused rate, a negative deposit or a
    // person the registration refuses is told with the focus on its field (nullopt). The actual price
    // and the total are computed from the values written and shown, so that the question shows what
    // is stored; the guest columns and the companion count come from the people. A group's later
    // room carries no deposit.
    std::optional<ToWrite> checkInToWrite(bool laterGroupRoom);
    // What the check-in's writer runs in its transaction: the people registered with the check-in's
    // number (the next free one, when the writer had to take it).
    static std::function<bool()> registering(ToWrite &w);
    // A total already shown follows a new actual price; without a usable price or deposit it goes.
    void followTotal();
    // The check-in `c` is written: shows its number, tells the operator and opens it for the receipt.
    void finishRegistration(const CheckIn &c);

    void closeEvent(QCloseEvent *event) override;
    // The rooms listed are free for the stay's nights, from tonight to the planned departure.
    FreeNights nightsToBeFree() const override;

    double m_standardPrice = 0;
    QDateTime m_checkInTime; // kept to the second, shown in DB10415
    bool m_prepared = false;
    bool m_registered = false;

private:
    platform::EntryKeys *m_keys = nullptr;
};

} // namespace lumvard::sales
