#pragma once
// The layout of the police upload file, as data: the encoding, the line end, the file's name and, for
// each record (入住, 修改, 退房), its fields in order with their widths, what each holds and how it is
// written, and the codes the province uses where they differ from the program's. The common layout
// ships with the program (CommonLayoutText); another province's is a file of the same form named by
// the configuration (LvYeShangChuanGeShi). docs/registration-format.md describes the form.
//
// A line is fixed width: each field is padded to its width in bytes of the file's encoding (a text
// too long is cut at a character's boundary), one guest's record per line.
#include "data/registration/Registration.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace lumvard::registration {

enum class FieldAlign {
    Left,  // the text, then blanks (default)
    Right, // blanks, then the text
    Zeros, // "0"s, then the text
};

struct LayoutField {
    QString title;  // "姓名": what the province calls it (documentation and errors)
    int width = 0;  // bytes of the file's encoding
    QString source; // what it holds: one of LayoutSources(), or a quoted constant ("\"01\"")
    QString format; // dates: the pattern ("yyyyMMdd"); empty for texts
    FieldAlign align = FieldAlign::Left;
    bool foreignOnly = false; // blank on a mainland guest's line ("境外")
};

struct RecordLayout {
    QString kind;     // UploadRecord: "入住", "修改", "退房"
    QString typeCode; // what the source "记录类型" writes
    QList<LayoutField> fields;
};

struct UploadLayout {
    QString name;
    QString encoding = QStringLiteral("GBK"); // "GBK" or "UTF-8"
    QByteArray lineEnd = "\r\n";
    // The file's name: "{旅馆代码}" and "{时间:pattern}" are replaced.
    QString fileName = QStringLiteral("{旅馆代码}{时间:yyyyMMddHHmmss}.txt");
    QHash<QString, RecordLayout> records; // by kind
    // Per code table ("性别", "民族", "证件类型", "国籍"): the program's code → the province's.
    QHash<QString, QHash<QString, QString>> codes;

    int lineWidth(const QString &kind) const; // bytes, without the line end
};

// The names a field's source may have.
const QStringList &LayoutSources();

// Reads a layout; raises lumvard::Error naming the line of the first fault. A layout must hold the
// records 入住, 修改 and 退房.
UploadLayout ParseUploadLayout(const QString &text);

// The layout shipped with the program, as text in the layout's own form.
const QString &CommonLayoutText();
// The configured layout: the file at `path` (UTF-8 text), or the common one for an empty path.
// Raises lumvard::Error when the file cannot be read or is not a layout.
UploadLayout LoadUploadLayout(const QString &path);

// What one line is made of: the registration, its room and the house's police code.
struct UploadSubject {
    Guest guest;
    QString room;
    QString policeCode; // LvGuanDaiMa, 10 characters
};

// The guest's code on every line of theirs: the police code and the registration number as 12 digits.
QString GuestCode(const UploadSubject &subject);

// One record's line, line end included. Raises lumvard::Error when a value has no form in the file's
// encoding or the record is not in the layout.
QByteArray FormatRecord(const UploadLayout &layout, const QString &kind, const UploadSubject &subject);

// The records a registration's state asks for, in the order they go out ("入住退房": 入住, 退房).
QStringList RecordsToSend(const UploadState &state);

} // namespace lumvard::registration
