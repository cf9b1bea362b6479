#include "lists/JournalEditor.h"

#include "data/AppContext.h"
#include "data/ChangeLog.h"
#include "foundation/Clock.h"
#include "foundation/XDias.h"
#include "lists/ChangeLogViewer.h"
#include "lists/GridAdapter.h"

#include <QToolButton>

namespace lumvard::lists {

JournalEditor::JournalEditor(const QueryWindowSpec &spec, QWidget *parent)
    : QueryWindow(spec, parent) {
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
    for (const ToolButtonSpec &b : spec().toolbar)
        if (b.action == ListAction::Ok || b.action == ListAction::Cancel) button(b.name)->setEnabled(on);
    DBG->setEditable(on && DBG->gridRowCount() > 0);
}

void JournalEditor::BEditClick() {
    // Before any "查询" the dataset is closed and editing it raises its error; nothing changes.
    if (!query().isActive() || !query().isEmpty()) query().edit();
    setEditing(true);
}

void JournalEditor::send() {
    SendJournalBatch(query(), m_baseline, spec().table, spec().keyField, AppContext().OperatorCode, Now());
}

void JournalEditor::BOkClick() {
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
    if (DBG->gridRowCount() == 0) return;
    if (!AskConfirm(QStringLiteral("删除所选数据吗?"))) return;
    deleteSelectedRows(*DBG, query(), spec().keyField, m_baseline);
    send(); // with any edits made before it
    DBG->viewport()->update();
}

void JournalEditor::ChangeLogClick() {
    OpenChangeLog(spec().table);
}

} // namespace lumvard::lists
