#include "lists/JournalEditor.h"

#include "data/AppContext.h"
#include "data/journals/ChangeLog.h"
#include "data/security/RightsTable.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "lists/ChangeLogViewer.h"

#include <QItemSelectionModel>
#include <QToolButton>

namespace lumvard::lists {

JournalEditor::JournalEditor(const QueryWindowDef &def, QWidget *parent)
    : QueryWindow(def, parent) {
    DBG->setMultiSelect(true);
    setEditing(false);
}

void JournalEditor::runAction(ListAction action) {
    switch (action) {
    case ListAction::Edit:
        return BEditClick();
    case ListAction::Ok:
        return BOkClick();
    case ListAction::Cancel:
        return BCanClick();
    case ListAction::Delete:
        return DeleteClick();
    case ListAction::ChangeLog:
        return ChangeLogClick();
    default:
        return;
    }
}

void JournalEditor::setEditing(bool on) {
    m_editing = on;
    platform::EnablePair(toolbar()->button(platform::GridButton::Ok),
                         toolbar()->button(platform::GridButton::Cancel), on);
    platform::SetGridEditing(DBG, on && DBG->gridRowCount() > 0);
}

void JournalEditor::BEditClick() {
    // Before any "查询" the dataset is closed and editing it raises its error; nothing changes.
    if (!query().isActive() || !query().isEmpty()) query().edit();
    setEditing(true);
}

void JournalEditor::send() {
    SendJournalBatch(query(), m_baseline, def().table, def().keyField, AppContext().OperatorCode, Now());
}

void JournalEditor::BOkClick() {
    if (!MayRun(this, "BOk")) return;
    if (query().isActive()) send(); // a refusal is raised: the window stays editing, the edits unsent
    setEditing(false);
}

void JournalEditor::BCanClick() {
    if (query().isActive()) {
        query().cancelUpdates();
        m_baseline.take(query());
    }
    setEditing(false);
}

void JournalEditor::DeleteClick() {
    if (!MayRun(this, "TeThemeButton2")) return;
    if (DBG->gridRowCount() == 0) return;
    if (!AskConfirm(QStringLiteral("删除所选数据吗?"))) return;
    // The baseline follows the rows the deletion takes: for each selected key, the first row holding
    // it, as the deletion finds them.
    const int keyIndex = query().fieldIndex(def().keyField);
    QStringList keys;
    for (int r = 0; r < query().recordCount(); ++r)
        keys << query().displayText(r, keyIndex);
    for (const QModelIndex &i : DBG->selectionModel()->selectedRows()) {
        const int record = DBG->recordOfGridRow(i.row());
        if (record < 0) continue;
        const qsizetype row = keys.indexOf(query().displayText(record, keyIndex));
        if (row < 0) continue;
        m_baseline.removeRow(int(row));
        keys.removeAt(row);
    }
    platform::DeleteSelected(DBG, &query(), def().keyField);
    send(); // with any edits made before it
    DBG->viewport()->update();
}

void JournalEditor::ChangeLogClick() {
    OpenChangeLog(def().table);
}

} // namespace lumvard::lists
