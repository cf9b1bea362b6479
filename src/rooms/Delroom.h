#pragma once
// "删除旧客房": lists the rooms and deletes the selected ones after one question, all or none. A room
// that something holds from today on (a guest in, a reservation, a booking, a repair closure) is not
// deleted: its check-in could never be checked out, its booking never checked in; the operator is told
// the room, the night and what holds it (data/calendar/RoomUse).
#include "platform/Query.h"

#include <QString>
#include <QWidget>

class QPushButton;

namespace lumvard::platform {
class DataGrid;
}

namespace lumvard::rooms {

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
