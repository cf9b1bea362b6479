#pragma once
// One amount of money as the house takes it. Typed into a field or handed to a writer, an amount is
// to the cent, within the house limit (the configuration key "JinEShangXian", 9 999 999.99 unless
// configured) and, where a positive amount is meant, at least a cent. Every money field reads its
// text through ReadAmount and every writer checks what it is given with CheckAmount, so no amount
// that could overflow the sums in whole cents is ever written, whoever calls the writer.
#include <QString>
#include <optional>

namespace lumvard {

// The configuration key of the house limit: the largest amount one field or one ledger row holds.
inline const QString kAmountLimitKey = QStringLiteral("JinEShangXian");
inline constexpr double kDefaultAmountLimit = 9999999.99;
// The largest limit a configuration may set: a sum of a million amounts of it still fits whole
// cents exactly in a double and in 64 bits.
inline constexpr double kLargestAmountLimit = 99999999999.99;
// Beyond this an amount or a sum has no exact whole number of cents (ToCents refuses it).
inline constexpr double kLargestSum = 1e13;
// The largest quantity of one charge.
inline constexpr double kLargestQuantity = 9999;

// A configured limit: the default for an empty text; nullopt for a text that is no amount to the
// cent of at least 0.01 and at most kLargestAmountLimit.
std::optional<double> ParseAmountLimit(const QString &configured);
// Why a configured limit is refused, for the administrator; empty when it is usable.
QString AmountLimitRefusal(const QString &configured);
// The house limit of this workstation's configuration (AppContext), the default when it names none.
double AmountLimit();

enum class AmountSign {
    Positive,    // at least a cent: a charge's price, a supplement
    NotNegative, // 0 or more: a deposit, an amount received, cash counted
    Any,         // either sign: a room's price, a ledger row
};

struct AmountRule {
    QString what; // names the amount in the messages: "押金", "单价"
    AmountSign sign = AmountSign::NotNegative;
};

// The money fields of the windows, each with the rule its writer checks again.
inline const AmountRule kDepositRule{QStringLiteral("押金"), AmountSign::NotNegative}; // at check-in
inline const AmountRule kSupplementRule{QStringLiteral("补交金额"), AmountSign::Positive};
inline const AmountRule kAdvanceDepositRule{QStringLiteral("定金"), AmountSign::NotNegative};
inline const AmountRule kChargePriceRule{QStringLiteral("单价"), AmountSign::Positive};
inline const AmountRule kChargeAmountRule{QStringLiteral("消费金额"), AmountSign::Positive};
inline const AmountRule kItemPriceRule{QStringLiteral("单价"), AmountSign::NotNegative};
inline const AmountRule kRoomPriceRule{QStringLiteral("单价"), AmountSign::Any};
inline const AmountRule kReceivedRule{QStringLiteral("实收金额"), AmountSign::NotNegative};
inline const AmountRule kRefundRule{QStringLiteral("退还金额"), AmountSign::NotNegative};
inline const AmountRule kCountedCashRule{QStringLiteral("实点现金"), AmountSign::NotNegative};

// What is wrong with an amount.
enum class AmountProblem {
    None,
    NoNumber,  // the text is no number (or empty where an empty field is no amount)
    Sign,      // negative where 0 or more is meant, 0 or less where a positive amount is meant
    BelowCent, // positive, but less than a cent
    AboveLimit // beyond the house limit
};

struct TypedAmount {
    double value = 0; // to the cent (roundMoney)
    AmountProblem problem = AmountProblem::None;
    QString refusal; // the message for the operator; empty when accepted
    bool accepted() const { return problem == AmountProblem::None; }
};

// The amount `value` under `rule`, rounded to the cent, with what is wrong with it.
TypedAmount JudgeAmount(double value, const AmountRule &rule);
// The amount typed as `text` (the locale-free form "1234.5", no grouping): an empty text reads as 0
// when `emptyIsZero`, otherwise it is no number.
TypedAmount ReadAmount(const QString &text, const AmountRule &rule, bool emptyIsZero = false);
// Raises lumvard::Error with the refusal when `value` is not an amount under `rule`; returns it to
// the cent otherwise. The writers call it on what they are given.
double CheckAmount(double value, const AmountRule &rule);

// Why `quantity` cannot be charged: not above 0, or above kLargestQuantity; empty when it can.
QString QuantityRefusal(double quantity);

} // namespace lumvard
