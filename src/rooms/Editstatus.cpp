#include "rooms/Editstatus.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/calendar/RoomNights.h"
#include "data/calendar/RoomUse.h"
#include "data/housekeeping/CleanState.h"
#include "data/rooms/RoomStatus.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "platform/Command.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace lumvard::rooms {

TFeditstatus::TFeditstatus(const QString &roomNo, QWidget *parent)
    : QDialog(parent)
    , m_roomNo(roomNo) {
    setObjectName(QStringLiteral("TFeditstatus"));
    setWindowTitle(QStringLiteral("改变房间状态"));
    LZT = new QLabel(this);
    LZT->setObjectName(QStringLiteral("LZT"));
    ZTCombox = new QComboBox(this);
    ZTCombox->setObjectName(QStringLiteral("ZTCombox"));
    ZTCombox->setEditable(true); // any typed word is taken
    ZTCombox->setInsertPolicy(QComboBox::NoInsert);
    ZTCombox->addItems({QStringLiteral("空房间"), QStringLiteral("打扫中"), QStringLiteral("修理中")});
    ZTCombox->setCurrentIndex(0);
    DTFrom = new QDateEdit(this);
    DTFrom->setObjectName(QStringLiteral("DTFrom"));
    DTTo = new QDateEdit(this);
    DTTo->setObjectName(QStringLiteral("DTTo"));
    for (QDateEdit *d : {DTFrom, DTTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    DTFrom->setDate(Today());
    DTFrom->setMinimumDate(Today()); // a night before today cannot be closed
    DTTo->setDate(Today().addDays(1));
    m_repairRow = new QWidget(this);
    auto *repair = new QHBoxLayout(m_repairRow);
    repair->setContentsMargins(0, 0, 0, 0);
    repair->addWidget(new QLabel(QStringLiteral("维修日期:"), m_repairRow));
    repair->addWidget(DTFrom);
    repair->addWidget(new QLabel(QStringLiteral("至"), m_repairRow));
    repair->addWidget(DTTo);
    m_repairRow->setVisible(false);
    connect(ZTCombox, &QComboBox::currentTextChanged, this,
            [this](const QString &word) { m_repairRow->setVisible(word == RoomStatusWord::Repair); });
    TeThemeButton1 = new QPushButton(QStringLiteral("确定"), this);
    TeThemeButton1->setObjectName(QStringLiteral("TeThemeButton1"));
    TeThemeButton1->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LZT);
    layout->addWidget(ZTCombox);
    layout->addWidget(m_repairRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(TeThemeButton1);
    layout->addLayout(buttons);
    setMinimumWidth(260);

    connect(TeThemeButton1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { TeThemeButton1Click(); }); });
}

void TFeditstatus::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    LZT->setText(QStringLiteral("房间") + m_roomNo + QStringLiteral("的状态改变为:"));
}

void TFeditstatus::TeThemeButton1Click() {
    const QString status = ZTCombox->currentText();
    const bool repair = status == RoomStatusWord::Repair;
    if (repair && DTTo->date() <= DTFrom->date()) {
        ShowInfo(QStringLiteral("维修结束日期必须在开始日期之后!"));
        return;
    }
    TFDM &dm = FDM();
    const QDate today = Today();
    if (repair) {
        try {
            // A word too wide for the column raises here, before anything is written. Closed for
            // repair, the room's nights are held with the word, or neither is written.
            NamingTakenNights(dm.DBConn, [&] {
                platform::Transaction t(dm.DBConn);
                CarryNightsForward(dm.DBConn, today); // first: a guest in holds tonight
                m_written = m_from.isEmpty()
                                ? platform::Command::run(dm.DBConn,
                                                         QStringLiteral("Update FJK set F103_04=:status "
                                                                        "where F103_01=:room"),
                                                         {{QStringLiteral("status"), status},
                                                          {QStringLiteral("room"), m_roomNo}}) == 1
                                : ChangeRoomStatus(dm.DBConn, m_roomNo, m_from, status);
                if (m_written) {
                    // The clean state follows the word: "空房间" is clean, "打扫中" is not.
                    housekeeping::FollowStatusWord(dm.DBConn, m_roomNo, status, AppContext().OperatorCode);
                    HoldRepairNights(dm.DBConn, m_roomNo, DTFrom->date(), DTTo->date());
                }
                t.commit();
            });
        } catch (const Error &e) { // a night held, or one before today
            m_written = false;
            ShowInfo(e.message()); // the dialog stays for other dates or another word
            return;
        }
        if (!m_written) ShowInfo(kRoomStatusChangedMessage);
        accept();
        return;
    }
    if (status.isEmpty()) {
        accept();
        return;
    }
    // Out of repair: the nights it was closed for from today on are opened with the word, when the
    // operator says so (yes by default); left closed, the room would read vacant and be offered nowhere.
    bool reopen = false;
    if (currentStatus() == RoomStatusWord::Repair)
        if (const std::optional<NightRange> closed = RepairNightsFrom(dm.DBConn, m_roomNo, today))
            reopen = AskConfirm(ReopenRepairQuestion(m_roomNo, *closed), false);
    if (reopen || !m_from.isEmpty()) {
        {
            // The word, the reopened nights and the clean state that follows the word: one transaction.
            platform::Transaction t(dm.DBConn);
            m_written = EndRepair(dm.DBConn, m_roomNo, m_from, status, reopen, today);
            if (m_written) {
                housekeeping::FollowStatusWord(dm.DBConn, m_roomNo, status, AppContext().OperatorCode);
                t.commit();
            }
        }
        if (!m_written) ShowInfo(kRoomStatusChangedMessage);
    } else {
        checkStatusWidth(dm.DBConn, status);
        // The word and the room go in as values, never as statement text; the clean state follows it.
        try {
            platform::Transaction t(dm.DBConn);
            const int rows = platform::Command::run(
                dm.DBConn, QStringLiteral("Update FJK set F103_04=:status where F103_01=:room"),
                {{QStringLiteral("status"), status}, {QStringLiteral("room"), m_roomNo}});
            m_written = true;
            if (rows == 1)
                housekeeping::FollowStatusWord(dm.DBConn, m_roomNo, status, AppContext().OperatorCode);
            t.commit();
        } catch (const platform::DbError &e) {
            m_written = false;
            ShowWarning(QStringLiteral("房间%1的状态未能改变!\r\n%2").arg(m_roomNo, e.message()));
        }
    }
    accept();
}

QString TFeditstatus::currentStatus() const {
    try {
        QSqlQuery q = FDM().DBConn.run(QStringLiteral("Select F103_04 From FJK Where F103_01=:room"),
                                       {{QStringLiteral("room"), m_roomNo}});
        const QString word = q.next() ? q.value(0).toString().trimmed() : QString();
        q.finish();
        return word;
    } catch (const platform::DbError &) {
        return {}; // the write that follows fails and says so
    }
}

bool TFeditstatus::run(const QString &roomNo, QWidget *parent) {
    TFeditstatus dialog(roomNo, parent);
    dialog.exec();
    return dialog.statusWritten();
}

bool TFeditstatus::run(const QString &roomNo, const QString &fromStatus, QWidget *parent) {
    TFeditstatus dialog(roomNo, parent);
    dialog.setFromStatus(fromStatus);
    // After a checkout the room is "脏": the word offered first is the one its clean state reads.
    const QString state = housekeeping::CleanStateOf(FDM().DBConn, roomNo);
    if (!state.isEmpty()) dialog.ZTCombox->setCurrentText(housekeeping::VacantWordFor(state));
    dialog.exec();
    return dialog.statusWritten();
}

} // namespace lumvard::rooms
