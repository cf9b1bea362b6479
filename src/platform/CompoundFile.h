#pragma once
// Compound File Binary container (the "structured storage" file that holds a BIFF8 workbook), written
// with 512-byte sectors: a root storage holding one stream.
#include <QByteArray>
#include <QString>

namespace lumvard::platform {

// The container bytes holding `stream` under `streamName` (at most 31 characters). Streams shorter
// than 4096 bytes are padded to that size with zeros, so the container needs no mini stream.
QByteArray CompoundFileWithStream(const QString &streamName, QByteArray stream);

} // namespace lumvard::platform
