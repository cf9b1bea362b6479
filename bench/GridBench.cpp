// Grouping and footer sums of the shared grid on 100 000 rows, and sorting the grouped rows by a
// number column, each against a plain table model's reset on the same rows measured beside it (the
// plain reset runs before and after, and the faster of the two counts). Prints
// "grid_group_100k_ratio" and "grid_sort_100k_ratio" with their times.
#include "platform/Command.h"
#include "platform/Query.h"
#include "platform/gui/DataGrid.h"

#include "Bench.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace lumvard::platform;

namespace {

// The rows of a dataset as their texts, with nothing grouped, filtered or summed.
class PlainRows : public QAbstractTableModel {
public:
    PlainRows(Query *query, int columns)
        : m_query(query)
        , m_columns(columns) {}
    void reload() {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(size_t(m_query->recordCount()));
        for (int r = 0; r < m_query->recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m_columns; ++c)
                row << m_query->displayText(r, c);
            m_rows.push_back(std::move(row));
        }
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return m_rows[size_t(index.row())].value(index.column());
    }

private:
    Query *m_query;
    int m_columns;
    std::vector<QStringList> m_rows;
};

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
    // The yardstick: a plain table model over the same rows, reset in one step as a model is when its
    // rows are replaced, with a view attached (as the grid's lines are).
    PlainRows plain(&q, 5);
    QTableView view;
    view.setModel(&plain);
    QElapsedTimer timer;
    auto plainReset = [&] {
        timer.restart();
        plain.reload();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    double plainMs = plainReset();

    // Wall time, and the process's own CPU time (which other work on a shared machine does not inflate).
    timer.restart();
    std::clock_t cpu = std::clock();
    grid.setFooterSummaries({{QStringLiteral("F103_05"), SummaryKind::Sum, QStringLiteral("小计,0.00元")}});
    grid.groupBy({QStringLiteral("F103_02"), QStringLiteral("F103_04")});
    const double groupMs = double(timer.nsecsElapsed()) / 1e6;
    const double groupCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    plainMs = std::min(plainMs, plainReset());
    // A header click on the price column of the grouped rows (numbers compared as numbers).
    timer.restart();
    cpu = std::clock();
    grid.setInitialSort(QStringLiteral("F103_05"), Qt::DescendingOrder);
    const double sortMs = double(timer.nsecsElapsed()) / 1e6;
    const double sortCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    plainMs = std::min(plainMs, plainReset());
    std::clock_t plainCpu = std::clock();
    plain.reload();
    const double plainCpuMs = double(std::clock() - plainCpu) * 1000.0 / CLOCKS_PER_SEC;

    std::printf("grid_plain_reset_100k_ms %.1f\n", plainMs);
    std::printf("grid_group_100k_ms %.1f\n", groupMs);
    std::printf("grid_group_100k_ratio %.2f\n", plainMs > 0 ? groupMs / plainMs : 0.0);
    std::printf("grid_group_100k_cpu_ms %.1f\n", groupCpuMs);
    std::printf("grid_plain_reset_100k_cpu_ms %.1f\n", plainCpuMs);
    std::printf("grid_sort_100k_ms %.1f\n", sortMs);
    std::printf("grid_sort_100k_ratio %.2f\n", plainMs > 0 ? sortMs / plainMs : 0.0);
    std::printf("grid_sort_100k_cpu_ms %.1f\n", sortCpuMs);
    std::printf("grid_group_100k_footer %s\n",
                grid.footerText(QStringLiteral("F103_05")).toUtf8().constData());
    std::fflush(stdout);
    q.close();
}

} // namespace

void lumvard::bench::runGridBench() {
    gridBench();
}
