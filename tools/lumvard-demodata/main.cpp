// lumvard-demodata PATH.mdb [--seed N] [--now yyyy-MM-ddThh:mm:ss] — fills the journals of a local
// database that holds rooms (and, optionally, operators) with a year of reservations, check-ins and
// settlements ending now, and sets the rooms' status words to match. Journals that already hold rows
// are left alone.
#include "DemoHistory.h"

#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

using namespace lumvard;

namespace {

int fail(const QString &message) {
    QTextStream(stderr) << "lumvard-demodata: " << message << Qt::endl;
    return 1;
}

int usage() {
    QTextStream(stderr) << "usage: lumvard-demodata PATH.mdb [--seed N] [--now yyyy-MM-ddThh:mm:ss]"
                        << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    demo::HistoryOptions options;
    options.now = Now();
    // Drops the milliseconds from the clock, so a default run starts from a time that --now can
    // also express in its seconds-only format, and so can be reproduced.
    options.now.setTime(
        QTime(options.now.time().hour(), options.now.time().minute(), options.now.time().second()));
    QString path;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // An option is taken only when a value follows it. A trailing "--seed" falls through to
        // the later branches and, since it starts with '-', ends in usage with exit code 2.
        if (a == QLatin1String("--seed") && !args.isEmpty()) {
            bool ok = false;
            // A value that is not an unsigned number, such as "abc" or "-1", leaves ok false.
            options.seed = args.takeFirst().toUInt(&ok);
            if (!ok) return usage();
        } else if (a == QLatin1String("--now") && !args.isEmpty()) {
            options.now = QDateTime::fromString(args.takeFirst(), Qt::ISODate);
            if (!options.now.isValid()) return usage();
        } else if (path.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.isEmpty()) return usage();
    if (!QFileInfo::exists(path)) return fail(QStringLiteral("%1 does not exist").arg(path));

    platform::ConnectionSettings settings;
    settings.engine = platform::Engine::SQLite;
    settings.filePath = path;
    platform::Connection db;
    if (!db.open(settings)) return fail(db.lastError());
    try {
        // WriteDemoHistory needs empty journals, so the tables are counted first. The first table
        // with a row ends the program with exit code 0 and writes nothing, so running it again
        // does no harm.
        for (const char *table : {"KRYDK", "RZK", "KRXFK", "YDDK", "FJRQK", "SKLSK", "JBJLK"}) {
            QSqlQuery q = db.run(QStringLiteral("select count(*) from ") + QLatin1String(table));
            // A query that returns no row counts as empty.
            if (q.next() && q.value(0).toInt() > 0) {
                QTextStream(stdout) << path << " already holds history; left unchanged" << Qt::endl;
                return 0;
            }
        }
        const demo::HistoryCounts n = demo::WriteDemoHistory(db, options);
        QTextStream(stdout) << "wrote " << n.reservations << " reservations, " << n.checkIns
                            << " check-ins and " << n.settlements << " settlements into " << path << Qt::endl;
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
