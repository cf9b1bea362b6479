// The record-file reader and the configuration table reader: arbitrary bytes must never crash, and
// whatever table reads must write back to the same rows.
#include "FuzzEntry.h"
#include "foundation/Errors.h"
#include "foundation/XFiles.h"
#include "foundation/XIniDec.h"

namespace lumvard::fuzz {

int recordFile(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TXFile xf;
    xf.setPayloadLimit(TXIni::ConfigPayloadLimit);
    try {
        xf.loadContainerBytes(bytes);
    } catch (const Error &) {
        if (!xf.Payload().isEmpty()) fail("payload kept after an error");
    }
    if (xf.HeaderLength() > bytes.size()) fail("header longer than the file");
    if (xf.Payload().size() > xf.PayloadLimit()) fail("payload past the limit");

    for (const QByteArray &stream : {bytes, xf.Payload()}) {
        TMemTable table;
        const int rows = table.load(stream);
        if (rows < 0) continue;
        QByteArray again;
        try {
            again = table.save();
        } catch (const Error &) {
            continue; // text that GBK decoding replaced may not encode back
        }
        TMemTable copy;
        if (copy.load(again) != rows) fail("table does not read back");
    }
    return 0;
}

} // namespace lumvard::fuzz

LUMVARD_FUZZ_ENTRY(lumvard::fuzz::recordFile)
