#include "rooms/Editroom.h"

#include "data/DM.h"
#include "data/calendar/RoomUse.h"
#include "data/ledger/Amounts.h"
#include "data/rooms/RoomHistory.h"
#include "data/rooms/RoomStatus.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/Errors.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FieldBinding.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"
#include "platform/gui/GridServices.h"
#include "rooms/RoomColumns.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::rooms {

using platform::DatasetState;
using platform::FieldBinding;
using platform::GridButton;
using platform::Named;

namespace {

QStringList namesOf(platform::Query &q, const QString &field) {
    QStringList names;
    if (!q.isActive()) return names;
    const int column = q.fieldIndex(field);
    for (int r = 0; r < q.recordCount(); ++r)
        names << q.displayText(r, column);
    return names;
}

} // namespace

TFeditroom::TFeditroom(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFeditroom"));
    setWindowTitle(QStringLiteral("编辑客房"));
    for (platform::Query *q : {&Q103, &Q101, &Q102})
        q->setConnection(&FDM().DBConn);
    Q103.setSql(QStringLiteral("Select * from FJK"));
    Q101.setSql(QStringLiteral("Select * from LCK"));
    Q102.setSql(QStringLiteral("Select * from LBK"));

    DBG = Named(new platform::DataGrid(this), QStringLiteral("DBG"));
    DBG->setQuery(&Q103);
    DBG->setColumns(RoomColumns());
    DBG->setKeyField(QStringLiteral("F103_01"));
    DBG->setInitialSort(QStringLiteral("F103_03"));
    // Rooms are edited in the fields, where every value is checked; the grid only shows them.
    DBG->setEditable(false);

    auto *box = new QGroupBox(QStringLiteral("客房信息"), this);
    auto *form = new QFormLayout(box);
    DB10301 = Named(new QLineEdit(box), QStringLiteral("DB10301"));
    DB10302 = Named(new QComboBox(box), QStringLiteral("DB10302"));
    DB10303 = Named(new QComboBox(box), QStringLiteral("DB10303"));
    DB10304 = Named(new QComboBox(box), QStringLiteral("DB10304"));
    DB10305 = Named(new QLineEdit(box), QStringLiteral("DB10305"));
    DB10304->addItems({QStringLiteral("空房间"), QStringLiteral("入住房"), QStringLiteral("预定房"),
                       QStringLiteral("打扫中"), QStringLiteral("修理中")});
    form->addRow(QStringLiteral("房间号："), DB10301);
    form->addRow(QStringLiteral("类别："), DB10302);
    form->addRow(QStringLiteral("楼层："), DB10303);
    form->addRow(QStringLiteral("状态："), DB10304);
    form->addRow(QStringLiteral("单价："), DB10305);
    new FieldBinding(&Q103, QStringLiteral("F103_01"), DB10301);
    new FieldBinding(&Q103, QStringLiteral("F103_02"), DB10302, true);
    new FieldBinding(&Q103, QStringLiteral("F103_03"), DB10303, true);
    new FieldBinding(&Q103, QStringLiteral("F103_04"), DB10304, true);
    new FieldBinding(&Q103, QStringLiteral("F103_05"), DB10305);

    // The checks run before the field's binding writes what was typed (the filter sees the focus
    // leave first), so a refused text never reaches the row.
    m_keys = new platform::EntryKeys(this);
    m_keys->onExit(DB10301, [this] { DB10301Exit(); });
    m_keys->onExit(DB10302, [this] { DB10302Exit(); });
    m_keys->onExit(DB10303, [this] { DB10303Exit(); });
    m_keys->onExit(DB10304, [this] { DB10304Exit(); });
    m_keys->onExit(DB10305, [this] { DB10305Exit(); });

    Toolbar = new platform::GridToolbar(
        this, DBG, {{}, {}, QStringLiteral("房间信息表"), QStringLiteral("F103_01"), &Q103});
    TeThemeButton1 = Toolbar->add(GridButton::Edit, QStringLiteral("TeThemeButton1"));
    BOk = Toolbar->add(GridButton::Ok, {}, QStringLiteral("保存"));
    BCan = Toolbar->add(GridButton::Cancel);
    BImport = Toolbar->add(GridButton::Import);
    BExport = Toolbar->add(GridButton::Export);
    FJExit = Toolbar->add(GridButton::Exit, QStringLiteral("FJExit"));
    Toolbar->beforeImport = [this] { setEditing(true); };
    connect(TeThemeButton1, &QToolButton::clicked, this,
            platform::Guarded(this, &TFeditroom::TeThemeButton1Click));
    connect(BOk, &QToolButton::clicked, this, platform::Guarded(this, &TFeditroom::BOkClick));
    connect(BCan, &QToolButton::clicked, this, platform::Guarded(this, &TFeditroom::BCanClick));

    auto *side = new QVBoxLayout;
    side->addWidget(box);
    side->addStretch(1);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("现有以下房间:"), this));
    left->addWidget(DBG, 1);
    body->addLayout(left, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(Toolbar->row());
    layout->addLayout(body, 1);

    setEditing(false);
    runGuarded([this] { // FormCreate
        Q103.open();
        Q101.open();
        Q102.open();
    });
    platform::OnFirstShow(this, [this] { runGuarded([this] { FormShow(); }); });
    resize(640, 420);
}

TFeditroom::~TFeditroom() {
    DBG->setQuery(nullptr);
    for (FieldBinding *b : FieldBinding::bindingsUnder(this))
        delete b;
}

void TFeditroom::FormShow() {
    FieldBinding::of(DB10303)->setItems(namesOf(Q101, QStringLiteral("F101_02")));
    FieldBinding::of(DB10302)->setItems(namesOf(Q102, QStringLiteral("F102_02")));
}

void TFeditroom::setEditing(bool on) {
    FieldBinding::setBoundControlsEnabled(this, on);
    platform::EnablePair(BOk, BCan, on);
}

void TFeditroom::TeThemeButton1Click() {
    if (!Q103.isActive() || Q103.isEmpty()) return;
    setEditing(true);
    if (Q103.state() == DatasetState::Browse) Q103.edit();
}

bool TFeditroom::refuse(QWidget *field, const QString &message) {
    // Putting the focus back leaves the field a second time while the first refusal is handled:
    // one message per leaving.
    if (m_atWrite) {
        ShowWarning(message);
        platform::Refocus(field);
        return false;
    }
    if (m_refusing == field) return false;
    m_refusing = field;
    ShowWarning(message);
    platform::Refocus(field);
    QTimer::singleShot(0, this, [this] { m_refusing = nullptr; });
    return false;
}

bool TFeditroom::DB10301Exit() {
    if (Q103.state() != DatasetState::Edit) return true;
    if (DB10301->text().trimmed().isEmpty()) return refuse(DB10301, QStringLiteral("房间号不能为空!"));
    return true;
}

bool TFeditroom::DB10302Exit() {
    if (Q103.state() != DatasetState::Edit) return true;
    if (DB10302->currentText().isEmpty()) return refuse(DB10302, QStringLiteral("房间类别不能为空!"));
    return true;
}

bool TFeditroom::DB10303Exit() {
    if (Q103.state() != DatasetState::Edit) return true;
    if (DB10303->currentText().isEmpty()) return refuse(DB10303, QStringLiteral("楼层不能为空!"));
    return true;
}

bool TFeditroom::DB10304Exit() {
    if (Q103.state() != DatasetState::Edit) return true;
    if (DB10304->currentText().isEmpty()) return refuse(DB10304, QStringLiteral("房间状态不能为空!"));
    return true;
}

bool TFeditroom::DB10305Exit() {
    if (Q103.state() != DatasetState::Edit) return true;
    bool ok = false;
    const double price = DB10305->text().trimmed().toDouble(&ok);
    if (!ok) {
        // Put the row's price back, so the binding has nothing refused to write.
        FieldBinding::of(DB10305)->refresh();
        return refuse(DB10305, QStringLiteral("单价必须是数字!"));
    }
    if (price == 0) return refuse(DB10305, QStringLiteral("单价不能为零!"));
    // Beyond the house limit no stay could be charged for it.
    if (const TypedAmount a = JudgeAmount(price, kRoomPriceRule); !a.accepted())
        return refuse(DB10305, a.refusal);
    return true;
}

bool TFeditroom::checkEntry() {
    m_atWrite = true;
    const bool ok = DB10301Exit() && DB10302Exit() && DB10303Exit() && DB10304Exit() && DB10305Exit();
    m_atWrite = false;
    return ok;
}

void TFeditroom::BOkClick() {
    if (!MayRun(this, "BOk")) return;
    if (Q103.state() == DatasetState::Edit || Q103.state() == DatasetState::Insert) {
        // What the fields hold is checked at the write, not only when a field is left.
        if (!checkEntry()) return;
        FieldBinding::commitAll(this, &Q103);
        Q103.post();
    }
    const QDate today = Today();
    platform::Connection &connection = FDM().DBConn;
    const int number = Q103.fieldIndex(QStringLiteral("F103_01"));
    const int status = Q103.fieldIndex(QStringLiteral("F103_04"));
    // A room out of repair opens its closed nights again when the operator says so (yes by default):
    // otherwise it would read vacant and be offered nowhere. Asked before the write begins.
    QStringList reopen;
    for (int row = 0; row < Q103.recordCount(); ++row) {
        const QVariant was = Q103.originalValue(row, status);
        if (was.toString().trimmed() != RoomStatusWord::Repair ||
            Q103.displayText(row, status).trimmed() == RoomStatusWord::Repair)
            continue;
        const QString room = Q103.originalValue(row, number).toString().trimmed();
        const std::optional<NightRange> closed = RepairNightsFrom(connection, room, today);
        if (closed && AskConfirm(ReopenRepairQuestion(room, *closed), false)) reopen << room;
    }
    platform::Transaction transaction(connection);
    // A renumbered room must not leave anything holding it behind. Checked with the write, for every row
    // whose number differs from the one the database holds, however the change got into the batch (a
    // refused save leaves it pending, and may be pressed again). The database's guard refuses it too.
    auto refusal = [&]() -> QString {
        for (int row = 0; row < Q103.recordCount(); ++row) {
            const QVariant was = Q103.originalValue(row, number);
            if (was.isNull() || Q103.displayText(row, number) == was.toString()) continue;
            const QString reason =
                RoomInUseReason(connection, was.toString().trimmed(), QStringLiteral("修改房间号"), today);
            if (!reason.isEmpty()) return reason;
        }
        return {};
    };
    if (const QString reason = refusal(); !reason.isEmpty()) {
        transaction.rollback();
        ShowWarning(reason);
        return;
    }
    try {
        ApplyRoomUpdates(Q103, today); // a new number leaves and enters the rooms' history with it
        for (const QString &room : reopen)
            ReopenAfterRepair(connection, room, today, QDate(9999, 12, 31));
        transaction.commit();
    } catch (const platform::DbError &) {
        // The guard: another workstation took the room between the check and the write.
        transaction.rollback();
        if (const QString reason = refusal(); !reason.isEmpty()) {
            ShowWarning(reason);
            return;
        }
        throw;
    }
    setEditing(false);
}

void TFeditroom::BCanClick() {
    if (Q103.state() == DatasetState::Edit || Q103.state() == DatasetState::Insert) Q103.cancel();
    // Imported rows wait in the batch as well: cancelling drops them too, instead of leaving them
    // to go out unseen with the next "保存".
    Q103.cancelUpdates();
    setEditing(false);
}

} // namespace lumvard::rooms
