#pragma once
// "导出" of the police upload: the registrations with records to send go into one file of the
// configured layout in the configured folder, named by the house's police code and the time, and are
// marked 已上传 only once the file is complete on disk: written under a temporary name, flushed to
// the disk, renamed to its name (never over another file), then every row marked in one transaction.
// Two workstations exporting at once each take the rows the other has not: the rows are locked
// while the file is written, so each registration goes into exactly one file. A failed write marks
// the rows 失败 with the reason; a row that cannot be written (a character the encoding lacks) is
// marked 失败 alone and the others go.
#include "data/registration/UploadLayout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lumvard::platform {
class Connection;
}

namespace lumvard::registration {

// The configuration keys.
inline const QString kUploadFolderKey = QStringLiteral("LvYeShangChuanMuLu");
inline const QString kPoliceCodeKey = QStringLiteral("LvGuanDaiMa");
inline const QString kUploadLayoutKey = QStringLiteral("LvYeShangChuanGeShi");
inline const QString kKeptYearsKey = QStringLiteral("LvKeZiLiaoBaoLiuNian");

struct UploadSettings {
    QString folder;     // LvYeShangChuanMuLu
    QString policeCode; // LvGuanDaiMa: 10 letters or digits
    UploadLayout layout;
};

// The settings of the configuration (AppContext); raises lumvard::Error naming what is missing.
UploadSettings ConfiguredUploadSettings();

struct UploadOutcome {
    QString file;          // the file written (full path); empty when nothing was due or the write failed
    int sent = 0;          // registrations in the file
    int failed = 0;        // registrations marked 失败
    QString error;         // why the file could not be written (all marked 失败); empty otherwise
    QStringList rowErrors; // "登记号: reason" of each row marked 失败 alone
};

// Exports what is due at `now`. Raises lumvard::Error (nothing marked) when the police code or the
// folder is missing, platform::DbError when the rows cannot be read or marked (a file written then
// is removed again).
UploadOutcome ExportDueRegistrations(platform::Connection &conn, const UploadSettings &settings,
                                     const QDateTime &now);

// Registrations with records to send.
int DueRegistrationCount(platform::Connection &conn);

} // namespace lumvard::registration
