#pragma once
// "操作员管理": the operators (CZYK) in a grid, with each operator's menu rights in a check tree beside
// it. Adding, editing and importing switch the window to editing; "确认" writes the rights string
// from the tree to the row under the cursor and sends the batch, "取消" drops it. Rights take effect
// at the operator's next login.
//
// Passwords are never shown: the password column shows "******" (or "未设口令" for an operator who has
// none: no hash and no text, or an empty one), and an administrator sets a new password by typing it
// into an empty masked editor; its hash is stored. While editing, the ticks of each operator go to
// that operator's row at once, so they are kept when another row is chosen, until "确认" or "取消". The
// exported table file leaves passwords out and an import keeps the stored ones; an operator without a
// password is saved without rights until one is set. The logged-in operator cannot delete their own row,
// change its code nor take the right "操作员设置" from it (by the tree or an import), which would lock
// everybody out of this window: "确认" checks the whole batch before sending it.
#include "platform/Query.h"

#include <QWidget>

class QSplitter;
class QToolButton;

namespace lumvard::platform {
class DataGrid;
class GridToolbar;
} // namespace lumvard::platform

namespace lumvard::maintenance {

class RightsTree;

class TFczy : public QWidget {
    Q_OBJECT
public:
    explicit TFczy(QWidget *parent = nullptr);
    ~TFczy() override;

    platform::Query QP; // "Select * from CZYK order by F107_01"

    QToolButton *BAdd = nullptr;
    QToolButton *BEdit = nullptr;
    QToolButton *BOk = nullptr;
    QToolButton *BCan = nullptr;
    QToolButton *BDel = nullptr;
    QToolButton *Bgroup = nullptr;
    QToolButton *Bfilter = nullptr;
    QToolButton *Bfield = nullptr;
    QToolButton *BExcel = nullptr;
    QToolButton *BPrint = nullptr; // hidden: the operator list is not printed
    QToolButton *BImport = nullptr;
    QToolButton *BExport = nullptr;
    QToolButton *Bexit = nullptr;
    QSplitter *Splitter = nullptr;
    RightsTree *DBT = nullptr;
    platform::DataGrid *DBG = nullptr;
    platform::GridToolbar *Toolbar = nullptr;

    // The right an operator may not take from their own row.
    static QString maintenanceRight() { return QStringLiteral("操作员设置"); }

    // Handlers (exceptions reach the caller; the signal connections run them guarded).
    void QPAfterScroll();
    bool DBTStateChanging() const;
    void DBTRightsEdited();
    void BAddClick();
    void BEditClick();
    void BOKClick();
    void BCanClick();
    void BDelClick();
    void BImportClick();

private:
    void setEditing(bool on);
    bool m_editing = false;
    bool m_writingRights = false;
    // Whether the batch, with the tree's rights on the row under the cursor, still holds the
    // logged-in operator's row under its code and with the right "操作员设置".
    bool keepsOwnRow(const QString &treeRights) const;
    bool ownRowSelected() const; // among the rows selected in the grid
    // Clears the rights of every row with no password in the batch; "code|name" of each.
    QStringList dropRightsOfOperatorsWithoutPassword();
};

} // namespace lumvard::maintenance
