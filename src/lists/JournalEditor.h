#pragma once
// A journal editor: the list window shape plus in-place editing of the rows found, confirmed ("确认")
// or dropped ("取消") as one batch, and deletion of the selected rows. Whatever is sent is recorded in
// the change log in the same transaction (ChangeLog.h); a change the database refuses is shown and the
// edits stay unsent until corrected or dropped. No other table follows an edit.
#include "data/journals/ChangeLog.h"
#include "lists/QueryWindow.h"

namespace lumvard::lists {

class JournalEditor : public QueryWindow {
    Q_OBJECT
public:
    explicit JournalEditor(const QueryWindowDef &def, QWidget *parent = nullptr);

    bool isEditing() const { return m_editing; }

    // Handlers.
    void BEditClick();
    void BOkClick();
    void BCanClick();
    void DeleteClick();    // the "删除" button
    void ChangeLogClick(); // the "修改记录" button: the change log of this journal

protected:
    void runAction(ListAction action) override;
    void queried() override { m_baseline.take(query()); }

private:
    void setEditing(bool on);
    void send();
    bool m_editing = false;
    JournalBaseline m_baseline; // the rows as stored, to record what a send changes
};

} // namespace lumvard::lists
