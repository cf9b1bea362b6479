/*
 * Runs the housekeepers' board window. BRefreshClick reads today's board into m_board and rebuilds
 * the tree: one bold top-level item per floor, with that floor's rooms beneath it, and each room
 * item carries its number under kRoomRole. BMarkClick turns the selection into rooms through
 * selectedRooms, writes each mark from the clean state last read, and then reads the board again.
 * BPrintClick also reads the board again and previews the cleaning list built from it. The first
 * show runs a refresh, so m_board is filled before the operator can mark or print.
 */
#include "housekeeping/Housekeeping.h"

#include "data/AppContext.h"
#include "data/DM.h"
#include "data/housekeeping/CleanMarks.h"
#include "data/housekeeping/CleanState.h"
#include "data/security/OperatorRights.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "housekeeping/CleaningListPrint.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/FormParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumvard::housekeeping {

namespace {

// The room number an item of the tree stands for; empty for a floor.
constexpr int kRoomRole = Qt::UserRole;

// Gives the text colour for a clean state. Any other state returns an invalid QColor, which the
// refresh loop tests so that such rooms keep the tree's default colour.
QColor stateColour(const QString &state) {
    if (state == CleanWord::Dirty) return {200, 40, 40};
    if (state == CleanWord::Cleaned) return {190, 120, 0};
    if (state == CleanWord::Inspected) return {0, 120, 60};
    return {};
}

} // namespace

TFHousekeeping::TFHousekeeping(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFHousekeeping"));
    setWindowTitle(QStringLiteral("客房清洁"));
    resize(720, 520);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(6, 4, 6, 4);
    BRefresh = platform::AddToolButton(this, toolbar, QStringLiteral("BRefresh"), QStringLiteral("刷新"),
                                       QStringLiteral("重新读取各客房的状态"));
    toolbar->addSpacing(12);
    toolbar->addWidget(new QLabel(QStringLiteral("标记为:"), this));
    CBClean = platform::Named(new QComboBox(this), QStringLiteral("CBClean"));
    CBClean->addItems(CleanWords());
    CBClean->setCurrentText(CleanWord::Cleaned);
    toolbar->addWidget(CBClean);
    BMark = platform::AddToolButton(this, toolbar, QStringLiteral("BMark"), QStringLiteral("标记"),
                                    QStringLiteral("把选中的客房(或楼层的全部客房)标记为所选的清洁状态"));
    toolbar->addSpacing(12);
    BPrint = platform::AddToolButton(this, toolbar, QStringLiteral("BPrint"), QStringLiteral("清洁单"),
                                     QStringLiteral("打印今天的客房清洁单"));
    Bexit = platform::AddToolButton(this, toolbar, QStringLiteral("Bexit"), QStringLiteral("退出"));
    toolbar->addStretch(1);
    LCount = platform::Named(new QLabel(this), QStringLiteral("LCount"));
    toolbar->addWidget(LCount);

    RoomTree = platform::Named(new QTreeWidget(this), QStringLiteral("RoomTree"));
    RoomTree->setColumnCount(ColumnCount);
    RoomTree->setHeaderLabels({QStringLiteral("房间号"), QStringLiteral("类别"), QStringLiteral("房态"),
                               QStringLiteral("客人"), QStringLiteral("清洁状态")});
    RoomTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RoomTree->setRootIsDecorated(true);
    RoomTree->setUniformRowHeights(true);
    RoomTree->header()->setSectionResizeMode(QHeaderView::Interactive);
    RoomTree->setColumnWidth(ColRoom, 120);
    RoomTree->setColumnWidth(ColCategory, 100);
    RoomTree->setColumnWidth(ColOccupancy, 60);
    RoomTree->setColumnWidth(ColGuest, 120);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(RoomTree, 1);

    connect(BRefresh, &QToolButton::clicked, this, platform::Guarded(this, &TFHousekeeping::BRefreshClick));
    connect(BMark, &QToolButton::clicked, this, platform::Guarded(this, &TFHousekeeping::BMarkClick));
    connect(BPrint, &QToolButton::clicked, this, platform::Guarded(this, &TFHousekeeping::BPrintClick));
    // Unlike the other buttons, exit is not wrapped in Guarded.
    connect(Bexit, &QToolButton::clicked, this, [this] { platform::CloseWindow(this); });
    platform::OnFirstShow(this, [this] { BRefreshClick(); });
}

void TFHousekeeping::BRefreshClick() {
    // The selection and the floors folded stay as the housekeeper left them.
    QSet<QString> selected, folded;
    for (const QTreeWidgetItem *item : RoomTree->selectedItems())
        selected.insert(item->data(ColRoom, kRoomRole).toString());
    for (int i = 0; i < RoomTree->topLevelItemCount(); ++i)
        if (!RoomTree->topLevelItem(i)->isExpanded()) folded.insert(RoomTree->topLevelItem(i)->text(ColRoom));
    m_board = ReadBoard(FDM().DBConn, Today());
    RoomTree->clear();
    QTreeWidgetItem *floor = nullptr;
    for (const BoardRoom &r : m_board) {
        // A floor item starts whenever the floor text changes, so this relies on the board being
        // grouped by floor; a floor that reappears later would get a second item.
        if (!floor || floor->text(ColRoom) != r.floor) {
            floor = new QTreeWidgetItem(RoomTree, {r.floor});
            QFont bold = floor->font(ColRoom);
            bold.setBold(true);
            floor->setFont(ColRoom, bold);
            floor->setData(ColRoom, kRoomRole, QString());
            // Only collapsed floors are remembered, so a floor not seen before, or the whole tree
            // on the first refresh, starts expanded.
            floor->setExpanded(!folded.contains(r.floor));
        }
        auto *item = new QTreeWidgetItem(floor, {r.room, r.category, r.occupancy, r.guest, r.clean.state});
        item->setData(ColRoom, kRoomRole, r.room);
        if (const QColor c = stateColour(r.clean.state); c.isValid()) item->setForeground(ColClean, c);
        item->setSelected(selected.contains(r.room));
    }
    // The label counts the rooms on the cleaning list, not all rooms on the board.
    LCount->setText(QStringLiteral("需打扫%1间").arg(CleaningList(m_board).size()));
}

void TFHousekeeping::selectRooms(const QStringList &rooms) {
    RoomTree->clearSelection();
    // The iterator also visits floor items; each one holds an empty room number, so it is selected
    // only if the list contains an empty string.
    for (QTreeWidgetItemIterator it(RoomTree); *it; ++it)
        if (rooms.contains((*it)->data(ColRoom, kRoomRole).toString())) (*it)->setSelected(true);
}

QList<BoardRoom> TFHousekeeping::selectedRooms() const {
    QSet<QString> rooms;
    for (const QTreeWidgetItem *item : RoomTree->selectedItems()) {
        const QString room = item->data(ColRoom, kRoomRole).toString();
        // A room item adds itself. A floor item adds all of its rooms, and the set keeps a room
        // once even when the room and its floor are both selected.
        if (!room.isEmpty()) {
            rooms.insert(room);
            continue;
        }
        for (int i = 0; i < item->childCount(); ++i)
            rooms.insert(item->child(i)->data(ColRoom, kRoomRole).toString());
    }
    QList<BoardRoom> out;
    // Walking m_board rather than the set gives board order, and returns only rooms that are still
    // on the last board read.
    for (const BoardRoom &r : m_board)
        if (rooms.contains(r.room)) out.append(r);
    return out;
}

void TFHousekeeping::BMarkClick() {
    // The operator right is checked before anything is read or written.
    if (!MayRun(this, "BMark")) return;
    const QList<BoardRoom> rooms = selectedRooms();
    if (rooms.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择要标记的客房!"));
        return;
    }
    TFDM &dm = FDM();
    const QString to = CBClean->currentText();
    // Each room from the state this board showed; a room another workstation changed meanwhile is
    // left as it is now and named.
    QStringList changed;
    for (const BoardRoom &r : rooms) {
        // A room that already shows the target state is skipped: nothing is written and it is not
        // reported.
        if (r.clean.state == to) continue;
        // MarkRoom receives the clean state this board showed; when it returns false, the room is
        // collected and named afterwards as changed elsewhere.
        if (!MarkRoom(dm.DBConn, r.room, r.clean, to, AppContext().OperatorCode, Now())) changed << r.room;
    }
    // The refresh runs whether or not any mark failed, so the tree then shows the rooms as they
    // are now, including changes made by other workstations.
    BRefreshClick();
    if (!changed.isEmpty()) ShowInfo(kCleanStateChangedMessage.arg(changed.join(QLatin1Char(','))));
}

void TFHousekeeping::BPrintClick() {
    // The report is built from a fresh read, so it matches what the label and tree show
    // immediately afterwards.
    BRefreshClick(); // the list as it is now
    CleaningListReport report(CleaningList(m_board), Today());
    report.preview(this);
}

} // namespace lumvard::housekeeping
