#include "reports/AxisScale.h"

#include <QValueAxis>
#include <cmath>

namespace lumvard::reports {

AxisScale NiceScale(double highest, bool whole) {
    constexpr int MostSteps = 5;
    if (!(highest > 0) || !std::isfinite(highest)) highest = 0;
    const double rough = highest > 0 ? highest / MostSteps : (whole ? 1 : 0.2);
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    AxisScale s;
    s.step = 0;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double step = factor * power;
        if (whole && step < 10 && factor == 2.5) continue; // 2.5 is no count
        if (step >= rough * (1 - 1e-9)) {
            s.step = step;
            break;
        }
    }
    if (whole && s.step < 1) s.step = 1;
    // One step above the highest value whenever it falls on a grid line: the bar's label needs room.
    const int steps = int(std::floor(highest / s.step + 1e-9)) + 1;
    s.top = steps * s.step;
    s.tickCount = steps + 1;
    s.decimals = 0;
    for (double v = s.step; s.decimals < 6 && std::fabs(v - std::round(v)) > 1e-9; v *= 10)
        ++s.decimals;
    return s;
}

void ApplyScale(QValueAxis *axis, const AxisScale &scale) {
    axis->setRange(0, scale.top);
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setTickCount(scale.tickCount);
    axis->setMinorTickCount(0);
    // Labels at least three characters wide: the chart sizes the axis by its labels but keeps the width
    // of "..." beside the title, so with one-digit labels the title itself became "...". The labels are
    // rich text, so the padding is non-breaking spaces (plain ones would collapse).
    const qsizetype widest = QString::number(scale.top, 'f', scale.decimals).size();
    QString pad;
    for (qsizetype i = widest; i < 3; ++i)
        pad += QStringLiteral("&nbsp;");
    axis->setLabelFormat(pad + QStringLiteral("%.%1f").arg(scale.decimals));
}

} // namespace lumvard::reports
