#pragma once
// "客房状态图": the number of rooms in each status word as five bars, each in its colour with its
// count above it and its word in the legend. The counts are read on the first "查询" only; the window
// is closed and opened again to read new counts.
#include "data/ledger/CashReports.h"
#include "reports/FxWindow.h"

#include <optional>

namespace lumvard::reports {

class TFroomfx : public FxWindow {
    Q_OBJECT
public:
    explicit TFroomfx(QWidget *parent = nullptr);

protected:
    void Draw() override;

private:
    std::optional<RoomStatusCounts> m_counts; // set once the counts have been read
    bool m_read = false;
};

} // namespace lumvard::reports
