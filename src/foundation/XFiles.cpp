/*
 * Reads and writes the container file of TXFile: a little-endian header of length-prefixed GBK
 * texts, a version double, compression and option numbers and two reserved numbers, followed by a
 * payload that is raw when Compression is 0 and one zlib stream otherwise. Loading reads the whole
 * file, parses as much header as fits, then inflates the rest within m_payloadLimit. Saving
 * encodes the header first, so a text that GBK cannot hold raises before the file is opened. Plain
 * load and save move the payload with no header. PackFile drives one process-wide TXFile to turn a
 * plain file or a container into a new file, reporting every failure as -1.
 */
#include "foundation/XFiles.h"

#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <climits>
#include <cstring>
#include <zlib.h>

namespace lumvard {

// Keeps the part after the last '/' or '\\', whichever is later: "C:\\data/in\\a.txt" gives
// "a.txt", a path ending in a separator gives the empty text, and a path without separators is
// returned whole.
QString fileNamePart(const QString &path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

// Values outside 0..3 give Z_NO_COMPRESSION, which still writes a zlib stream of stored blocks,
// because SaveContainer skips compression only for 0.
int zlibLevelFor(qint32 compression) {
    switch (compression) {
    case 0:
        return 0;
    case 1:
        return Z_DEFAULT_COMPRESSION;
    case 2:
        return Z_BEST_SPEED;
    case 3:
        return Z_BEST_COMPRESSION;
    default:
        return Z_NO_COMPRESSION;
    }
}

namespace {

// Reads the fields of the header from bytes, stopping at the first field that does not fit.
class HeaderReader {
public:
    // Keeps a reference to the bytes, so the array must outlive the reader. int32 and float64
    // check no bounds; loadContainerBytes checks remaining() before calling them.
    explicit HeaderReader(const QByteArray &bytes)
        : m_bytes(bytes) {}
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    qsizetype position() const { return m_pos; }

    qint32 int32() {
        const qint32 v = qFromLittleEndian<qint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    double float64() {
        const quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + m_pos);
        m_pos += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // The text after a length already read; false when more bytes are announced than remain.
    bool text(qint32 length, QString &out) {
        // A zero or negative length reads nothing and leaves out as it was, which after the reset
        // in loadContainerBytes is the empty text.
        if (length <= 0) return true;
        // On failure the position and out stay untouched.
        if (length > remaining()) return false;
        out = fromGbk(m_bytes.mid(m_pos, length));
        m_pos += length;
        return true;
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

void appendInt32(QByteArray &out, qint32 v) {
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

// Written as the GBK byte count, then the bytes: "AB" gives 02 00 00 00 41 42. A character that
// GBK cannot hold raises Error naming the field.
void appendText(QByteArray &out, const QString &text, const char *field) {
    bool ok = true;
    const QByteArray b = toGbk(text, &ok);
    if (!ok) throw Error(QStringLiteral("%1含有无法保存的字符!").arg(QLatin1String(field)));
    appendInt32(out, qint32(b.size()));
    out.append(b);
}

// The field order must match loadContainerBytes. Title "AB", an empty Note and SourceName "a.txt"
// give 4+2+8+4+4+4+0+4+5+8 = 43 bytes. The version is written by its bit pattern, and both
// reserved fields are written as 0 whatever the header holds.
QByteArray headerBytes(const TXFileHeader &h) {
    QByteArray out;
    appendText(out, h.Title, "Title");
    char b[8];
    quint64 bits;
    std::memcpy(&bits, &h.Version, sizeof bits);
    qToLittleEndian<quint64>(bits, b);
    out.append(b, 8);
    appendInt32(out, h.Compression);
    appendInt32(out, h.Option);
    appendText(out, h.Note, "Note");
    appendText(out, fileNamePart(h.SourceName), "SourceName");
    appendInt32(out, 0);
    appendInt32(out, 0);
    return out;
}

QString limitMessage(qint64 limit) {
    return QStringLiteral("payload larger than the limit of %1 bytes").arg(limit);
}

// One complete zlib stream; bytes after its end are ignored. Stops with an error as soon as the
// output passes limit bytes.
bool inflateStream(const QByteArray &in, QByteArray &out, QString &message, qint64 limit) {
    out.clear();
    // zlib counts its input in uInt, so larger input would not fit in avail_in.
    if (in.size() > qsizetype(UINT_MAX)) {
        message = QStringLiteral("input too large");
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        message = QString::fromLatin1(zs.msg ? zs.msg : "inflateInit failed");
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    constexpr qsizetype chunk = 64 * 1024;
    bool done = false;
    while (!done) {
        const qsizetype used = out.size();
        // Output grows by 64 KiB at a time and is cut back to what inflate wrote; the limit is
        // checked after each chunk, so the output can pass it by at most one chunk before
        // stopping.
        out.resize(used + chunk);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        zs.avail_out = uInt(chunk);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(used + chunk - qsizetype(zs.avail_out));
        if (out.size() > limit) {
            message = limitMessage(limit);
            break;
        }
        if (rc == Z_STREAM_END) {
            done = true;
        } else if (rc == Z_OK) {
            continue;
        } else if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            message = QStringLiteral("unexpected end of compressed data");
            break;
        } else {
            message = QString::fromLatin1(zs.msg ? zs.msg : zError(rc));
            break;
        }
    }
    inflateEnd(&zs);
    // Every failure returns empty output together with the message.
    if (!done) out.clear();
    return done;
}

bool deflateAt(const QByteArray &in, int level, QByteArray &out) {
    if (in.size() > qsizetype(UINT_MAX)) return false;
    // compressBound is the largest output compress2 can produce, so one call suffices; the buffer
    // is cut to the real size afterwards.
    uLongf size = compressBound(uLong(in.size()));
    out.resize(qsizetype(size));
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(in.constData()), uLong(in.size()), level);
    if (rc != Z_OK) {
        out.clear();
        return false;
    }
    out.resize(qsizetype(size));
    return true;
}

QByteArray readWholeFile(const QString &path, qint64 maxBytes = -1) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::Open,
                        QStringLiteral("无法打开文件: %1\r\n%2").arg(path, f.errorString()));
    // The size is checked before reading, so an oversized file raises without being loaded; a
    // negative maxBytes means no limit.
    if (maxBytes >= 0 && f.size() > maxBytes)
        throw Error(
            QStringLiteral("解压缓冲区出错! (长度 = %1):\r\n%2").arg(f.size()).arg(limitMessage(maxBytes)));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError(FileError::Kind::Read,
                        QStringLiteral("读文件出错: %1\r\n%2").arg(path, f.errorString()));
    return bytes;
}

void writeAll(QFile &f, const QByteArray &bytes) {
    // A short write counts as failure, not only a negative return.
    if (f.write(bytes) != bytes.size())
        throw FileError(FileError::Kind::Write,
                        QStringLiteral("写文件出错: %1\r\n%2").arg(f.fileName(), f.errorString()));
}

} // namespace

void TXFile::setHeader(const TXFileHeader &header) {
    m_header = header;
    m_header.SourceName = fileNamePart(header.SourceName);
}

void TXFile::setPayloadPosition(qsizetype position) {
    // With a 10-byte payload, 15 becomes 10 and -3 becomes 0.
    m_position = std::clamp<qsizetype>(position, 0, m_payload.size());
}

void TXFile::setPayload(const QByteArray &bytes) {
    m_payload = bytes;
    m_position = 0;
}

qint64 TXFile::loadContainerBytes(const QByteArray &bytes) {
    m_payload.clear();
    m_position = 0;
    m_header = TXFileHeader{};
    m_header.Version = 0.0; // every field cleared before reading

    HeaderReader r(bytes);
    // Each missing field ends parsing with return; fields not reached keep their cleared values.
    // The checks for 12 and 8 bytes cover the group of int32 reads after each.
    [&] {
        if (r.remaining() < 4) return;
        if (!r.text(r.int32(), m_header.Title)) return;
        if (r.remaining() < 8) return;
        m_header.Version = r.float64();
        if (r.remaining() < 12) return;
        m_header.Compression = r.int32();
        m_header.Option = r.int32();
        if (!r.text(r.int32(), m_header.Note)) return;
        if (r.remaining() < 4) return;
        QString source;
        const bool complete = r.text(r.int32(), source);
        // Set even when the text did not fit; source is then still empty.
        m_header.SourceName = fileNamePart(source);
        if (!complete) return;
        if (r.remaining() < 8) return;
        m_header.Reserved1 = r.int32();
        m_header.Reserved2 = r.int32();
    }();
    m_headerLength = r.position();

    // Everything after the parsed header is payload, even when the header was cut short.
    const QByteArray rest = bytes.mid(r.position());
    if (m_header.Compression == 0) {
        // The limit applies to the stored payload; the message reports the size of the whole file.
        if (rest.size() > m_payloadLimit)
            throw Error(QStringLiteral("解压缓冲区出错! (长度 = %1):\r\n%2")
                            .arg(bytes.size())
                            .arg(limitMessage(m_payloadLimit)));
        m_payload = rest;
    } else {
        QString message;
        QByteArray inflated;
        if (!inflateStream(rest, inflated, message, m_payloadLimit))
            throw Error(QStringLiteral("解压缓冲区出错! (长度 = %1):\r\n%2").arg(bytes.size()).arg(message));
        m_payload = inflated;
    }
    m_position = 0;
    return m_payload.size();
}

qint64 TXFile::LoadContainer(const QString &path) {
    // Deflate never grows data by more than a few bytes per 16 KB block; the rest is room for a header.
    const qint64 maxFile = m_payloadLimit + m_payloadLimit / 64 + (qint64(1) << 20);
    // With a payload limit of 64 MiB, maxFile is 64 + 1 + 1 = 66 MiB; a larger file raises before
    // it is read.
    return loadContainerBytes(readWholeFile(path, maxFile));
}

qint64 TXFile::LoadPlain(const QString &path) {
    // Only payload, position and SourceName change; title, compression and the other header fields
    // stay as the last load or set left them.
    m_payload.clear();
    m_position = 0;
    m_payload = readWholeFile(path);
    m_header.SourceName = fileNamePart(path);
    return m_payload.size();
}

qint64 TXFile::SaveContainer(const QString &path) {
    m_header.SourceName = fileNamePart(m_header.SourceName);
    const QByteArray header = headerBytes(m_header); // raises before the file is touched
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(FileError::Kind::Create,
                        QStringLiteral("无法创建文件: %1\r\n%2").arg(path, f.errorString()));
    writeAll(f, header);
    // The position is 0 while writing and the payload size after success; when deflate fails, -1
    // is returned with the position still 0.
    m_position = 0;
    if (m_header.Compression == 0) {
        writeAll(f, m_payload);
    } else {
        QByteArray packed;
        if (!deflateAt(m_payload, zlibLevelFor(m_header.Compression), packed))
            return -1; // the file keeps the header only
        writeAll(f, packed);
    }
    m_position = m_payload.size();
    if (!f.flush())
        throw FileError(FileError::Kind::Write,
                        QStringLiteral("写文件出错: %1\r\n%2").arg(path, f.errorString()));
    // The size counts header and payload as written.
    return f.size();
}

qint64 TXFile::SavePlain(const QString &path) {
    // No header is written; only the name is taken from the target path.
    m_header.SourceName = fileNamePart(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(FileError::Kind::Create,
                        QStringLiteral("无法创建文件: %1\r\n%2").arg(path, f.errorString()));
    writeAll(f, m_payload);
    if (!f.flush())
        throw FileError(FileError::Kind::Write,
                        QStringLiteral("写文件出错: %1\r\n%2").arg(path, f.errorString()));
    return f.size();
}

TXFile &processXFile() {
    // One TXFile for the process, created on first use; each PackFile call leaves its header and
    // payload in it.
    static TXFile file;
    return file;
}

qint64 PackFile(const QString &source, bool sourceIsContainer, bool writeContainer, qint32 compression,
                const QString &title, QString &destination) {
    TXFile &xf = processXFile();
    try {
        if (sourceIsContainer) {
            xf.LoadContainer(source);
        } else {
            // The header fields are set after LoadPlain, which keeps the ones from any earlier
            // load.
            xf.LoadPlain(source);
            xf.setTitle(title);
            xf.setCompression(compression);
            xf.setOption(0);
            xf.setNote(QString());
            xf.setSourceName(source);
        }
        // A source without a name becomes "TempX", so a directory destination then gives a file
        // named "TempXX".
        if (xf.SourceName().isEmpty()) xf.setSourceName(QStringLiteral("TempX"));

        QString target = destination;
        // A destination "out\\" with SourceName "a.txt" becomes "out/a.txtX" and is written back
        // to destination; an empty one gives "a.txtX" in the working directory; any other
        // destination is used as given and left unchanged.
        if (target.isEmpty() || target.endsWith(QLatin1Char('/')) || target.endsWith(QLatin1Char('\\'))) {
            // A directory: the delimiter written as '\\' means the same directory here.
            if (!target.isEmpty()) target = target.left(target.size() - 1) + QLatin1Char('/');
            target += xf.SourceName() + QLatin1Char('X');
            destination = target;
        }
        return writeContainer ? xf.SaveContainer(target) : xf.SavePlain(target);
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace lumvard
