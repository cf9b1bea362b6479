/*
 * Lists the rooms of FJK in a read-only grid that allows several selected rows, and deletes the
 * selected rooms together. The check for rooms still in use and the deletion both happen in
 * DeleteRooms. When it refuses, its reason is shown and nothing is reloaded. After a deletion,
 * Q103 is reopened so the grid shows the table as it now is.
 */
#include "rooms/Delroom.h"

#include "data/DM.h"
#include "data/calendar/RoomUse.h"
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
    // Several rooms can be selected and deleted in one go.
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

    // A failed open is handled by runGuarded, and the window is still built.
    runGuarded([this] { Q103.open(); }); // FormCreate
    resize(460, 400);
}

TFdelroom::~TFdelroom() {
    // The grid is unbound before the member query Q103 is destroyed, so it does not read a query
    // that is gone.
    DBG->setQuery(nullptr);
}

void TFdelroom::LCDelClick() {
    if (!MayRun(this, "LCDel")) return;
    // An empty table has nothing to delete; the question is asked before the selection is read.
    if (Q103.isEmpty()) return;
    if (!AskConfirm(QStringLiteral("删除所选数据吗?"))) return;
    QStringList rooms;
    for (const QVariant &key : DBG->selectedKeyValues())
        rooms << key.toString().trimmed();
    if (rooms.isEmpty()) return;
    // Checked with the deletion, in its transaction: a room taken meanwhile at another desk counts too.
    const QString refusal = DeleteRooms(FDM().DBConn, rooms, Today());
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // Closing and reopening rereads FJK, so the deleted rooms leave the grid.
    Q103.close();
    Q103.open();
}

void TFdelroom::FJExitClick() {
    platform::CloseListWindow(this);
}

} // namespace lumvard::rooms
