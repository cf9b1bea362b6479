// The values of a dataset's fields: reading them in each type, and converting what is assigned to
// the column's type, refusing what does not convert or cannot be stored.
#include "platform/Query.h"
#include "platform/RowCache.h"
#include "platform/TextWidths.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace lumvard::platform {

using namespace cells;

namespace {

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as "0.3" rather than
// 0.30000000000000004.
QString numberText(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

QString Field::name() const {
    return m_query->fieldName(m_index);
}
ColumnType Field::type() const {
    return m_query->columnInfo(m_index).type;
}
int Field::width() const {
    // A width is reported only for updatable Text columns. All other columns report 0.
    if (!m_query->isUpdatable(m_index)) return 0;
    const ColumnInfo c = m_query->columnInfo(m_index);
    return c.type == ColumnType::Text ? c.width : 0;
}
QVariant Field::value() const {
    return m_query->currentValue(m_index);
}
bool Field::isNull() const {
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const {
    return Query::textOf(value(), type());
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0;
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return 0;
        bool ok = false;
        double d = QLocale().toDouble(t, &ok);
        if (!ok) d = t.toDouble(&ok);
        if (!ok) throw FieldConversionError(QStringLiteral("'%1' 不是有效的数值").arg(t));
        return d;
    }
    if (v.metaType().id() == QMetaType::QDateTime)
        throw FieldConversionError(QStringLiteral("字段 %1 不能作为数值读取").arg(name()));
    return v.toDouble();
}

// Doubles are rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3. Text is parsed with
// QString::toInt only, without the locale attempt that asFloat makes.
int Field::asInteger() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return int(std::llround(v.toDouble()));
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return 0;
        bool ok = false;
        const int i = t.toInt(&ok);
        if (!ok) throw FieldConversionError(QStringLiteral("'%1' 不是有效的整数").arg(t));
        return i;
    }
    case QMetaType::QDateTime:
        throw FieldConversionError(QStringLiteral("字段 %1 不能作为整数读取").arg(name()));
    default:
        return v.toInt();
    }
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return {};
    // When a value does not convert, blank text counts as null and anything else is refused with
    // its text in the message.
    const QDateTime dt = Connection::dateTimeFromStorage(v);
    if (!dt.isValid()) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) return {};
        throw FieldConversionError(QStringLiteral("'%1' 不是有效的日期时间").arg(t));
    }
    return dt;
}

void Field::setValue(const QVariant &value) {
    m_query->setCurrentValue(m_index, value);
}
void Field::setAsString(const QString &text) {
    setValue(text);
}
void Field::setAsFloat(double value) {
    setValue(value);
}
void Field::setAsInteger(int value) {
    setValue(value);
}
void Field::setAsDateTime(const QDateTime &value) {
    // An invalid QDateTime is stored as null.
    setValue(value.isValid() ? QVariant(value) : QVariant());
}
void Field::clear() {
    setValue(QVariant());
}

// --- fields ----------------------------------------------------------------------------------------

int Query::fieldCount() const {
    return int(d->cols.size());
}

QString Query::fieldName(int index) const {
    if (index < 0 || index >= fieldCount()) throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return d->cols[size_t(index)].name;
}

int Query::fieldIndex(const QString &name) const {
    // The name is trimmed and lower-cased before the lookup. A missing name gives -1 instead of
    // throwing.
    return d->byName.value(name.trimmed().toLower(), -1);
}

Field Query::field(int index) {
    if (index < 0 || index >= fieldCount()) throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return Field(this, index);
}

Field Query::fieldByName(const QString &name) {
    const int i = fieldIndex(name);
    if (i < 0) throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    return Field(this, i);
}

ColumnInfo Query::columnInfo(int column) const {
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(column));
    return d->cols[size_t(column)];
}

bool Query::isUpdatable(int column) const {
    return column >= 0 && column < fieldCount() && d->updatable[size_t(column)];
}

QVariant Query::value(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount()) return {};
    // On the cursor row during Edit or Insert, the edit buffer is returned, so readers see changes
    // that are not yet posted. Other rows are decoded from their packed cells.
    if (row == d->cursor && (m_state == DatasetState::Edit || m_state == DatasetState::Insert))
        return d->buffer[size_t(column)];
    return readCell(cellAt(d->rows[size_t(row)].data, column), d->cols[size_t(column)].type);
}

QVariant Query::originalValue(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount()) return {};
    const Row &r = d->rows[size_t(row)];
    // Inserted rows have no original value. orig is set only when the row has been changed, so
    // otherwise data still holds the original.
    if (r.status == Row::Inserted) return {};
    return readCell(cellAt(r.orig ? *r.orig : r.data, column), d->cols[size_t(column)].type);
}

QVariantList Query::deletedValues(int column) const {
    QVariantList values;
    if (column < 0 || column >= fieldCount()) return values;
    // One value is returned for each deleted row, always read from its orig copy.
    for (const Row &r : d->deleted)
        values << readCell(cellAt(*r.orig, column), d->cols[size_t(column)].type);
    return values;
}

// Gives a view into the packed UTF-8 without converting it. It returns false for the row being
// edited, whose values live in the buffer, and for cells that are not text. The view is valid only
// while that row's data stays unchanged.
bool Query::textBytes(int row, int column, QByteArrayView *bytes) const {
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount()) return false;
    if (row == d->cursor && (m_state == DatasetState::Edit || m_state == DatasetState::Insert)) return false;
    const char *p = cellAt(d->rows[size_t(row)].data, column);
    if (quint8(*p++) != TagText) return false;
    const quint64 n = getVarint(p);
    *bytes = QByteArrayView(p, qsizetype(n));
    return true;
}

QString Query::displayText(int row, int column) const {
    if (column < 0 || column >= fieldCount()) return {};
    return textOf(value(row, column), d->cols[size_t(column)].type);
}

QString Query::textOf(const QVariant &value, ColumnType type) {
    // The type is ignored. A date-time at exactly 00:00:00.000 shows as its date only, and any
    // other time uses Connection::dateTimeToText.
    Q_UNUSED(type);
    if (!value.isValid() || value.isNull()) return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return Connection::dateTimeToText(dt);
    }
    default:
        return value.toString();
    }
}

QVariant Query::currentValue(int column) const {
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(column));
    // With no current row, a fixed one-byte cell is decoded as the column's type instead of
    // reading a row.
    if (d->cursor < 0) return readCell("\0", d->cols[size_t(column)].type);
    return value(d->cursor, column);
}

QVariant Query::coerce(int column, const QVariant &value) const {
    const ColumnInfo &c = d->cols[size_t(column)];
    const bool isNull = !value.isValid() || value.isNull();
    // Native columns skip conversion. Null comes back as a null QString, and any other value is
    // returned unchanged. Every null result below is a null of the column's own type.
    if (d->native[size_t(column)]) return isNull ? QVariant(QMetaType::fromType<QString>()) : value;
    const int id = isNull ? QMetaType::UnknownType : value.metaType().id();
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (isNull) return QVariant(QMetaType::fromType<QString>());
        // Numbers become text with 15 digits, and dates are formatted the same way textOf shows
        // them.
        if (id == QMetaType::Double || id == QMetaType::Float) return numberText(value.toDouble());
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return textOf(Connection::dateTimeFromStorage(value), ColumnType::DateTime);
        return value.toString();
    case ColumnType::Float: {
        if (isNull) return QVariant(QMetaType::fromType<double>());
        // Blank text gives a null double. Locale notation is tried first, then C notation. A parse
        // that yields infinity or NaN is refused.
        if (id == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty()) return QVariant(QMetaType::fromType<double>());
            bool ok = false;
            double v = QLocale().toDouble(t, &ok);
            if (!ok) v = QLocale::c().toDouble(t, &ok);
            if (!ok || !std::isfinite(v))
                throw FieldConversionError(QStringLiteral("'%1' 不是有效的数值").arg(t));
            return v;
        }
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            throw FieldConversionError(QStringLiteral("'%1' 不是有效的数值").arg(value.toString()));
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw FieldConversionError(QStringLiteral("'%1' 不是有效的数值").arg(value.toString()));
        return v;
    }
    case ColumnType::Integer: {
        if (isNull) return QVariant(QMetaType::fromType<int>());
        // Text is tried with the locale, so group separators are accepted, and then with plain
        // QString::toInt.
        if (id == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty()) return QVariant(QMetaType::fromType<int>());
            bool ok = false;
            int v = QLocale().toInt(t, &ok);
            if (!ok) v = t.toInt(&ok);
            if (!ok) throw FieldConversionError(QStringLiteral("'%1' 不是有效的整数").arg(t));
            return v;
        }
        if (id == QMetaType::Double || id == QMetaType::Float) {
            // The value is rounded half away from zero before the range check, so 2.5 stores 3 and
            // 3e9 is refused.
            const double v = std::round(value.toDouble());
            if (!std::isfinite(v) || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max())
                throw FieldConversionError(
                    QStringLiteral("'%1' 不是有效的整数").arg(numberText(value.toDouble())));
            return int(v);
        }
        bool ok = false;
        // Other types go through toLongLong, so a qlonglong of 5000000000 fails the int range
        // check.
        const qlonglong v = value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw FieldConversionError(QStringLiteral("'%1' 不是有效的整数").arg(value.toString()));
        return int(v);
    }
    case ColumnType::DateTime: {
        if (isNull) return QVariant(QMetaType::fromType<QDateTime>());
        if (id == QMetaType::QString && value.toString().trimmed().isEmpty())
            return QVariant(QMetaType::fromType<QDateTime>());
        QDateTime dt;
        // Text that Connection::dateTimeFromStorage cannot read is tried in the locale's short
        // date-time format, then as a short date at midnight. A parsed value is normalised through
        // dateTimeFromStorage. Numbers and other types leave dt invalid and are refused.
        if (id == QMetaType::QString || id == QMetaType::QDateTime || id == QMetaType::QDate)
            dt = Connection::dateTimeFromStorage(value);
        if (!dt.isValid() && id == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            const QLocale loc;
            dt = loc.toDateTime(t, QLocale::ShortFormat);
            if (!dt.isValid()) dt = QDateTime(loc.toDate(t, QLocale::ShortFormat), QTime(0, 0));
            if (dt.isValid()) dt = Connection::dateTimeFromStorage(dt);
        }
        if (!dt.isValid())
            throw FieldConversionError(QStringLiteral("'%1' 不是有效的日期时间").arg(value.toString()));
        return dt;
    }
    }
    return value;
}

void Query::setCurrentValue(int column, const QVariant &value) {
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(column));
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        throw DbError(
            QStringLiteral("数据集不在编辑或插入状态,不能修改字段 %1").arg(d->cols[size_t(column)].name));
    // coerce can throw before the buffer is touched, so a failed assignment leaves the field's
    // previous value.
    const QVariant v = coerce(column, value);
    const ColumnInfo &c = d->cols[size_t(column)];
    if (d->updatable[size_t(column)] && c.type == ColumnType::Text && !v.isNull()) {
        // Refuse at once what could never be saved; the width is checked again at post.
        const qsizetype n = gbkWidth(v.toString());
        // A negative width from gbkWidth means the text holds a character that cannot be stored.
        if (n < 0) throw DbError(QStringLiteral("字段 %1 含有无法保存的字符").arg(c.name));
    }
    d->buffer[size_t(column)] = v;
    // Listeners are notified only after the buffer holds the new value.
    notifyChanged(d->cursor);
}

// Only updatable columns are checked. A null in a column that is not nullable is refused, and any
// other value goes through checkTextWidth. values is indexed by column, so it must not be longer
// than cols.
void Query::validate(const std::vector<QVariant> &values) const {
    for (size_t i = 0; i < values.size(); ++i) {
        if (!d->updatable[i]) continue;
        const ColumnInfo &c = d->cols[i];
        const QVariant &v = values[i];
        const bool isNull = !v.isValid() || v.isNull();
        if (isNull) {
            if (!c.nullable) throw DbError(QStringLiteral("字段 %1 必须有值").arg(c.name));
            continue;
        }
        checkTextWidth(c, v);
    }
}

// Applies the rules of validate to a packed row without decoding it. skipCell runs in the loop
// step, so the continue paths still advance p to the next cell.
void Query::Impl::checkCells(const std::string &data) const {
    const char *p = data.data();
    for (size_t i = 0; i < cols.size(); skipCell(p), ++i) {
        if (!updatable[i]) continue;
        const ColumnInfo &c = cols[i];
        const quint8 tag = quint8(*p);
        if (tag == TagNull) {
            if (!c.nullable) throw DbError(QStringLiteral("字段 %1 必须有值").arg(c.name));
            continue;
        }
        // Only text cells in Text or Memo columns are measured. A Memo cell fails only when it
        // cannot be stored, and a Text cell also fails when it exceeds a positive width.
        if (tag != TagText || (c.type != ColumnType::Text && c.type != ColumnType::Memo)) continue;
        const char *q = p + 1;
        const auto n = qsizetype(getVarint(q));
        const qsizetype bytes = gbkWidth(q, n);
        if (bytes < 0 || (c.type == ColumnType::Text && c.width > 0 && bytes > c.width))
            checkTextWidth(c, QString::fromUtf8(q, n)); // raises the reason
    }
}

} // namespace lumvard::platform
