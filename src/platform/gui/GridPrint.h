#pragma once
// A grid laid out as a banded report that reads on paper: the visible columns in their on-screen
// order, each as wide as its widest text (title, cells, footer sum); landscape when they do not fit
// across a portrait page; when they do not fit across that either, the widest columns share what is
// left and their texts wrap inside them. Every page carries the title lines, the column titles and
// "第N页 共M页"; one line per row the grid shows (group rows included), the footer sums each in its
// own column at the end.
#include "platform/gui/BandedReport.h"

#include <memory>

namespace lumvard::platform {

class DataGrid;

// `titleLines` are printed centred, one per line, above the column titles; the report's title is
// the lines joined by CR LF (with a closing CR LF).
std::unique_ptr<BandedReport> GridReport(DataGrid *grid, const QStringList &titleLines);

} // namespace lumvard::platform
