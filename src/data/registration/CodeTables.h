#pragma once
// The code tables of a guest's registration: sex (GB/T 2261.1), ethnicity (民族, GB 3304), the kinds
// of identity document (the public-security document codes) and nationality (GB/T 2659, the
// three-letter codes of ISO 3166-1). The registration table stores the codes; lists, prints and the
// upload file read the names and codes here, so one table serves them all.
#include <QList>
#include <QString>

namespace lumvard::registration {

struct CodeEntry {
    QString code;
    QString name;
};

// 1 男, 2 女, 0 未知的性别, 9 未说明的性别.
const QList<CodeEntry> &Sexes();
// 01 汉族 ... 56 基诺族, 97 其他, 98 外国血统中国籍人士.
const QList<CodeEntry> &Ethnicities();
// Every country and territory of ISO 3166-1 by its three-letter code, with its Chinese short name.
const QList<CodeEntry> &Nationalities();

struct DocumentKind {
    QString code;         // "111"
    QString name;         // "居民身份证"
    QString shortName;    // "身份证": the word the check-in row (F104_10, 8 bytes) keeps
    bool foreign = false; // held by guests who are not mainland residents
};
// 居民身份证, 护照, 港澳居民来往内地通行证, 台湾居民来往大陆通行证, 外国人永久居留身份证, 其他.
const QList<DocumentKind> &DocumentKinds();

namespace DocumentCode {
inline const QString IdCard = QStringLiteral("111");
inline const QString Passport = QStringLiteral("414");
inline const QString HongKongMacao = QStringLiteral("516");
inline const QString Taiwan = QStringLiteral("511");
inline const QString PermanentResidence = QStringLiteral("553");
inline const QString Other = QStringLiteral("990");
} // namespace DocumentCode

inline const QString kChina = QStringLiteral("CHN");
inline const QString kMale = QStringLiteral("1");
inline const QString kFemale = QStringLiteral("2");

// The name of a code in a table; empty when the table lacks it.
QString NameOf(const QList<CodeEntry> &table, const QString &code);
// The code of a name; empty when the table lacks it.
QString CodeOf(const QList<CodeEntry> &table, const QString &name);
const DocumentKind *FindDocumentKind(const QString &code);
// The kind a check-in row's word (F104_10: "身份证", "护照", any other text) stands for: its code.
QString DocumentCodeOfWord(const QString &word);

} // namespace lumvard::registration
