#include "lists/QueryWindow.h"

#include "data/DM.h"
#include "data/OperatorColumn.h"
#include "foundation/XDias.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumvard::lists {

QueryWindow::QueryWindow(const QueryWindowSpec &spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(spec) {
    setObjectName(spec.className);
    setWindowTitle(spec.caption);

    // FormCreate: the operator table feeds the operator drop-down and the operator column.
    TFDM &dm = FDM();
    dm.OpenOperatorTable();
    m_query.setObjectName(spec.queryName);
    m_query.setConnection(&dm.DBConn);
    m_query.setSql(spec.designSql);
    m_query.setUpdateTable(spec.table);

    m_toolbar = new QHBoxLayout;
    for (const ToolButtonSpec &b : spec.toolbar) {
        auto *button = new QToolButton(this);
        button->setObjectName(b.name);
        button->setText(b.caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_toolbar->addWidget(button);
        m_buttons.insert(b.name, button);
        const ListAction action = b.action;
        connect(button, &QToolButton::clicked, this,
                [this, action] { runGuarded([&] { dispatch(action); }); });
    }
    m_toolbar->addStretch(1);

    m_criteria = new CriteriaBox(spec.criteria, dm.F107, this);

    DBG = new platform::DataGrid(this);
    DBG->setObjectName(QStringLiteral("DBG"));
    QList<platform::GridColumn> columns;
    for (const ListColumnSpec &c : spec.columns)
        columns.append({c.field, c.title, c.width});
    DBG->setColumns(columns);
    DBG->setKeyField(spec.keyField);
    DBG->setQuery(&m_query);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_toolbar);
    layout->addWidget(m_criteria);
    layout->addWidget(DBG, 1);
    resize(spec.designSize);
}

QueryWindow::~QueryWindow() {
    DBG->setQuery(nullptr);
    m_query.blockSignals(true);
}

SqlFilter QueryWindow::statement() const {
    return JournalStatement(m_spec.table, m_criteria->conditions());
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
    // A statement that fails is told, not shown as an empty result.
    if (!dm.OpenSql(m_query, f.sql, f.params)) {
        ShowErrorBox(dm.lastError());
        return;
    }
    queried();
}

QString QueryWindow::operatorText(const QString &cell) const {
    return OperatorDisplayText(FDM().F107, cell);
}

void QueryWindow::BgroupClick() {}
void QueryWindow::BfilterClick() {}
void QueryWindow::BfieldClick() {}
void QueryWindow::BprintClick() {}
void QueryWindow::BExcelClick() {}

void QueryWindow::BexitClick() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

} // namespace lumvard::lists
