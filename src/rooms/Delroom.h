#pragma once
// "删除旧客房": lists the rooms and deletes the selected ones after one question. A room that a guest
// still occupies (an open check-in) or that is reserved (an open reservation) is not deleted: its
// check-in could never be checked out, nor its reservation taken up.
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace lumvard::platform {
class DataGrid;
}

namespace lumvard::rooms {

// Why a room may not be removed or renumbered: the message naming the room and what holds it, or
// an empty text when nothing does. `action` completes the message ("删除", "修改房间号").
QString RoomInUseReason(platform::Connection &connection, const QString &room, const QString &action);

class TFdelroom : public QWidget {
    Q_OBJECT
public:
    explicit TFdelroom(QWidget *parent = nullptr);
    ~TFdelroom() override;

    platform::Query Q103; // "Select * from FJK"
    platform::DataGrid *DBG = nullptr;
    QPushButton *LCDel = nullptr;
    QPushButton *FJExit = nullptr;

    void LCDelClick();
    void FJExitClick();
};

} // namespace lumvard::rooms
