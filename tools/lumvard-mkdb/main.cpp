// lumvard-mkdb PATH.mdb — creates the local database file with the seven tables of the system and
// their indexes. An existing file is never touched.
#include "data/LocalDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace lumvard;

namespace {

int fail(const QString &message) {
    QTextStream(stderr) << "lumvard-mkdb: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        QTextStream(stderr) << "usage: lumvard-mkdb PATH.mdb" << Qt::endl;
        return 2;
    }
    const QString path = args[0];
    const QString error = CreateLocalDatabase(path);
    if (!error.isEmpty()) return fail(error);
    QTextStream(stdout) << "created " << path << Qt::endl;
    return 0;
}
