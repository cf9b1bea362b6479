#pragma once
// "客房收入日趋势分析": the room income of each settlement day of one month as a red line, in date
// order. The month is today's, or that of the picker when "选择月份:" is ticked.
#include "reports/FxWindow.h"

class QCheckBox;
class QDateEdit;

namespace lumvard::reports {

class TFDayFx : public FxWindow {
    Q_OBJECT
public:
    explicit TFDayFx(QWidget *parent = nullptr);

    QCheckBox *YFCheck = nullptr; // "选择月份:"
    QDateEdit *DTP = nullptr;

    void YFCheckClick();

protected:
    void Draw() override;
    void FirstShow() override;
};

} // namespace lumvard::reports
