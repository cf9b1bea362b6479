// The table-file reader: any bytes either read as a table or raise lumvard::Error; a table that reads
// writes back, in both forms, to the same columns and rows.
#include "FuzzEntry.h"
#include "foundation/Errors.h"
#include "platform/TableFile.h"

namespace lumvard::fuzz {

namespace {
// Compares structure only: column names, types and widths, plus whether each cell is valid. Cell
// values themselves are not compared, so a value whose form changes on the way back still matches.
bool sameShape(const platform::TableFileData &a, const platform::TableFileData &b) {
    if (a.columns.size() != b.columns.size() || a.rows.size() != b.rows.size()) return false;
    for (qsizetype c = 0; c < a.columns.size(); ++c)
        if (a.columns[c].name != b.columns[c].name || a.columns[c].type != b.columns[c].type ||
            a.columns[c].width != b.columns[c].width)
            return false;
    for (size_t r = 0; r < a.rows.size(); ++r)
        for (qsizetype c = 0; c < a.columns.size(); ++c)
            if (a.rows[r][c].isValid() != b.rows[r][c].isValid()) return false;
    return true;
}
} // namespace

// Bytes that raise lumvard::Error are an accepted refusal and return at once; any other exception
// is left to propagate.
int tableFile(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    platform::TableFileData table;
    try {
        table = platform::TableFileFromBytes(bytes);
    } catch (const Error &) {
        return 0;
    }
    // Every row must hold one value per column; sameShape relies on this when it indexes
    // rows[r][c].
    for (const QVariantList &values : table.rows)
        if (values.size() != table.columns.size()) fail("row width differs from the columns");
    // The table is written as binary (false) and as XML (true), then read back. Since it came from
    // a successful read, failing to read its own output breaks the invariant.
    for (const bool xml : {false, true}) {
        platform::TableFileData again;
        try {
            again = platform::TableFileFromBytes(platform::TableFileBytes(table, xml));
        } catch (const Error &) {
            fail(xml ? "XML form does not read back" : "binary form does not read back");
        }
        if (!sameShape(table, again)) fail("table changed on the way back");
    }
    return 0;
}

} // namespace lumvard::fuzz

LUMVARD_FUZZ_ENTRY(lumvard::fuzz::tableFile)
