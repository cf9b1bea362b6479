#pragma once
// "客房收入月趋势分析": the room income of each settlement month of one year as a red line, in month
// order. The year is today's, or the one in the year edit when "选择年份:" is ticked and the edit is
// not blank; the spin buttons step it between 2006 and 3000, while a typed year is taken as it is.
#include "reports/FxWindow.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace lumvard::reports {

class TFMonthfx : public FxWindow {
    Q_OBJECT
public:
    explicit TFMonthfx(QWidget *parent = nullptr);

    QCheckBox *YFCheck = nullptr; // "选择年份:"
    QLineEdit *NFEdit = nullptr;
    QSpinBox *NFSpin = nullptr; // only its buttons show: they step the year in NFEdit

    void YFCheckClick();
    // The year the chart is drawn for.
    QString ChosenYear() const;

protected:
    void Draw() override;
    void FirstShow() override;
};

} // namespace lumvard::reports
