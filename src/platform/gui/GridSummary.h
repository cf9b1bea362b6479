#pragma once
// Summaries of a grid: a count or a sum of a column, shown in a display format. The format is a
// number pattern among literal text: "0" is the number, "," anywhere in the pattern groups thousands,
// ".00" gives two decimals ("#" an optional one); every other character stands as it is written:
// "共0个房间" → 共5个房间, "小计,0.00元" → 小计12,345.60元. An empty format shows the number in the
// general form.
//
// Sums are kept in millionths as whole numbers, so money adds up to the cent on either engine
// (a hundred rows of 0.1 make 10.00, never 9.99999...).
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace lumvard::platform {

enum class SummaryKind { Count, Sum };

struct GridSummary {
    QString field; // the column summarised (and, in the footer, the column it is shown under)
    SummaryKind kind = SummaryKind::Count;
    QString format; // display format, see above
};

// A value in millionths (0.1 → 100000); a number read from a cell rounds half away from zero.
qint64 ToMillionths(double value);
// The cell's value as a number of millionths: null, empty and non-numeric cells count 0.
qint64 MillionthsOfCell(const QVariant &cell);

// The formatted text of a value given in millionths, rounded half away from zero to the format's
// decimals.
QString FormatSummaryMillionths(const QString &format, qint64 millionths);
QString FormatSummary(const QString &format, double value);
QString FormatSummaryCount(const QString &format, qint64 count);

// One summary accumulating rows.
class SummaryAccumulator {
public:
    explicit SummaryAccumulator(SummaryKind kind = SummaryKind::Count)
        : m_kind(kind) {}
    void add(const QVariant &cell) {
        ++m_count;
        if (m_kind == SummaryKind::Sum) m_sum += MillionthsOfCell(cell);
    }
    // A row whose cell is already in millionths (a count ignores it).
    void addMillionths(qint64 millionths) {
        ++m_count;
        if (m_kind == SummaryKind::Sum) m_sum += millionths;
    }
    SummaryKind kind() const { return m_kind; }
    qint64 count() const { return m_count; }
    qint64 sumMillionths() const { return m_sum; }
    QString text(const QString &format) const {
        return m_kind == SummaryKind::Count ? FormatSummaryCount(format, m_count)
                                            : FormatSummaryMillionths(format, m_sum);
    }

private:
    SummaryKind m_kind;
    qint64 m_count = 0;
    qint64 m_sum = 0;
};

} // namespace lumvard::platform
