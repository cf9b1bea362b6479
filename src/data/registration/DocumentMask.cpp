#include "data/registration/DocumentMask.h"

#include "data/AppContext.h"
#include "data/security/OperatorRights.h"

#include <QStringList>

namespace lumvard::registration {

QString MaskDocumentNo(const QString &number) {
    const qsizetype n = number.size();
    // Long numbers (居民身份证) keep the division and the last four; a passport's 9 keep two and two;
    // anything shorter keeps only its last character, so that little is ever left readable.
    const qsizetype head = n >= 15 ? 6 : n >= 8 ? 2 : 0;
    const qsizetype tail = n >= 15 ? 4 : n >= 8 ? 2 : n >= 4 ? 1 : 0;
    return number.left(head) + QString(n - head - tail, QLatin1Char('*')) + number.right(tail);
}

bool IsDocumentNumberColumn(const QString &column) {
    static const QStringList columns = {QStringLiteral("F104_11"), QStringLiteral("F106_06"),
                                        QStringLiteral("F109_07"), QStringLiteral("F117_09")};
    return columns.contains(column, Qt::CaseInsensitive);
}

bool MayViewDocumentNumbers(platform::Connection &conn) {
    return OperatorHasRight(conn, AppContext(), kViewDocumentNumbersRight);
}

} // namespace lumvard::registration
