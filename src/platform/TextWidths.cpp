/*
 * Checks, before an INSERT or UPDATE runs, that the text it writes fits the text columns of its
 * table, counted in GBK bytes. planWrite tokenizes the statement once. It reads the target table
 * and every column whose value is a single bound parameter or quoted literal into a WritePlan.
 * checkWrite resolves each such value, from the bound parameters when it names one, finds its
 * column in the connection's table schema and hands both to checkTextWidth, which measures with
 * gbkWidth. Statements the parser cannot read, unknown tables and unknown columns pass without a
 * check.
 */
#include "platform/TextWidths.h"

#include "foundation/TextFormats.h"

namespace lumvard::platform {

namespace {

// A statement as a list of tokens: words (names and keywords, quotes removed), 'literals',
// :parameters and single punctuation characters.
struct Token {
    enum Kind { Word, Literal, Param, Punct } kind;
    QString text;
};

// One index walks the text, and each branch consumes its whole token and leaves i on the next
// unread character. Any character not matched below, such as '*', '=', ',' or '(', becomes a
// one-character Punct token.
QList<Token> tokenize(const QString &sql) {
    QList<Token> out;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql[i];
        if (ch.isSpace()) {
            ++i;
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A -- comment is dropped up to the newline; the newline itself is then skipped as
            // space.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (ch == QLatin1Char('\'')) {
            QString text;
            // Inside a literal a doubled quote stands for one quote, so 'it''s' yields it's; a
            // literal with no closing quote takes the rest of the text.
            for (++i; i < n; ++i) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i];
            }
            out.append({Token::Literal, text});
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('[')) {
            const QChar close = ch == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            // The delimiters are dropped. With no closing delimiter the name runs to the end and i
            // steps past n, which ends the loop.
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out.append({Token::Word, sql.mid(i + 1, stop - i - 1)});
            i = stop + 1;
        } else if (ch == QLatin1Char(':') && i + 1 < n &&
                   (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            // Only a colon followed by a letter or underscore starts a parameter; a colon followed
            // by anything else becomes punctuation.
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            out.append({Token::Param, sql.mid(i + 1, j - i - 1)});
            i = j;
        } else if (ch.isLetterOrNumber() || ch == QLatin1Char('_')) {
            // Dots stay inside a word, so schema.table is one token, which lastPart later cuts
            // down; numbers are Words too.
            qsizetype j = i;
            while (j < n &&
                   (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('.')))
                ++j;
            out.append({Token::Word, sql.mid(i, j - i)});
            i = j;
        } else {
            out.append({Token::Punct, QString(ch)});
            ++i;
        }
    }
    return out;
}

// The bounds check lets callers probe past the last token, as parseWrite does after each ++i.
bool isWord(const QList<Token> &t, qsizetype i, const char *word) {
    return i < t.size() && t[i].kind == Token::Word &&
           t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const QList<Token> &t, qsizetype i, char c) {
    return i < t.size() && t[i].kind == Token::Punct && t[i].text == QLatin1Char(c);
}

// "main.t" gives "t"; a name without a dot comes back unchanged.
QString lastPart(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}

// The items of a list from `i`, split at commas outside parentheses; stops at the closing parenthesis
// of the list, or for the open list of a SET at the keyword that ends it. Each item is its token
// range [first, last).
QList<QPair<qsizetype, qsizetype>> items(const QList<Token> &t, qsizetype &i, bool inParens) {
    // i is taken by reference and is left on the list's closing parenthesis, the stopping keyword
    // or t.size(). "(a, f(b, c))" yields the two items a and f(b, c), and an empty list still
    // yields one empty item.
    QList<QPair<qsizetype, qsizetype>> out;
    int depth = 0;
    qsizetype start = i;
    for (; i < t.size(); ++i) {
        if (isPunct(t, i, '(')) {
            ++depth;
        } else if (isPunct(t, i, ')')) {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0 && isPunct(t, i, ',')) {
            out.append({start, i});
            start = i + 1;
        } else if (depth == 0 && !inParens &&
                   (isWord(t, i, "where") || isWord(t, i, "from") || isWord(t, i, "returning") ||
                    isPunct(t, i, ';'))) {
            break;
        }
    }
    out.append({start, i});
    return out;
}

// The value of a one-token expression: a bound parameter or a literal; false for anything else.
bool valueOf(const QList<Token> &t, QPair<qsizetype, qsizetype> range, WrittenValue *value) {
    // Only one-token expressions count, so ':p || :q' or 'a' + 'b' yields no value and its column
    // goes unchecked.
    if (range.second - range.first != 1) return false;
    const Token &tok = t[range.first];
    if (tok.kind == Token::Literal) {
        value->literal = tok.text;
        return true;
    }
    if (tok.kind == Token::Param) {
        value->param = tok.text;
        return true;
    }
    return false;
}

// The table written and its column values, for the two statements that store text.
bool parseWrite(const QList<Token> &t, QString *table, QList<WrittenValue> *out) {
    // Returns true once the shape is recognised, even when no value was readable; planWrite treats
    // an empty value list as nothing to check.
    qsizetype i = 0;
    if (isWord(t, 0, "insert")) {
        i = 1;
        if (!isWord(t, i, "into")) return false;
        if (++i >= t.size() || t[i].kind != Token::Word) return false;
        *table = lastPart(t[i].text);
        if (!isPunct(t, ++i, '(')) return false;
        ++i;
        const auto columns = items(t, i, true);
        // After the column list i must sit on its ')', then VALUES and '(' must follow, so INSERT
        // ... SELECT is refused here.
        if (!isPunct(t, i, ')') || !isWord(t, ++i, "values") || !isPunct(t, ++i, '(')) return false;
        ++i;
        const auto values = items(t, i, true);
        // Columns and values pair by position, so unequal counts make the whole statement
        // unreadable.
        if (values.size() != columns.size()) return false;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            if (columns[k].second - columns[k].first != 1) continue;
            WrittenValue v{t[columns[k].first].text, {}, {}};
            if (valueOf(t, values[k], &v)) out->append(v);
        }
        return true;
    }
    if (isWord(t, 0, "update")) {
        i = 1;
        if (i >= t.size() || t[i].kind != Token::Word) return false;
        *table = lastPart(t[i].text);
        if (!isWord(t, ++i, "set")) return false;
        ++i;
        for (const auto &item : items(t, i, false)) {
            // column = expression
            if (item.second - item.first < 3 || !isPunct(t, item.first + 1, '=')) continue;
            // The first token is the column, with its qualifier stripped; the value must be the
            // single token after '='.
            WrittenValue v{lastPart(t[item.first].text), {}, {}};
            if (valueOf(t, {item.first + 2, item.second}, &v)) out->append(v);
        }
        return true;
    }
    return false;
}

} // namespace

qsizetype gbkWidth(const QString &text) {
    return lumvard::gbkLength(text);
}

// Example: "ab中" counts 1 + 1 + 2 = 4 bytes. Any other non-ASCII sequence sends the whole text,
// from its start, through the QString form, which may return -1.
qsizetype gbkWidth(const char *utf8, qsizetype size) {
    // ASCII and the three-byte forms of U+4E00..U+9FA5 directly; anything else through the encoder.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            ++bytes;
            ++i;
            continue;
        }
        // i + 2 < size makes sure three bytes remain before the lead and continuation bytes are
        // tested.
        if (i + 2 < size && (p[i] & 0xF0) == 0xE0 && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            const unsigned u =
                (unsigned(p[i] & 0x0F) << 12) | (unsigned(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            if (u >= 0x4E00 && u <= 0x9FA5) {
                bytes += 2;
                i += 3;
                continue;
            }
        }
        return gbkWidth(QString::fromUtf8(utf8, size));
    }
    return bytes;
}

void checkTextWidth(const ColumnInfo &c, const QVariant &value) {
    // Memo columns are only checked for characters without a GBK form; a Text width of 0 leaves
    // the length unbounded.
    if (c.type != ColumnType::Text && c.type != ColumnType::Memo) return;
    if (!value.isValid() || value.isNull()) return;
    // Non-string values are measured through their text. With width 10, "中文abcdef" counts 4 + 6 =
    // 10 and passes, while one more character throws.
    const qsizetype n = gbkWidth(value.toString());
    if (n < 0) throw DbError(QStringLiteral("字段 %1 含有无法保存的字符").arg(c.name));
    if (c.type == ColumnType::Text && c.width > 0 && n > c.width)
        throw DbError(QStringLiteral("字段 %1 的内容过长(最多%2字节)").arg(c.name).arg(c.width));
}

std::shared_ptr<const WritePlan> planWrite(const QString &sql) {
    // A cheap look at the first six characters spares tokenizing every other statement.
    const QString head = sql.trimmed().left(6);
    if (head.compare(QLatin1String("insert"), Qt::CaseInsensitive) != 0 &&
        head.compare(QLatin1String("update"), Qt::CaseInsensitive) != 0)
        return nullptr;
    auto plan = std::make_shared<WritePlan>();
    if (!parseWrite(tokenize(sql), &plan->table, &plan->values) || plan->values.isEmpty()) return nullptr;
    return plan;
}

void checkWrite(Connection &connection, const WritePlan &plan, const QVariantMap &params) {
    const TableSchema *schema = nullptr;
    try {
        // An unknown table makes tableSchema raise DbError, which is swallowed here.
        schema = &connection.tableSchema(plan.table);
    } catch (const DbError &) {
        return; // not a table of the database: the statement itself will fail
    }
    for (const WrittenValue &v : plan.values) {
        // The literal is the default; a parameter is looked up by its name without the colon, as
        // tokenize stored it.
        QVariant value = v.literal;
        if (!v.param.isEmpty()) {
            const auto it = params.constFind(v.param);
            if (it == params.cend()) continue; // left unbound: the statement itself will fail
            value = *it;
        }
        // A column the schema does not have gives a negative index and goes unchecked.
        const int c = schema->indexOf(v.column);
        if (c >= 0) checkTextWidth(schema->columns.at(c), value);
    }
}

void checkStatementWidths(Connection &connection, const QString &sql, const QVariantMap &params) {
    if (const auto plan = planWrite(sql)) checkWrite(connection, *plan, params);
}

} // namespace lumvard::platform
