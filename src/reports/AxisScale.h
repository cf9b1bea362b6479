#pragma once
// The value axis of a chart in round steps: 0, 2, 4, 6, 8 for room counts, 0, 25000, 50000, ... for
// money, so that every grid line carries the value it stands at and a bar can be read against them.
#include <QString>

class QValueAxis;

namespace lumvard::reports {

struct AxisScale {
    double top = 1;    // the axis runs from 0 to here
    double step = 1;   // between two grid lines: 1, 2, 2.5 or 5 times a power of ten
    int tickCount = 2; // grid lines, both ends included
    int decimals = 0;  // what a label needs to show its step exactly
};

// The scale for values from 0 to `highest`, with at most five steps and room above the highest
// value for the label on a bar's end. `whole`: only whole steps (counts).
AxisScale NiceScale(double highest, bool whole);

// Sets the range, the grid lines and the label format of `axis` from the scale.
void ApplyScale(QValueAxis *axis, const AxisScale &scale);

} // namespace lumvard::reports
