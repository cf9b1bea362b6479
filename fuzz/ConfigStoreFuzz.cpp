// The configuration store as start-up uses it: a file of any content is loaded through TXIni; it
// never raises, and a file it refuses answers every lookup with the empty text.
#include "FuzzEntry.h"
#include "foundation/XIniDec.h"

#include <QFile>
#include <QTemporaryDir>

namespace lumvard::fuzz {

int configStore(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quarn.XIX"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("cannot write the input file");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TXIni ini;
    ini.setFileName(path); // never raises
    static const char *const keys[] = {"XDBName", "DBType", "DanWeiMingCheng", "SuperOperPassword",
                                       "xdbname"};
    for (const char *key : keys) {
        const QString value = ini.ReadValue(QString::fromLatin1(key));
        if (ini.LoadResult() < 0 && !value.isEmpty()) fail("a refused file answered a lookup");
    }
    if (ini.LoadResult() >= 0) {
        if (!ini.MD().isOpen()) fail("loaded table not open");
        if (ini.MD().rowCount() != ini.LoadResult()) fail("row count differs from the load result");
    }
    return 0;
}

} // namespace lumvard::fuzz

LUMVARD_FUZZ_ENTRY(lumvard::fuzz::configStore)
