/*
 * Turns the layout text into an UploadLayout and turns one registration into one fixed-width line
 * of it. ParseUploadLayout reads the text line by line: settings come before any section, a
 * "[...]" header opens a record or a code table, and the lines below it fill whichever one is
 * open. Each field line goes through parseField. FormatRecord walks a record's fields in order,
 * takes each value with valueOf (translating codes through the layout's tables), and pads or cuts
 * it to the field's byte width with fitted. A layout that parses has fields for all three records.
 */
#include "data/registration/UploadLayout.h"

#include "foundation/Errors.h"
#include "foundation/TextFormats.h"

#include <QFile>
#include <QRegularExpression>

namespace lumvard::registration {

namespace {

// The sources whose values are codes of a table, by the table's name in a layout's [代码 ...] section.
const QStringList kCodedSources = {QStringLiteral("性别"), QStringLiteral("民族"), QStringLiteral("证件类型"),
                                   QStringLiteral("国籍")};
// These values are dates or times and are written only through a pattern, so parseField refuses
// these sources without one.
const QStringList kDateSources = {QStringLiteral("出生日期"), QStringLiteral("入住时间"),
                                  QStringLiteral("退房时间"), QStringLiteral("签证有效期")};

// Every parse fault names the 1-based line of the text and ends the parse; because it is noreturn,
// callers need no return after it.
[[noreturn]] void fault(int line, const QString &what) {
    throw Error(QStringLiteral("上传格式第%1行: %2").arg(line).arg(what));
}

// Any encoding other than "UTF-8" is written as GBK; toGbk reports through `ok` whether every
// character had a GBK form.
QByteArray encode(const UploadLayout &layout, const QString &text, bool *ok) {
    if (layout.encoding == QLatin1String("UTF-8")) {
        *ok = true;
        return text.toUtf8();
    }
    return toGbk(text, ok);
}

// The text cut to `width` bytes at a character's boundary.
QByteArray fitted(const UploadLayout &layout, const QString &text, int width, const LayoutField &field) {
    // The whole text is encoded first, so an unencodable character raises an error naming the
    // field before any cutting is done.
    bool ok = true;
    QByteArray bytes = encode(layout, text, &ok);
    if (!ok) throw Error(QStringLiteral("%1\"%2\"含有上传文件无法保存的字符!").arg(field.title, text));
    // Dropping one character at a time and re-encoding keeps the cut on a character boundary: in
    // GBK "张三丰" is 6 bytes, so width 4 keeps "张三", and width 5 also keeps "张三" plus one pad byte.
    if (bytes.size() > width) {
        QString cut = text;
        do {
            cut.chop(1);
            bytes = encode(layout, cut, &ok);
        } while (bytes.size() > width);
    }
    // Zeros pads with '0' and the others pad with blanks; Left puts the padding after the text,
    // while Right and Zeros put it first, so "7" in a Zeros field of width 3 becomes "007".
    const QByteArray pad(width - bytes.size(), field.align == FieldAlign::Zeros ? '0' : ' ');
    return field.align == FieldAlign::Left ? bytes + pad : pad + bytes;
}

QString valueOf(const LayoutField &field, const RecordLayout &record, const UploadSubject &s,
                const UploadLayout &layout) {
    const Guest &g = s.guest;
    const QString &src = field.source;
    // A constant is returned without its quotes before the foreignOnly check, so it appears even
    // on a mainland guest's line.
    if (src.startsWith(QLatin1Char('"'))) return src.mid(1, src.size() - 2);
    if (field.foreignOnly && !g.isForeign()) return {};
    // When there is no table for this source, or the code is not in it, the program's own code
    // goes out unchanged.
    auto coded = [&](const QString &code) {
        const auto table = layout.codes.constFind(src);
        if (table == layout.codes.cend()) return code;
        return table->value(code, code);
    };
    // An invalid date or time writes an empty field, which is then padded like any other.
    auto date = [&](const QDate &d) { return d.isValid() ? d.toString(field.format) : QString(); };
    auto time = [&](const QDateTime &t) { return t.isValid() ? t.toString(field.format) : QString(); };
    if (src == QStringLiteral("记录类型")) return record.typeCode;
    if (src == QStringLiteral("旅客编码")) return GuestCode(s);
    if (src == QStringLiteral("旅馆代码")) return s.policeCode;
    if (src == QStringLiteral("姓名")) return g.name;
    if (src == QStringLiteral("性别")) return coded(g.sex);
    if (src == QStringLiteral("民族")) return coded(g.ethnicity);
    if (src == QStringLiteral("出生日期")) return date(g.birthDate);
    if (src == QStringLiteral("证件类型")) return coded(g.documentKind);
    if (src == QStringLiteral("证件号码")) return g.documentNo;
    // The division the number was issued in: the first six digits of a 居民身份证.
    if (src == QStringLiteral("行政区划"))
        return g.documentKind == DocumentCode::IdCard ? g.documentNo.left(6) : QString();
    if (src == QStringLiteral("住址")) return g.address;
    if (src == QStringLiteral("入住时间")) return time(g.arrivedAt);
    if (src == QStringLiteral("退房时间")) return time(g.leftAt);
    if (src == QStringLiteral("房间号")) return s.room;
    if (src == QStringLiteral("外文姓名")) return g.latinName;
    if (src == QStringLiteral("国籍")) return coded(g.nationality);
    if (src == QStringLiteral("签证种类")) return g.visaKind;
    if (src == QStringLiteral("签证号码")) return g.visaNo;
    if (src == QStringLiteral("签证有效期")) return date(g.visaValidUntil);
    return {}; // "空白"
}

LayoutField parseField(const QStringList &tokens, int line) {
    if (tokens.size() < 3) fault(line, QStringLiteral("字段应写作\"名称 宽度 取值\""));
    LayoutField f;
    f.title = tokens[0];
    bool ok = false;
    f.width = tokens[1].toInt(&ok);
    if (!ok || f.width < 1 || f.width > 1000)
        fault(line, QStringLiteral("宽度\"%1\"不是1到1000的整数").arg(tokens[1]));
    QString source = tokens[2];
    if (!source.startsWith(QLatin1Char('"'))) {
        // A source may carry a pattern after its first colon: "出生日期:yyyyMMdd" gives source "出生日期"
        // and format "yyyyMMdd"; constants are never split this way.
        const qsizetype colon = source.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            f.format = source.mid(colon + 1);
            source = source.left(colon);
        }
        if (!LayoutSources().contains(source)) fault(line, QStringLiteral("没有\"%1\"这一取值").arg(source));
        if (kDateSources.contains(source) && f.format.isEmpty())
            fault(line, QStringLiteral("\"%1\"需要日期格式,如 %1:yyyyMMdd").arg(source));
    } else if (source.size() < 2 || !source.endsWith(QLatin1Char('"'))) {
        // Reached for a quoted source that is a single character or lacks the closing quote, so a
        // lone '"' is refused.
        fault(line, QStringLiteral("常量应写在双引号中"));
    }
    f.source = source;
    // Any number of options may follow the source; a later 右 or 零 overrides an earlier alignment.
    for (const QString &option : tokens.mid(3)) {
        if (option == QStringLiteral("右"))
            f.align = FieldAlign::Right;
        else if (option == QStringLiteral("零"))
            f.align = FieldAlign::Zeros;
        else if (option == QStringLiteral("境外"))
            f.foreignOnly = true;
        else
            fault(line, QStringLiteral("不认识的选项\"%1\"").arg(option));
    }
    return f;
}

} // namespace

int UploadLayout::lineWidth(const QString &kind) const {
    int width = 0;
    // A kind not in the layout yields an empty record, and so a width of 0.
    for (const LayoutField &f : records.value(kind).fields)
        width += f.width;
    return width;
}

const QStringList &LayoutSources() {
    // "空白" is accepted here but has no case in valueOf, so it falls through to the empty value.
    static const QStringList sources = {
        QStringLiteral("记录类型"),   QStringLiteral("旅客编码"), QStringLiteral("旅馆代码"),
        QStringLiteral("姓名"),       QStringLiteral("性别"),     QStringLiteral("民族"),
        QStringLiteral("出生日期"),   QStringLiteral("证件类型"), QStringLiteral("证件号码"),
        QStringLiteral("行政区划"),   QStringLiteral("住址"),     QStringLiteral("入住时间"),
        QStringLiteral("退房时间"),   QStringLiteral("房间号"),   QStringLiteral("外文姓名"),
        QStringLiteral("国籍"),       QStringLiteral("签证种类"), QStringLiteral("签证号码"),
        QStringLiteral("签证有效期"), QStringLiteral("空白"),
    };
    return sources;
}

UploadLayout ParseUploadLayout(const QString &text) {
    UploadLayout layout;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // At most one of record and codes is set; a header resets both and then sets one, so plain
    // lines before the first header are read as settings and lines after it never are.
    RecordLayout *record = nullptr;
    QHash<QString, QString> *codes = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int n = i + 1;
        // "#" at the start or after a blank starts a comment.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#.*$"));
        // Comments are stripped before trimming, so a line that holds only a comment is skipped.
        const QString line = QString(lines[i]).remove(comment).trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) fault(n, QStringLiteral("节名应以\"]\"结束"));
            // The header's inside is split at blanks: "[代码 性别]" opens a code table, "[入住 01]"
            // opens a record whose 记录类型 writes "01", and "[修改 02 同入住]" opens a record that starts
            // with a copy of 入住's fields.
            const QStringList head = line.mid(1, line.size() - 2).split(blanks, Qt::SkipEmptyParts);
            record = nullptr;
            codes = nullptr;
            if (head.size() == 2 && head[0] == QStringLiteral("代码")) {
                if (!kCodedSources.contains(head[1]))
                    fault(n, QStringLiteral("没有\"%1\"这一代码表").arg(head[1]));
                codes = &layout.codes[head[1]];
                continue;
            }
            const QStringList kinds = {UploadRecord::CheckIn, UploadRecord::Correction,
                                       UploadRecord::Departure};
            if (head.size() < 2 || head.size() > 3 || !kinds.contains(head[0]))
                fault(n, QStringLiteral(
                             "节应写作\"[入住 代码]\"、\"[修改 代码]\"、\"[退房 代码]\"或\"[代码 表名]\""));
            if (layout.records.contains(head[0])) fault(n, QStringLiteral("记录\"%1\"重复").arg(head[0]));
            record = &layout.records[head[0]];
            record->kind = head[0];
            record->typeCode = head[1];
            if (head.size() == 3) {
                // The third word must be "同" plus a record already defined above and not the
                // record itself; field lines under the header are appended after the copied
                // fields.
                const QString from = head[2].startsWith(QStringLiteral("同")) ? head[2].mid(1) : QString();
                if (!layout.records.contains(from) || from == head[0])
                    fault(n, QStringLiteral("\"%1\"应为\"同\"加上前面已有的记录").arg(head[2]));
                record->fields = layout.records.value(from).fields;
            }
            continue;
        }
        if (codes) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // A code line needs a non-empty left side; a later line with the same program code
            // replaces the earlier one.
            if (eq <= 0) fault(n, QStringLiteral("代码应写作\"本系统代码 = 上传代码\""));
            codes->insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            continue;
        }
        if (record) {
            record->fields << parseField(line.split(blanks, Qt::SkipEmptyParts), n);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) fault(n, QStringLiteral("设置应写作\"名称 = 值\""));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("格式名称")) {
            layout.name = value;
        } else if (key == QStringLiteral("编码")) {
            if (value != QLatin1String("GBK") && value != QLatin1String("UTF-8"))
                fault(n, QStringLiteral("编码只能是GBK或UTF-8"));
            layout.encoding = value;
        } else if (key == QStringLiteral("换行")) {
            if (value == QLatin1String("CRLF"))
                layout.lineEnd = "\r\n";
            else if (value == QLatin1String("LF"))
                layout.lineEnd = "\n";
            else
                fault(n, QStringLiteral("换行只能是CRLF或LF"));
        } else if (key == QStringLiteral("文件名")) {
            if (!value.contains(QStringLiteral("{时间")))
                fault(n, QStringLiteral("文件名应含有{时间:格式},以免两批同名"));
            layout.fileName = value;
        } else {
            fault(n, QStringLiteral("不认识的设置\"%1\"").arg(key));
        }
    }
    // Every record kind must end up with at least one field, copied or listed; this check names no
    // line.
    for (const QString &kind : {UploadRecord::CheckIn, UploadRecord::Correction, UploadRecord::Departure})
        if (layout.records.value(kind).fields.isEmpty())
            throw Error(QStringLiteral("上传格式缺少\"%1\"记录的字段").arg(kind));
    return layout;
}

UploadLayout LoadUploadLayout(const QString &path) {
    // A blank or whitespace-only path selects the built-in layout; otherwise the trimmed path is
    // opened and its contents are read as UTF-8.
    if (path.trimmed().isEmpty()) return ParseUploadLayout(CommonLayoutText());
    QFile file(path.trimmed());
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取上传格式文件%1: %2").arg(path, file.errorString()));
    return ParseUploadLayout(QString::fromUtf8(file.readAll()));
}

QString GuestCode(const UploadSubject &subject) {
    // rightJustified pads with leading zeros but does not cut a longer number: police code
    // "A123456789" and number "345" give "A123456789000000000345".
    return subject.policeCode + subject.guest.number.rightJustified(12, QLatin1Char('0'));
}

QByteArray FormatRecord(const UploadLayout &layout, const QString &kind, const UploadSubject &subject) {
    const auto record = layout.records.constFind(kind);
    if (record == layout.records.cend()) throw Error(QStringLiteral("上传格式没有\"%1\"记录").arg(kind));
    QByteArray line;
    // Fields are concatenated with no separator, so the line is exactly lineWidth bytes before the
    // line end.
    for (const LayoutField &f : record->fields)
        line += fitted(layout, valueOf(f, *record, subject, layout), f.width, f);
    return line + layout.lineEnd;
}

QStringList RecordsToSend(const UploadState &state) {
    QStringList out;
    // The order is fixed here and not taken from the stored string: "退房修改" yields 修改, then 退房.
    for (const QString &kind : {UploadRecord::CheckIn, UploadRecord::Correction, UploadRecord::Departure})
        if (state.records.contains(kind)) out << kind;
    return out;
}

} // namespace lumvard::registration
