// lumvard-bench: every benchmark of the project in one run (`make bench`). Widgets are needed by
// the grid figures, so the program is a widget application, off screen unless told otherwise.
#include "Bench.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Part {
        const char *name;
        void (*run)();
    } const parts[] = {
        {"data", lumvard::bench::runDataBench},        {"query", lumvard::bench::runQueryBench},
        {"report", lumvard::bench::runReportBench},    {"grid", lumvard::bench::runGridBench},
        {"xls", lumvard::bench::runXlsBench},          {"calendar", lumvard::bench::runCalendarBench},
        {"bookings", lumvard::bench::runBookingBench}, {"registration", lumvard::bench::runRegistrationBench},
        {"audit", lumvard::bench::runAuditBench},
    };
    const QStringList only = qEnvironmentVariable("LUMVARD_BENCH_ONLY").split(u',', Qt::SkipEmptyParts);
    for (const Part &part : parts) {
        if (!only.isEmpty() && !only.contains(QLatin1String(part.name))) continue;
        part.run();
        std::fflush(stdout);
    }
    return 0;
}
