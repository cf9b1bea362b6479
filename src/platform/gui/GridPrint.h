#pragma once
// A grid laid out as a banded report: the title lines, the visible columns in their on-screen order
// and widths (narrowed together when they are wider than the page), one line per row the grid shows
// (group rows included), the footer summaries and numbered pages.
#include "platform/gui/BandedReport.h"

#include <memory>

namespace lumvard::platform {

class DataGrid;

// `titleLines` are printed centred, one per line, above the column titles; the report's title is
// the lines joined by CR LF (with a closing CR LF).
std::unique_ptr<BandedReport> GridReport(DataGrid *grid, const QStringList &titleLines);

} // namespace lumvard::platform
