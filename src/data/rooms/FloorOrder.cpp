/*
 * Reads LCK once into a hash from floor name to sort key, which the returned lambda copies, so the
 * keys reflect LCK as it was at this call and a later change needs a new FloorOrderKey.
 */
#include "data/rooms/FloorOrder.h"

#include <QHash>
#include <QSqlQuery>

namespace lumvard {

std::function<QVariant(const QVariant &floor)> FloorOrderKey(platform::Connection &connection) {
    QHash<QString, QVariant> codeOf;
    try {
        QSqlQuery q = connection.run(QStringLiteral("Select F101_01, F101_02 from LCK"));
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            bool whole = false;
            const qlonglong number = code.toLongLong(&whole);
            // A whole-number code becomes a double, so "10" sorts after "9"; any other code stays
            // text.
            codeOf.insert(q.value(1).toString().trimmed(), whole ? QVariant(double(number)) : QVariant(code));
        }
        q.finish();
    } catch (const std::exception &) {
        // Rows read before the failure are dropped too, so no floor gets a code while others fall
        // back to their names.
        codeOf.clear(); // by name, as any text
    }
    return [codeOf](const QVariant &floor) -> QVariant {
        if (floor.isNull() || !floor.isValid()) return {};
        const QString name = floor.toString().trimmed();
        const auto it = codeOf.constFind(name);
        return it != codeOf.cend() ? it.value() : QVariant(name);
    };
}

} // namespace lumvard
