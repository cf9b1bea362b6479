#include "rooms/Delroom.h"

#include "data/DM.h"
#include "data/rooms/RoomHistory.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"
#include "rooms/RoomColumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumvard::rooms {

namespace {

bool hasOpenRow(platform::Connection &connection, const QString &sql, const QString &room) {
    platform::Query q(&connection);
    q.setSql(sql);
    q.bindValue(QStringLiteral("room"), room);
    q.open();
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

} // namespace

QString RoomInUseReason(platform::Connection &connection, const QString &room, const QString &action) {
    if (hasOpenRow(connection, QStringLiteral("Select F104_01 from RZK where F104_02=:room and F104_16='否'"),
                   room))
        return QStringLiteral("房间%1有未结帐的入住登记,不能%2!").arg(room, action);
    if (hasOpenRow(connection,
                   QStringLiteral("Select F106_01 from KRYDK where F106_03=:room and F106_13='否'"), room))
        return QStringLiteral("房间%1有未处理的预定,不能%2!").arg(room, action);
    return {};
}

TFdelroom::TFdelroom(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFdelroom"));
    setWindowTitle(QStringLiteral("删除旧客房"));
    Q103.setConnection(&FDM().DBConn);
    Q103.setSql(QStringLiteral("Select * from FJK"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("现有以下房间:"), this));
    DBG = new platform::DataGrid(this);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setQuery(&Q103);
    DBG->setColumns(RoomColumns());
    DBG->setKeyField(QStringLiteral("F103_01"));
    DBG->setMultiSelect(true);
    DBG->setEditable(false);
    layout->addWidget(DBG, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("选定您要删除的房间然后点删除按钮..."), this), 1);
    LCDel = new QPushButton(QStringLiteral("删除"), this);
    LCDel->setObjectName(QStringLiteral("LCDel"));
    FJExit = new QPushButton(QStringLiteral("退出"), this);
    FJExit->setObjectName(QStringLiteral("FJExit"));
    row->addWidget(LCDel);
    row->addWidget(FJExit);
    layout->addLayout(row);
    connect(LCDel, &QPushButton::clicked, this, [this] { runGuarded([this] { LCDelClick(); }); });
    connect(FJExit, &QPushButton::clicked, this, [this] { runGuarded([this] { FJExitClick(); }); });

    runGuarded([this] { Q103.open(); }); // FormCreate
    resize(460, 400);
}

TFdelroom::~TFdelroom() {
    DBG->setQuery(nullptr);
}

void TFdelroom::LCDelClick() {
    if (!MayRun(this, "LCDel")) return;
    if (Q103.isEmpty()) return;
    if (!AskConfirm(QStringLiteral("删除所选数据吗?"))) return;
    QStringList rooms;
    for (const QVariant &key : DBG->selectedKeyValues())
        rooms << key.toString();
    const int deleted = platform::DeleteSelected(DBG, &Q103, QStringLiteral("F103_01"));
    // Checked with the write, in its transaction: a room taken meanwhile at another desk counts too.
    platform::Connection &connection = FDM().DBConn;
    platform::Transaction transaction(connection);
    for (const QString &room : rooms) {
        const QString reason = RoomInUseReason(connection, room, QStringLiteral("删除"));
        if (!reason.isEmpty()) {
            transaction.rollback();
            Q103.cancelUpdates();
            ShowWarning(reason);
            return;
        }
    }
    if (deleted < 0) {
        transaction.rollback();
        Q103.cancelUpdates();
        throw Error(QStringLiteral("删除房间失败!"));
    }
    try {
        ApplyRoomUpdates(Q103, Today()); // the rooms leave the rooms' history with them
        transaction.commit();
    } catch (...) {
        // Nothing was written: the rooms go back into the grid, and a later "删除" starts over with
        // its question and its checks instead of sending these unseen.
        transaction.rollback();
        Q103.cancelUpdates();
        throw;
    }
}

void TFdelroom::FJExitClick() {
    platform::CloseListWindow(this);
}

} // namespace lumvard::rooms
