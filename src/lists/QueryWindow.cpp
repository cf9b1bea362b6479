/*
 * Builds a list window from a QueryWindowDef. The constructor opens the operator table and gives
 * the query its connection, design statement and update table. It turns each column description
 * into a grid column, splits the summaries into footer and group rows, and makes one toolbar
 * button per description. Buttons whose action has a grid service are made by the shared toolbar;
 * the rest are plain buttons added to its row. Clicks on the window's own actions go through
 * runGuarded into dispatch or runOwn. "查询" rereads the viewing right, opens the composed
 * statement, then calls the virtual queried hook.
 */
#include "lists/QueryWindow.h"

#include "data/DM.h"
#include "data/journals/OperatorColumn.h"
#include "data/registration/DocumentMask.h"
#include "foundation/XDias.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace lumvard::lists {

namespace {

// The grid service behind a toolbar action; none for the window's own ("查询", "修改记录").
std::optional<platform::GridButton> serviceOf(ListAction action) {
    using platform::GridButton;
    // Edit, Delete, Ok and Cancel get a toolbar service here and are also own actions in
    // ownAction, so their buttons come from the toolbar yet their clicks also reach dispatch and
    // then runAction.
    switch (action) {
    case ListAction::Group:
        return GridButton::Group;
    case ListAction::Filter:
        return GridButton::Filter;
    case ListAction::Field:
        return GridButton::Field;
    case ListAction::Print:
        return GridButton::Print;
    case ListAction::Excel:
        return GridButton::Excel;
    case ListAction::Exit:
        return GridButton::Exit;
    case ListAction::Edit:
        return GridButton::Edit;
    case ListAction::Delete:
        return GridButton::Delete;
    case ListAction::Ok:
        return GridButton::Ok;
    case ListAction::Cancel:
        return GridButton::Cancel;
    case ListAction::Query:
    case ListAction::ChangeLog:
    case ListAction::Own:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

// The window's own actions; the shared services are wired by the toolbar itself.
bool ownAction(ListAction action) {
    switch (action) {
    case ListAction::Query:
    case ListAction::ChangeLog:
    case ListAction::Edit:
    case ListAction::Delete:
    case ListAction::Ok:
    case ListAction::Cancel:
        return true;
    default:
        return false;
    }
}

} // namespace

QueryWindow::QueryWindow(const QueryWindowDef &def, QWidget *parent)
    : QWidget(parent)
    , m_def(def) {
    setObjectName(def.className);
    setWindowTitle(def.caption);

    // FormCreate: the operator table feeds the operator drop-down and the operator column.
    TFDM &dm = FDM();
    dm.OpenOperatorTable();
    m_query.setObjectName(def.queryName);
    m_query.setConnection(&dm.DBConn);
    m_query.setSql(def.designSql);
    m_query.setUpdateTable(def.table);

    // The criteria panel gets the operator table as well as the criterion descriptions.
    m_criteria = new CriteriaBox(def.criteria, dm.F107, this);

    DBG = new platform::DataGrid(this);
    DBG->setObjectName(QStringLiteral("DBG"));
    QList<platform::GridColumn> columns;
    for (const ListColumnDef &c : def.columns) {
        platform::GridColumn g{c.field, c.title, c.width};
        // The branches are exclusive: the operator column wins over money and documentNo, and a
        // column flagged both money and documentNo only gets two decimals.
        if (c.field == def.operatorField)
            g.display = [](const QVariant &, const QString &text) {
                // The operator table is looked up each time a cell is shown, not when the column
                // is built.
                return OperatorDisplayText(FDM().F107, text);
            };
        else if (c.money)
            g.decimals = 2;
        else if (c.documentNo)
            g.display = [this](const QVariant &, const QString &text) {
                // The flag is read at display time, so after readViewingRight changes it, a
                // repaint of the grid re-masks or unmasks the numbers already shown.
                return registration::ShownDocumentNo(text, m_mayViewNumbers);
            };
        columns.append(g);
    }
    DBG->setColumns(columns);
    DBG->setKeyField(def.keyField);
    QList<platform::GridSummary> footer, group;
    for (const ListSummaryDef &s : def.summaries) {
        // One summary description can give both a footer entry and a group entry; an empty format
        // skips that one.
        if (!s.footer.isEmpty()) footer.append({s.field, s.kind, s.footer});
        if (!s.group.isEmpty()) group.append({s.field, s.kind, s.group});
    }
    DBG->setFooterSummaries(footer);
    DBG->setGroupSummaries(group);
    DBG->setQuery(&m_query);

    m_toolbar = new platform::GridToolbar(this, DBG, {def.printTitle, def.excelTitle, {}, {}, &m_query});
    for (const ToolButtonDef &b : def.toolbar) {
        QToolButton *button = nullptr;
        if (const auto service = serviceOf(b.action)) {
            button = m_toolbar->add(*service, b.name, b.caption);
        } else {
            button = new QToolButton(this);
            button->setObjectName(b.name);
            button->setText(b.caption);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setAutoRaise(true);
            button->setMinimumWidth(56);
            m_toolbar->row()->addWidget(button);
        }
        // A repeated name replaces the earlier entry, so button() returns the last one while both
        // stay on the row.
        m_buttons.insert(b.name, button);
        const ListAction action = b.action;
        // Actions that are neither Own nor own actions get no connection here; the toolbar wires
        // their services.
        if (action == ListAction::Own)
            connect(button, &QToolButton::clicked, this,
                    [this, name = b.name] { runGuarded([&] { runOwn(name); }); });
        else if (ownAction(action))
            connect(button, &QToolButton::clicked, this,
                    [this, action] { runGuarded([&] { dispatch(action); }); });
    }
    // The stretch after the last button keeps the buttons packed to the left.
    m_toolbar->row()->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_toolbar->row());
    layout->addWidget(m_criteria);
    layout->addWidget(DBG, 1);
    resize(def.designSize);
}

// m_query is a member and is destroyed before QWidget's destructor deletes the child grid.
// Detaching first keeps the grid from holding a pointer to a destroyed query, and blocked signals
// keep the query's teardown from reaching its receivers.
QueryWindow::~QueryWindow() {
    DBG->setQuery(nullptr);
    m_query.blockSignals(true);
}

SqlFilter QueryWindow::statement() const {
    return JournalStatement(m_def.table, m_criteria->conditions());
}

void QueryWindow::dispatch(ListAction action) {
    switch (action) {
    case ListAction::Query:
        return BQueryClick();
    case ListAction::Group:
        return BgroupClick();
    case ListAction::Filter:
        return BfilterClick();
    case ListAction::Field:
        return BfieldClick();
    case ListAction::Print:
        return BprintClick();
    case ListAction::Excel:
        return BExcelClick();
    case ListAction::Exit:
        return BexitClick();
    default:
        return runAction(action);
    }
}

void QueryWindow::runAction(ListAction) {}

void QueryWindow::BQueryClick() {
    const SqlFilter f = statement();
    TFDM &dm = FDM();
    // Read before the query opens, so the new rows are masked by the right as it is now.
    readViewingRight();
    // A statement that fails is told, not shown as an empty result.
    if (!dm.OpenSql(m_query, f.sql, f.params)) {
        ShowErrorBox(dm.lastError());
        return;
    }
    queried();
}

void QueryWindow::readViewingRight() {
    m_mayViewNumbers = registration::MayViewDocumentNumbers(FDM().DBConn);
    DBG->viewport()->update();
}

QString QueryWindow::operatorText(const QString &cell) const {
    return OperatorDisplayText(FDM().F107, cell);
}

void QueryWindow::BgroupClick() {
    m_toolbar->groupClick();
}

void QueryWindow::BfilterClick() {
    m_toolbar->filterClick();
}

void QueryWindow::BfieldClick() {
    m_toolbar->fieldClick();
}

void QueryWindow::BprintClick() {
    m_toolbar->printClick();
}

void QueryWindow::BExcelClick() {
    m_toolbar->excelClick();
}

void QueryWindow::BexitClick() {
    m_toolbar->exitClick();
}

} // namespace lumvard::lists
