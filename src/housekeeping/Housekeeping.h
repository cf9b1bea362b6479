#pragma once
// "客房清洁": the housekeepers' board. Every room by floor with what it is today (空 / 住 / 今离 / 今到),
// its guest and its clean state; the housekeeper selects rooms (a floor selects its rooms) and marks
// them with a clean state, each from the state the board shows, and prints the day's cleaning list by
// floor. The rules are in data/housekeeping.
#include "data/housekeeping/HousekeepingBoard.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;
class QTreeWidget;

namespace lumvard::housekeeping {

// The board's own right: a menu item, and checked again where a mark is written.
inline const QString kHousekeepingRight = QStringLiteral("客房清洁");

class TFHousekeeping : public QWidget {
    Q_OBJECT
public:
    explicit TFHousekeeping(QWidget *parent = nullptr);

    QToolButton *BRefresh = nullptr; // "刷新"
    QComboBox *CBClean = nullptr;    // the clean state to mark with
    QToolButton *BMark = nullptr;    // "标记"
    QToolButton *BPrint = nullptr;   // "清洁单"
    QToolButton *Bexit = nullptr;    // "退出"
    QTreeWidget *RoomTree = nullptr; // floors, their rooms under them
    QLabel *LCount = nullptr;        // how many rooms the cleaning list holds

    // The tree's columns.
    enum Column { ColRoom, ColCategory, ColOccupancy, ColGuest, ColClean, ColumnCount };

    void BRefreshClick();
    void BMarkClick();
    void BPrintClick();

    // The rooms as last read, in the board's order.
    const QList<BoardRoom> &board() const { return m_board; }
    // Selects the rooms by number (tests; the operator clicks).
    void selectRooms(const QStringList &rooms);

private:
    // The rooms the selection covers (a floor's rooms when the floor is selected), in board order.
    QList<BoardRoom> selectedRooms() const;

    QList<BoardRoom> m_board;
};

} // namespace lumvard::housekeeping
