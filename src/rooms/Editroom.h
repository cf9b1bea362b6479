#pragma once
// "编辑客房": edits a room's number, category, floor, status and price in the cached row of Q103, and
// imports or exports the room table ("房间信息表", merged by room number); "保存" writes every cached
// change at once. A room with an open check-in or reservation keeps its number.
#include "platform/Query.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace lumvard::platform {
class DataGrid;
class EntryKeys;
class GridToolbar;
} // namespace lumvard::platform

namespace lumvard::rooms {

class TFeditroom : public QWidget {
    Q_OBJECT
public:
    explicit TFeditroom(QWidget *parent = nullptr);
    ~TFeditroom() override;

    platform::Query Q103; // "Select * from FJK"
    platform::Query Q101; // "Select * from LCK"
    platform::Query Q102; // "Select * from LBK"

    platform::DataGrid *DBG = nullptr;
    QLineEdit *DB10301 = nullptr;
    QComboBox *DB10302 = nullptr;
    QComboBox *DB10303 = nullptr;
    QComboBox *DB10304 = nullptr;
    QLineEdit *DB10305 = nullptr;
    platform::GridToolbar *Toolbar = nullptr;
    QToolButton *TeThemeButton1 = nullptr; // "修改"
    QToolButton *BOk = nullptr;            // "保存"
    QToolButton *BCan = nullptr;
    QToolButton *BImport = nullptr;
    QToolButton *BExport = nullptr;
    QToolButton *FJExit = nullptr;

    void FormShow();
    void TeThemeButton1Click();
    void BOkClick();
    void BCanClick();
    // The checks of leaving a field; false (the message shown, the focus back) when refused.
    bool DB10301Exit();
    bool DB10302Exit();
    bool DB10303Exit();
    bool DB10304Exit();
    bool DB10305Exit();

private:
    void setEditing(bool on);
    bool checkEntry(); // every field's check, as at the write
    bool refuse(QWidget *field, const QString &message);
    QWidget *m_refusing = nullptr; // a field refused on leaving, until its focus is back
    bool m_atWrite = false;
    platform::EntryKeys *m_keys = nullptr;
};

} // namespace lumvard::rooms
