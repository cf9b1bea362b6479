/*
 * Builds in memory a Compound File Binary container with 512-byte sectors, holding a root storage
 * and one stream. The stream's bytes fill the first sectors, then come one directory sector, the
 * FAT sectors and any DIFAT sectors. The header lists the first 109 FAT sectors and the DIFAT
 * chain lists the rest. The FAT and DIFAT counts are found by iterating until they describe
 * themselves. Streams under 4096 bytes are zero-padded, so no mini stream or mini FAT is written.
 */
#include "platform/CompoundFile.h"

#include "foundation/Errors.h"

#include <cstring>
#include <vector>

namespace lumvard::platform {
namespace {

constexpr int kSector = 512;
// Marker values that FAT entries hold in place of a next-sector number; kNoStream has the same
// value as kFree but marks an absent sibling or child in a directory entry.
constexpr quint32 kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                  kDifatSector = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;             // FAT sector numbers the header holds
constexpr int kPerSector = kSector / 4;       // sector numbers a FAT sector holds
constexpr int kPerDifat = kPerSector - 1;     // a DIFAT sector ends with the next one's number
constexpr qsizetype kMiniStreamCutoff = 4096; // shorter streams would live in the mini stream

// Little-endian writers: put32 writes the low 16 bits first, each half low byte first.
void put16(char *p, quint16 v) {
    p[0] = char(v);
    p[1] = char(v >> 8);
}
void put32(char *p, quint32 v) {
    put16(p, quint16(v));
    put16(p + 2, quint16(v >> 16));
}

// One 128-byte directory entry.
void entry(char *p, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
    // Entry layout: UTF-16 name at 0 (31 characters at most, so the zeroed byte pair after it ends
    // the name), name length in bytes counting that terminator at 64, type at 66, colour at 67,
    // left and right siblings at 68 and 72, child at 76, start sector at 116 and size at 120.
    std::memset(p, 0, 128);
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(p + 2 * i, name[i].unicode());
    put16(p + 64, quint16((name.size() + 1) * 2));
    p[66] = char(type);
    p[67] = 1; // black
    put32(p + 68, kNoStream);
    put32(p + 72, kNoStream);
    put32(p + 76, child);
    put32(p + 116, start);
    put32(p + 120, size);
}

// Rounds up: ceilDiv(4096, 512) is 8 and ceilDiv(4097, 512) is 9; a is never negative here.
qsizetype ceilDiv(qsizetype a, qsizetype b) {
    return (a + b - 1) / b;
}

} // namespace

QByteArray CompoundFileWithStream(const QString &streamName, QByteArray stream) {
    if (streamName.isEmpty() || streamName.size() > 31) throw Error(QStringLiteral("无效的流名称"));
    // A 100-byte stream becomes 4096 bytes, i.e. 8 sectors, so the stream always lives in regular
    // sectors.
    if (stream.size() < kMiniStreamCutoff) stream.append(kMiniStreamCutoff - stream.size(), '\0');
    const qsizetype size = stream.size();
    const qsizetype dataSectors = ceilDiv(size, kSector);

    // Layout: stream sectors, one directory sector, FAT sectors, DIFAT sectors. The FAT must also
    // describe its own sectors and the DIFAT's, so grow both until they fit.
    qsizetype fat = 1, difat = 0;
    // For 4096 bytes: dataSectors 8, fat 1, total 10, needFat ceilDiv(10, 128) = 1, needDifat 0,
    // and the loop stops at once; counts only grow, so the loop settles.
    for (;;) {
        const qsizetype total = dataSectors + 1 + fat + difat;
        const qsizetype needFat = ceilDiv(total, kPerSector);
        const qsizetype needDifat = needFat > kHeaderDifat ? ceilDiv(needFat - kHeaderDifat, kPerDifat) : 0;
        if (needFat == fat && needDifat == difat) break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 dirSector = quint32(dataSectors);
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + quint32(fat);
    const qsizetype totalSectors = dataSectors + 1 + fat + difat;
    // Every sector number must stay below the first marker value so no FAT entry can be mistaken
    // for one.
    if (size > qsizetype(0xFFFFFFFF) || totalSectors >= qsizetype(kDifatSector))
        throw Error(QStringLiteral("数据太大, 无法写成复合文档"));

    // One 512-byte header block followed by totalSectors sectors; sector n starts at byte 512 * (n
    // + 1).
    QByteArray out(kSector * (1 + totalSectors), '\0');
    char *h = out.data();
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    put16(h + 24, 0x003E); // minor version
    put16(h + 26, 0x0003); // version 3: 512-byte sectors
    put16(h + 28, 0xFFFE); // little-endian
    put16(h + 30, 9);      // sector size 2^9
    put16(h + 32, 6);      // mini sector size 2^6
    put32(h + 44, quint32(fat));
    put32(h + 48, dirSector);
    put32(h + 56, quint32(kMiniStreamCutoff));
    put32(h + 60, kEndOfChain); // no mini FAT
    put32(h + 64, 0);
    put32(h + 68, difat ? firstDifat : kEndOfChain);
    put32(h + 72, quint32(difat));
    // The header's 109 DIFAT slots name the FAT sectors in order; unused slots are kFree.
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(h + 76 + 4 * i, i < fat ? firstFat + quint32(i) : kFree);

    auto sector = [&](qsizetype n) { return out.data() + kSector * (1 + n); };
    std::memcpy(sector(0), stream.constData(), size_t(size));

    char *dir = sector(dirSector);
    // Root entry (type 5) whose child is entry 1, the stream; its start is kEndOfChain because
    // there is no mini stream.
    entry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    // Stream entry (type 2) starting at sector 0; after padding its size is never zero.
    entry(dir + 128, streamName, 2, kNoStream, size ? 0 : kEndOfChain, quint32(size));
    // Entries 2 and 3 fill the directory sector as unused entries: type 0, no name length and
    // colour 0.
    for (int i = 2; i < 4; ++i) {
        entry(dir + 128 * i, QString(), 0, kNoStream, 0, 0);
        put16(dir + 128 * i + 64, 0);
        dir[128 * i + 67] = 0;
    }

    // Each data sector links to the next and the last ends the chain; the directory is a
    // one-sector chain.
    std::vector<quint32> table(size_t(fat * kPerSector), kFree);
    for (qsizetype i = 0; i < dataSectors; ++i)
        table[size_t(i)] = i + 1 < dataSectors ? quint32(i + 1) : kEndOfChain;
    table[dirSector] = kEndOfChain;
    for (qsizetype i = 0; i < fat; ++i)
        table[size_t(firstFat + i)] = kFatSector;
    for (qsizetype i = 0; i < difat; ++i)
        table[size_t(firstDifat + i)] = kDifatSector;
    // The table is written across the FAT sectors in order: FAT sector i holds entries i*128
    // through i*128+127.
    for (qsizetype i = 0; i < fat; ++i)
        for (int k = 0; k < kPerSector; ++k)
            put32(sector(firstFat + i) + 4 * k, table[size_t(i * kPerSector + k)]);

    // Each DIFAT sector holds 127 FAT sector numbers, continuing after the header's 109, and its
    // last slot links to the next DIFAT sector or ends the chain.
    for (qsizetype d = 0; d < difat; ++d) {
        char *p = sector(firstDifat + d);
        for (int k = 0; k < kPerDifat; ++k) {
            const qsizetype f = kHeaderDifat + d * kPerDifat + k;
            put32(p + 4 * k, f < fat ? firstFat + quint32(f) : kFree);
        }
        put32(p + 4 * kPerDifat, d + 1 < difat ? firstDifat + quint32(d + 1) : kEndOfChain);
    }
    return out;
}

} // namespace lumvard::platform
