// The GBK width checks that decide whether a text fits a column: for any text, the width agrees with
// the encoded bytes, encodability agrees with the width, and decoding GBK never crashes.
#include "FuzzEntry.h"
#include "foundation/TextFormats.h"

namespace lumvard::fuzz {

int textWidth(const uint8_t *data, size_t size) {
    // The input read both as UTF-16 text (any code units, lone surrogates included) and as GBK bytes.
    const QString utf16(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QString decoded = fromGbk(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &text : {utf16, decoded}) {
        bool encodable = true;
        const QByteArray gbk = toGbk(text, &encodable);
        const qsizetype width = gbkLength(text);
        if (encodable != gbkEncodable(text)) fail("encodable and gbkEncodable disagree");
        if (encodable ? width != gbk.size() : width != -1) fail("width differs from the encoded bytes");
        if (encodable && width < text.size()) fail("fewer bytes than characters");
    }
    return 0;
}

} // namespace lumvard::fuzz

LUMVARD_FUZZ_ENTRY(lumvard::fuzz::textWidth)
