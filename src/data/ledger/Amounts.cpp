/*
 * Judges money amounts against a sign rule and the configured house limit, and rounds accepted
 * ones to the cent. ReadAmount turns typed text into a number and hands it to JudgeAmount;
 * CheckAmount runs the same judgement for writers and throws the refusal instead of returning it.
 * Each judgement reads the limit afresh through AmountLimit, which parses the configuration with
 * ParseAmountLimit and falls back to the default when that text is unusable.
 */
#include "data/ledger/Amounts.h"

#include "data/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <cmath>

namespace lumvard {

namespace {

QString money(double value) {
    return formatPattern(QStringLiteral(",0.00"), value);
}

// Allows for binary residue: 12.34 * 100 gives 1233.9999999999998, within 1e-6 of 1234, so it
// passes; 12.345 * 100 gives 1234.5, half a cent off, so it fails.
bool toTheCent(double value) {
    return std::abs(value * 100.0 - std::round(value * 100.0)) < 1e-6;
}

} // namespace

std::optional<double> ParseAmountLimit(const QString &configured) {
    const QString text = configured.trimmed();
    if (text.isEmpty()) return kDefaultAmountLimit;
    bool ok = false;
    const double limit = parseNumber(text, &ok);
    // A text such as "0.005" is refused both for being below 0.01 and for having a third decimal;
    // any one failed test yields nullopt.
    if (!ok || limit < 0.01 || limit > kLargestAmountLimit || !toTheCent(limit)) return std::nullopt;
    return limit;
}

QString AmountLimitRefusal(const QString &configured) {
    if (ParseAmountLimit(configured)) return {};
    return QStringLiteral("金额上限\"%1\"无效: 应为0.01至%2之间、最多两位小数的金额,例如9999999.99!")
        .arg(configured, formatPattern(QStringLiteral("0.00"), kLargestAmountLimit));
}

double AmountLimit() {
    // An unusable configured limit is not reported here; it silently means the default, and
    // AmountLimitRefusal is where the administrator learns why.
    return ParseAmountLimit(AppContext().AmountLimit).value_or(kDefaultAmountLimit);
}

TypedAmount JudgeAmount(double value, const AmountRule &rule) {
    TypedAmount a;
    // NaN and infinities are caught first, because comparisons with NaN are false and would
    // otherwise let it through every later test.
    if (!std::isfinite(value)) {
        a.problem = AmountProblem::NoNumber;
        a.refusal = QStringLiteral("%1不是有效的金额!").arg(rule.what);
        return a;
    }
    const double limit = AmountLimit();
    // Compared before rounding too: an amount beyond the limit is refused, not rounded into it.
    if (std::abs(value) > limit) {
        // The unrounded value is kept on this refusal, so the caller sees exactly what exceeded
        // the limit.
        a.value = value;
        a.problem = AmountProblem::AboveLimit;
        a.refusal = QStringLiteral("%1不能超过%2元!").arg(rule.what, money(limit));
        return a;
    }
    a.value = roundMoney(value);
    // Sign tests use the raw value, but the cent test uses the rounded one: 0.004 under Positive
    // passes the sign test as above zero, then rounds to 0 and is refused as BelowCent.
    if (rule.sign == AmountSign::NotNegative && value < 0) {
        a.problem = AmountProblem::Sign;
        a.refusal = QStringLiteral("%1不能为负数!").arg(rule.what);
    } else if (rule.sign == AmountSign::Positive && value <= 0) {
        a.problem = AmountProblem::Sign;
        a.refusal = value < 0 ? QStringLiteral("%1不能为负数!").arg(rule.what)
                              : QStringLiteral("%1不能为零!").arg(rule.what);
    } else if (rule.sign == AmountSign::Positive && a.value < 0.01) {
        a.problem = AmountProblem::BelowCent;
        a.refusal = QStringLiteral("%1不能少于0.01元!").arg(rule.what);
    }
    return a;
}

TypedAmount ReadAmount(const QString &text, const AmountRule &rule, bool emptyIsZero) {
    const QString typed = text.trimmed();
    if (typed.isEmpty() && emptyIsZero) return JudgeAmount(0, rule);
    bool ok = false;
    const double value = parseNumber(typed, &ok);
    if (!ok) {
        TypedAmount a;
        a.problem = AmountProblem::NoNumber;
        a.refusal = QStringLiteral("%1\"%2\"不是有效的数字!").arg(rule.what, typed);
        return a;
    }
    return JudgeAmount(value, rule);
}

double CheckAmount(double value, const AmountRule &rule) {
    const TypedAmount a = JudgeAmount(value, rule);
    if (!a.accepted()) throw Error(a.refusal);
    return a.value;
}

QString QuantityRefusal(double quantity) {
    // NaN is tested first because NaN <= 0 is false and would otherwise slip past both bounds.
    if (!std::isfinite(quantity) || quantity <= 0) return QStringLiteral("数量必须大于零!");
    if (quantity > kLargestQuantity)
        return QStringLiteral("数量不能超过%1!").arg(formatGeneral(kLargestQuantity));
    return {};
}

} // namespace lumvard
