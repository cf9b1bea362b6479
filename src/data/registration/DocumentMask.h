#pragma once
// Document numbers as an operator without the right "查看证件号码" sees them, in every list, print and
// export: the first six and last four characters of a long number (330106********1234), fewer of a
// short one, every other character a "*". One function, so no window masks its own way.
#include <QString>

namespace lumvard::platform {
class Connection;
}

namespace lumvard::registration {

inline const QString kViewDocumentNumbersRight = QStringLiteral("查看证件号码");

QString MaskDocumentNo(const QString &number);

// The number as shown to an operator who may (or may not) see numbers in full.
inline QString ShownDocumentNo(const QString &number, bool mayView) {
    return mayView ? number : MaskDocumentNo(number);
}

// The columns that hold a document number (RZK, KRYDK, YDDK, LKDJK): the change log keeps them masked.
bool IsDocumentNumberColumn(const QString &column);

// Whether the logged-in operator (AppContext) holds "查看证件号码", read afresh.
bool MayViewDocumentNumbers(platform::Connection &conn);

} // namespace lumvard::registration
