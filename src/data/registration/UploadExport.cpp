/*
 * Exports every due registration into one fixed-width upload file and records the outcome on each
 * row. ExportDueRegistrations reads the due rows inside a transaction and formats each one's
 * pending records through FormatRecord. It writes the collected bytes with writeComplete and only
 * then marks the written rows through markRows, which moves every row's state through
 * NextUploadState. A row whose text cannot be formatted is marked failed on its own. When the file
 * cannot be written, the formatted rows are marked failed afterwards in a second transaction.
 */
#include "data/registration/UploadExport.h"

#include "data/AppContext.h"
#include "foundation/Errors.h"
#include "foundation/PrivateFile.h"
#include "foundation/TextFormats.h"
#include "platform/Command.h"
#include "platform/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <fcntl.h>
#include <unistd.h>

namespace lumvard::registration {

using platform::Connection;
using platform::Engine;

namespace {

// An error as the row keeps it: what fits its column (GBK bytes).
QString errorText(const QString &message) {
    // Newlines become blanks so the stored reason stays on one line; then characters are dropped
    // from the end until the text has a GBK length and that length is at most 60 bytes.
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (gbkLength(text) < 0 || gbkLength(text) > 60)
        text.chop(1);
    return text;
}

QString fileNameFor(const UploadLayout &layout, const QString &policeCode, const QDateTime &now) {
    QString name = layout.fileName;
    name.replace(QStringLiteral("{旅馆代码}"), policeCode);
    // The search restarts from the beginning after every replacement, so each "{时间:pattern}" token
    // is filled with `now` in its own pattern; the default "{时间:yyyyMMddHHmmss}" becomes 14
    // digits.
    static const QRegularExpression time(QStringLiteral("\\{时间:([^}]*)\\}"));
    for (QRegularExpressionMatch m = time.match(name); m.hasMatch(); m = time.match(name))
        name.replace(m.capturedStart(), m.capturedLength(), now.toString(m.captured(1)));
    return name;
}

// Opens `path` only to fsync it; a path that cannot be opened is passed over without an error.
void syncPath(const QString &path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `bytes` under a temporary name, flushes it to the disk and renames it to `name` or, when a
// file of that name exists, to name-2, name-3 ... never over another file. Returns the path written;
// raises lumvard::FileError with nothing left behind.
QString writeComplete(const QString &folder, const QString &name, const QByteArray &bytes) {
    // The temporary name starts with a dot and lies in the target folder itself, so the final
    // rename stays within one directory.
    const QString temporary = QDir(folder).filePath(QStringLiteral(".%1.part").arg(name));
    // The guests' document numbers: the owner's and the group's only, whatever the umask.
    QString refused;
    if (!CreatePrivateFile(temporary, &refused))
        throw FileError(FileError::Kind::Create,
                        QStringLiteral("无法创建上传文件%1: %2").arg(temporary, refused));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(FileError::Kind::Create,
                        QStringLiteral("无法创建上传文件%1: %2").arg(temporary, file.errorString()));
    // The write counts only when every byte went out, Qt's buffer was flushed and fsync succeeded;
    // the error text is taken before close.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString why = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(temporary);
        throw FileError(FileError::Kind::Write, QStringLiteral("写入上传文件%1失败: %2").arg(temporary, why));
    }
    const QFileInfo target(QDir(folder).filePath(name));
    // QFile::rename does not replace an existing file, so a taken name fails and the next suffix
    // is tried: with "X.txt" present the file becomes "X-2.txt", then "X-3.txt", up to 999 names.
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? target.filePath()
                                    : QStringLiteral("%1/%2-%3.%4")
                                          .arg(target.path(), target.completeBaseName())
                                          .arg(n)
                                          .arg(target.suffix());
        if (QFile::rename(temporary, path)) {
            syncPath(folder, O_RDONLY | O_DIRECTORY); // the new name is on the disk too
            return path;
        }
        // A rename that failed while the name is still free is not a name collision, so no further
        // names are tried.
        if (!QFile::exists(path)) break;
    }
    QFile::remove(temporary);
    throw FileError(FileError::Kind::Create, QStringLiteral("无法把上传文件改名为%1").arg(target.filePath()));
}

void markRows(Connection &conn, const QList<Guest> &rows, UploadEvent event, const QString &error,
              const QDateTime &now, const QString &file) {
    // Each row's new state is derived from its own current state, so rows of one batch can end
    // with different records and attempt counts.
    for (const Guest &g : rows) {
        const UploadState next = NextUploadState(g.upload, event, error);
        QVariantMap values{{QStringLiteral("F117_18"), next.records},
                           {QStringLiteral("F117_19"), next.status},
                           {QStringLiteral("F117_20"), next.attempts},
                           {QStringLiteral("F117_21"), errorText(next.error)},
                           {QStringLiteral("key"), g.number}};
        QString sql = QStringLiteral(
            "Update LKDJK set F117_18=:F117_18, F117_19=:F117_19, F117_20=:F117_20, F117_21=:F117_21");
        // Only a completed send stores the time and the file's name; a failure leaves the earlier
        // values in those columns.
        if (event == UploadEvent::Sent) {
            sql += QStringLiteral(", F117_22=:at, F117_23=:file");
            values.insert(QStringLiteral("at"), now);
            values.insert(QStringLiteral("file"), file);
        }
        platform::Command::run(conn, sql + QStringLiteral(" Where F117_01=:key"), values);
    }
}

} // namespace

UploadSettings ConfiguredUploadSettings() {
    const AppContextRecord &ctx = AppContext();
    UploadSettings s;
    s.folder = ctx.UploadFolder;
    s.policeCode = ctx.PoliceCode;
    s.layout = LoadUploadLayout(ctx.UploadLayout);
    return s;
}

int DueRegistrationCount(Connection &conn) {
    QSqlQuery q = conn.run(QStringLiteral("Select count(*) from LKDJK Where F117_19<>:sent"),
                           {{QStringLiteral("sent"), UploadStatus::Sent}});
    // A query that returns no row counts as zero.
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

UploadOutcome ExportDueRegistrations(Connection &conn, const UploadSettings &settings, const QDateTime &now) {
    static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]{10}$"));
    if (!code.match(settings.policeCode).hasMatch())
        throw Error(QStringLiteral("请先在配置文件中设置旅馆代码%1(10位字母或数字)!").arg(kPoliceCodeKey));
    if (settings.folder.isEmpty())
        throw Error(QStringLiteral("请先在配置文件中设置上传目录%1!").arg(kUploadFolderKey));
    // The milliseconds are dropped so that the time stored on the rows and the time in the file
    // name are the same whole second.
    const QDateTime at = now.addMSecs(-now.time().msec());
    UploadOutcome outcome;
    QList<Guest> failedRows;
    {
        platform::Transaction t(conn);
        const QList<DueRegistration> due = DueRegistrations(conn, true);
        // When nothing is due, the opened transaction is still committed, and the outcome has an
        // empty file and zero counts.
        if (due.isEmpty()) {
            t.commit();
            return outcome;
        }
        QList<Guest> good, bad;
        QByteArray bytes;
        for (const DueRegistration &row : due) {
            const UploadSubject subject{row.guest, row.room, settings.policeCode};
            try {
                // A row's lines are collected separately and appended only once all of its records
                // have formatted, so a row that fails on its second record adds none of its bytes.
                QByteArray lines;
                for (const QString &kind : RecordsToSend(row.guest.upload))
                    lines += FormatRecord(settings.layout, kind, subject);
                bytes += lines;
                good << row.guest;
            } catch (const Error &e) {
                bad << row.guest;
                outcome.rowErrors << QStringLiteral("%1: %2").arg(row.guest.number, e.message());
                // The failing row is marked inside the same transaction, so its mark commits
                // together with the rest of the batch.
                markRows(conn, {row.guest}, UploadEvent::SendFailed, e.message(), at, {});
            }
        }
        QString path;
        if (!good.isEmpty()) {
            try {
                if (!QDir().mkpath(settings.folder))
                    throw FileError(FileError::Kind::Create,
                                    QStringLiteral("无法创建上传目录%1").arg(settings.folder));
                path = writeComplete(settings.folder, fileNameFor(settings.layout, settings.policeCode, at),
                                     bytes);
            } catch (const FileError &e) {
                outcome.error = e.message();
                // After a failed write, good is emptied so sent stays 0 and no row is marked as
                // sent; the first transaction still commits the per-row failures.
                failedRows = good; // marked after this unit: the rows are read afresh then
                good.clear();
            }
        }
        try {
            if (!path.isEmpty()) markRows(conn, good, UploadEvent::Sent, {}, at, QFileInfo(path).fileName());
            t.commit();
        } catch (...) {
            // The catch covers both markRows and commit; the exception is rethrown once the file
            // has been deleted.
            if (!path.isEmpty()) QFile::remove(path); // not marked: the rows go into a later file
            throw;
        }
        outcome.file = path;
        outcome.sent = int(good.size());
        // At this point failed counts only the rows that could not be formatted; the rows left
        // over by a failed write are added below.
        outcome.failed = int(bad.size());
    }
    if (!failedRows.isEmpty()) {
        platform::Transaction t(conn);
        QList<Guest> still;
        // The rows are read again in a new transaction, and only those that are still due and
        // among the unwritten ones are marked, each from its state as read now.
        for (const DueRegistration &row : DueRegistrations(conn, true))
            for (const Guest &f : failedRows)
                if (f.number == row.guest.number) still << row.guest;
        markRows(conn, still, UploadEvent::SendFailed, outcome.error, at, {});
        t.commit();
        outcome.failed += int(still.size());
    }
    return outcome;
}

} // namespace lumvard::registration
