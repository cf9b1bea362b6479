/*
 * Decides whether a configuration value may be stored: ValueRefusal matches the key ignoring case
 * and returns the reason for refusal, or an empty string when the value is acceptable or the key
 * is not checked.
 */
#include "ConfigValues.h"

#include "data/SqlCreateTable.h"
#include "data/ledger/Amounts.h"
#include "data/ledger/Ledger.h"
#include "platform/TextWidths.h"

namespace lumvard::config {

namespace {

QString paymentMethodsRefusal(const QString &value) {
    const int width = DeclaredTextWidth(QStringLiteral("SKLSK"), QStringLiteral("F111_05"));
    const QStringList methods = ParsePaymentMethods(value);
    // Each parsed method is measured in GBK bytes against the column's declared width, and the
    // first one that is too long ends the check.
    for (const QString &m : methods)
        if (platform::gbkWidth(m) > width)
            return QStringLiteral("付款方式\"%1\"太长: 最多%2个字节(一个汉字占两个),请改用简短的名称!")
                .arg(m)
                .arg(width);
    if (!methods.contains(QStringLiteral("现金")))
        return QStringLiteral("付款方式中必须有\"现金\": 交班报表按它计算应交的现金!");
    return {};
}

} // namespace

QString ValueRefusal(const QString &key, const QString &value) {
    if (key.compare(kPaymentMethodsKey, Qt::CaseInsensitive) == 0) return paymentMethodsRefusal(value);
    if (key.compare(kAmountLimitKey, Qt::CaseInsensitive) == 0) return AmountLimitRefusal(value);
    return {};
}

} // namespace lumvard::config
