// Spreadsheet export throughput: 100 000 rows of a typical list (codes, Chinese text, money, dates)
// written as a BIFF8 workbook.
#include "Bench.h"

#include "platform/XlsWriter.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace lumvard::platform;

// The sheet is built once, before any timing, so the three runs below measure only
// WriteXlsWorkbook. The text columns carry a third value of -1, the money columns 2 and the head
// count 0.
void xlsBench() {
    constexpr int kRows = 100000;
    XlsSheet sheet{QStringLiteral("客房入住信息表"),
                   {{QStringLiteral("登记号"), 10, -1},
                    {QStringLiteral("房号"), 6, -1},
                    {QStringLiteral("姓名"), 8, -1},
                    {QStringLiteral("房价"), 10, 2},
                    {QStringLiteral("定金"), 10, 2},
                    {QStringLiteral("人数"), 6, 0},
                    {QStringLiteral("入住时间"), 18, -1},
                    {QStringLiteral("备注"), 20, -1}},
                   {}};
    // Reserving the 100 000 rows avoids reallocating the row list while it fills.
    sheet.rows.reserve(kRows);
    const QDateTime start(QDate(2024, 1, 1), QTime(12, 0));
    // Room numbers run 101 to 400 (i % 300) and guest names repeat every 5000 rows. Check-in times
    // step by 977 s, so row 99 999 lands about 97.7 M s, roughly three years, after the start.
    // Only every fourth row (i % 4 == 0) has a note; the others hold a null QVariant.
    for (int i = 0; i < kRows; ++i)
        sheet.rows.push_back({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                              QStringLiteral("%1").arg(101 + i % 300), QStringLiteral("客人%1").arg(i % 5000),
                              168.0 + i % 7, (i % 10) * 100.5, 1 + i % 3, start.addSecs(qint64(i) * 977),
                              i % 4 ? QVariant() : QVariant(QStringLiteral("朝南, 有阳台"))});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xls"));
    // Wall time and the process's CPU time: on a busy machine the second tells the writer's own cost.
    double best = 1e300, bestCpu = 1e300;
    // Each run overwrites the same file. Wall and CPU minima are kept separately, so the two best
    // figures may come from different runs.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const std::clock_t cpu = std::clock();
        try {
            WriteXlsWorkbook(path, {sheet});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "xls: %s\n", e.what());
            // A throwing writer ends the bench without printing any figure.
            return;
        }
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        bestCpu = std::min(bestCpu, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
    }
    std::printf("xls_write_100k_ms %.3f\n", best);
    std::printf("xls_write_100k_cpu_ms %.3f\n", bestCpu);
    // The size is that of the last run's file, read while the temporary directory still exists,
    // since it is removed when dir goes out of scope.
    std::printf("xls_write_100k_bytes %.0f\n", double(QFileInfo(path).size()));
    std::fflush(stdout);
}

} // namespace

void lumvard::bench::runXlsBench() {
    xlsBench();
}
