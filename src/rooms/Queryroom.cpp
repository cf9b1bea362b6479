/*
 * Shows every row of FJK in a read-only grid grouped by F103_02 and then F103_04, with a count of
 * rooms on each group row and in the footer, and each row coloured through StatusColor by its
 * F103_04 word. The constructor wires Q103 to the grid, opens it and moves the cursor to the first
 * record the grouped grid shows. After the first show, the grid is scrolled to its top. The
 * destructor detaches the query from the grid before either is torn down.
 */
#include "rooms/Queryroom.h"

#include "data/DM.h"
#include "foundation/XDias.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/GridServices.h"
#include "rooms/RoomColumns.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::rooms {

using platform::GridButton;

// The word must match exactly; any other word, including one with padding left on it, gets the
// invalid colour.
QColor TFqueryroom::StatusColor(const QString &status) {
    if (status == QStringLiteral("空房间")) return QColor(0x00, 0xFF, 0x00);
    if (status == QStringLiteral("入住房")) return QColor(0xFF, 0x00, 0x00);
    if (status == QStringLiteral("打扫中")) return QColor(0xFF, 0xFF, 0x00);
    if (status == QStringLiteral("预定房")) return QColor(0x00, 0xFF, 0xFF);
    return {};
}

TFqueryroom::TFqueryroom(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TFqueryroom"));
    setWindowTitle(QStringLiteral("客房查询"));
    Q103.setConnection(&FDM().DBConn);
    Q103.setSql(QStringLiteral("Select * from FJK"));

    DBG = new platform::DataGrid(this);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->setQuery(&Q103);
    DBG->setColumns(RoomColumns(80, 90));
    DBG->setKeyField(QStringLiteral("F103_01"));
    DBG->setEditable(false); // nothing here is ever written
    DBG->setInitialSort(QStringLiteral("F103_01"));
    // Group rows count F103_01 values; the footer counts F103_02 values.
    const platform::GridSummary rooms{QStringLiteral("F103_01"), platform::SummaryKind::Count,
                                      QStringLiteral("共0个房间")};
    DBG->setGroupSummaries({rooms});
    DBG->setFooterSummaries(
        {{QStringLiteral("F103_02"), platform::SummaryKind::Count, QStringLiteral("共0个房间")}});
    DBG->groupBy({QStringLiteral("F103_02"), QStringLiteral("F103_04")});
    DBG->setGroupPanelVisible(true);
    // A null status is tested before conversion and also falls back to the grid's own background.
    DBG->setRowColorHook([](const platform::Query &q, int row) {
        const QVariant status = q.value(row, q.fieldIndex(QStringLiteral("F103_04")));
        return status.isNull() ? QColor() : StatusColor(status.toString());
    });

    Toolbar = new platform::GridToolbar(this, DBG,
                                        {QStringLiteral("房间明细表"), QStringLiteral("客房信息表"), {}, {}});
    Bgroup = Toolbar->add(GridButton::Group);
    Bfilter = Toolbar->add(GridButton::Filter);
    Bprint = Toolbar->add(GridButton::Print);
    BExcel = Toolbar->add(GridButton::Excel);
    Bexit = Toolbar->add(GridButton::Exit);
    Toolbar->row()->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(Toolbar->row());
    layout->addWidget(DBG, 1);

    runGuarded([this] {
        Q103.open(); // FormCreate
        // The list is grouped: the table's first room may sit far down. The cursor starts on the first
        // room shown, so the list opens at its top.
        for (int row = 0; row < DBG->gridRowCount(); ++row)
            if (const int record = DBG->recordOfGridRow(row); record >= 0) {
                // setRecNo counts from 1 while recordOfGridRow counts from 0: a first shown record
                // of 7 becomes setRecNo(8).
                Q103.setRecNo(record + 1);
                break;
            }
    });
    resize(560, 460);
    // Scrolled to the cursor before the window had its size; the group titles above it show too.
    platform::OnFirstShow(this, [this] { DBG->scrollToTop(); });
}

// Q103 is a member and is destroyed before QWidget's destructor deletes the child grid; detaching
// here keeps the grid from reaching a destroyed query.
TFqueryroom::~TFqueryroom() {
    DBG->setQuery(nullptr);
}

} // namespace lumvard::rooms
