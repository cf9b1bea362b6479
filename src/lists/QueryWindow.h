#pragma once
// The shape of the journal query windows and journal editors: a toolbar, a criteria panel and a grid
// over one query of one table. A window is a description (table, columns with titles and widths,
// criteria with their controls and columns, the operator column, the key, summaries, print and file
// titles, toolbar buttons) given to this class; "查询" composes the statement from the ticked criteria
// with every typed value bound, and the grid services do the rest. JournalEditor adds editing.
#include "lists/CriteriaBox.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"
#include "platform/gui/GridServices.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

class QToolButton;

namespace lumvard::lists {

// What a toolbar button does.
enum class ListAction {
    Query,
    Group,
    Filter,
    Field,
    Print,
    Excel,
    Exit,
    Edit,
    Delete,
    Ok,
    Cancel,
    ChangeLog,
    Own, // a button of the window's own (runOwn with the button's name)
};

struct ToolButtonDef {
    QString name;    // "BQuery"
    QString caption; // "查询"
    ListAction action = ListAction::Query;
};

struct ListColumnDef {
    QString field;
    QString title;
    int width = 0;
    QString name;       // the column's design name ("DBGF104_01"), kept as the column's identity
    bool money = false; // shown to the cent
    // A document number: shown masked (in the grid, its print and its spreadsheet) to an operator
    // without "查看证件号码", the right read again at each "查询".
    bool documentNo = false;
};

using SummaryOf = platform::SummaryKind;

struct ListSummaryDef {
    QString field; // the column the footer shows it under
    SummaryOf kind = SummaryOf::Count;
    QString footer; // footer format ("共0条记录", "小计,0.00元"); empty: no footer
    QString group;  // group format ("押金小计,0.00元"); empty: none
};

struct QueryWindowDef {
    QString className; // object name of the window ("TFKFDJCX")
    QString caption;
    QString table;
    QString queryName; // "Q104"
    QString designSql; // the statement the query holds before the first "查询"
    QString keyField;
    QString operatorField; // shows the operator's name
    QList<CriterionDef> criteria;
    QList<ListColumnDef> columns;
    QList<ListSummaryDef> summaries;
    QList<ToolButtonDef> toolbar; // left to right
    QString printTitle;           // second title line of the printed grid
    QString excelTitle;           // file name of the spreadsheet, without ".xls"
    QSize designSize{900, 560};
};

class QueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit QueryWindow(const QueryWindowDef &def, QWidget *parent = nullptr);
    ~QueryWindow() override;

    const QueryWindowDef &def() const { return m_def; }
    platform::Query &query() { return m_query; }
    CriteriaBox *criteria() const { return m_criteria; }
    platform::DataGrid *DBG = nullptr;
    QToolButton *button(const QString &name) const { return m_buttons.value(name); }
    platform::GridToolbar *toolbar() const { return m_toolbar; }

    // The statement "查询" runs, with its bound values.
    SqlFilter statement() const;

    // Handlers.
    void BQueryClick();
    void BgroupClick();
    void BfilterClick();
    void BfieldClick();
    void BprintClick();
    void BExcelClick();
    void BexitClick();

    // The text the operator column shows for a stored cell.
    QString operatorText(const QString &cell) const;

    // Reads again whether the operator may see document numbers in full (before the query opens).
    void readViewingRight();

protected:
    // A button of an action this class does not handle (the editors' actions).
    virtual void runAction(ListAction action);
    // A button of the window's own (ListAction::Own), by its name.
    virtual void runOwn(const QString &) {}
    // Runs after "查询" has opened the query.
    virtual void queried() {}

private:
    void dispatch(ListAction action);
    QueryWindowDef m_def;
    platform::Query m_query;
    CriteriaBox *m_criteria = nullptr;
    platform::GridToolbar *m_toolbar = nullptr;
    QHash<QString, QToolButton *> m_buttons;
    bool m_mayViewNumbers = false;
};

} // namespace lumvard::lists
