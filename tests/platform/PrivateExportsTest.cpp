// Exports hold guests' rows: a spreadsheet and a table file (either form) are the owner's and the
// group's only whatever the umask, also when they replace a file that everybody could read; a file
// kept tighter than that stays so.
#include "platform/TableFile.h"
#include "platform/XlsWriter.h"
#include "support/ScopedUmask.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lumvard;
using namespace lumvard::platform;

namespace {

mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0777;
}

TEST(PrivateExports, AreTheOwnersAndTheGroupsOnlyWhateverTheUmask) {
    TableFileData table;
    table.columns = {{QStringLiteral("F104_07"), ColumnType::Text, 18}};
    table.rows = {{QStringLiteral("110101199001011234")}};
    XlsSheet sheet{QStringLiteral("客人"),
                   {{QStringLiteral("证件号码"), 20, -1}},
                   {{QStringLiteral("110101199001011234")}}};
    const QList<std::pair<const char *, std::function<void(const QString &)>>> writers = {
        {"spreadsheet.xls", [&](const QString &p) { WriteXlsWorkbook(p, {sheet}); }},
        {"table.XA1", [&](const QString &p) { WriteTableFile(p, table); }},
        {"table.xml", [&](const QString &p) { WriteTableFile(p, table); }},
    };
    QTemporaryDir dir;
    test::ScopedUmask open(0);
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        for (const auto &[before, after] :
             {std::pair{mode_t(0), mode_t(0640)}, std::pair{mode_t(0666), mode_t(0640)},
              std::pair{mode_t(0600), mode_t(0600)}}) {
            QFile::remove(path);
            if (before != 0) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.close();
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), before), 0);
            }
            write(path);
            EXPECT_EQ(modeOf(path), after) << std::oct << before;
        }
    }
}

} // namespace
