// Grouping and footer sums of the shared grid on 100 000 rows, against a plain table model's reset
// on the same rows. Prints "grid_group_100k_ms" and "grid_group_100k_ratio".
#include "platform/Command.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"

#include "Bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace lumvard::platform;

namespace {

void gridBench() {
    QTemporaryDir dir;
    ConnectionSettings settings;
    settings.engine = Engine::SQLite;
    settings.filePath = dir.filePath(QStringLiteral("grid.db"));
    QFile(settings.filePath).open(QIODevice::WriteOnly); // a connection opens an existing file only
    Connection db;
    if (!db.open(settings)) return;
    Command::run(db,
                 QStringLiteral(
                     "CREATE TABLE FJK (F103_01 varchar(8) NOT NULL, F103_02 varchar(8) NOT NULL, F103_03 "
                     "varchar(8) NOT NULL, F103_04 varchar(8) NOT NULL, F103_05 float NOT NULL, PRIMARY KEY "
                     "(F103_01))"));
    const char *cats[] = {"标准间", "豪华间", "单人间", "套房"};
    const char *states[] = {"空房间", "入住房", "预定房", "打扫中", "修理中"};
    {
        Transaction t(db);
        Query insert(&db);
        insert.setSql(QStringLiteral("INSERT INTO FJK VALUES (:a, :b, :c, :d, :e)"));
        for (int i = 0; i < 100000; ++i) {
            insert.bindValue(QStringLiteral("a"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            insert.bindValue(QStringLiteral("b"), QString::fromUtf8(cats[i % 4]));
            insert.bindValue(QStringLiteral("c"), QStringLiteral("%1楼").arg(i % 30));
            insert.bindValue(QStringLiteral("d"), QString::fromUtf8(states[i % 5]));
            insert.bindValue(QStringLiteral("e"), 19.99 + i % 7);
            insert.execute();
        }
        t.commit();
    }
    Query q(&db);
    q.setSql(QStringLiteral("Select * from FJK"));
    q.open();

    DataGrid grid;
    grid.setQuery(&q);
    grid.setColumns({{QStringLiteral("F103_01"), QStringLiteral("房间号"), 60},
                     {QStringLiteral("F103_02"), QStringLiteral("类别"), 60},
                     {QStringLiteral("F103_03"), QStringLiteral("楼层"), 60},
                     {QStringLiteral("F103_04"), QStringLiteral("状态"), 60},
                     {QStringLiteral("F103_05"), QStringLiteral("单价"), 60}});
    grid.setGroupSummaries({{QStringLiteral("F103_01"), SummaryKind::Count, QStringLiteral("共0个房间")},
                            {QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    QElapsedTimer timer;
    timer.start();
    grid.setFooterSummaries({{QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    grid.groupBy({QStringLiteral("F103_02"), QStringLiteral("F103_04")});
    const double groupMs = double(timer.nsecsElapsed()) / 1e6;

    // A plain model reset with the same rows, as a yardstick.
    QStandardItemModel plain(0, 5);
    QList<QList<QStandardItem *>> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QList<QStandardItem *> row;
        for (int c = 0; c < 5; ++c)
            row << new QStandardItem(q.displayText(r, c));
        rows << row;
    }
    QTableView view;
    view.setModel(&plain);
    timer.restart();
    for (auto &row : rows)
        plain.appendRow(row);
    const double plainMs = double(timer.nsecsElapsed()) / 1e6;

    std::printf("grid_group_100k_ms %.1f\n", groupMs);
    std::printf("grid_group_100k_ratio %.2f\n", plainMs > 0 ? groupMs / plainMs : 0.0);
    std::printf("grid_group_100k_footer %s\n",
                grid.footerText(QStringLiteral("F103_05")).toUtf8().constData());
    std::fflush(stdout);
    q.close();
}

} // namespace

void lumvard::bench::runGridBench() {
    gridBench();
}
