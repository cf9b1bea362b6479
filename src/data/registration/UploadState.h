#pragma once
// Where a registration stands with the police upload. A row carries the records the police still
// lack ("入住", "修改", "退房", in the order they go out: "入住退房" is a check-in and its departure
// both unsent) and the state of its latest send: 待上传 (waiting), 已上传 (in a file complete on
// disk; the records then name what went out), 失败 (the latest send failed; the error says why).
// Every writer moves a row through NextUploadState alone, so the rules live here.
#include <QString>

namespace lumvard::registration {

namespace UploadRecord {
inline const QString CheckIn = QStringLiteral("入住");
inline const QString Correction = QStringLiteral("修改");
inline const QString Departure = QStringLiteral("退房");
} // namespace UploadRecord

namespace UploadStatus {
inline const QString Pending = QStringLiteral("待上传");
inline const QString Sent = QStringLiteral("已上传");
inline const QString Failed = QStringLiteral("失败");
} // namespace UploadStatus

struct UploadState {
    QString records = UploadRecord::CheckIn; // F117_18
    QString status = UploadStatus::Pending;  // F117_19
    int attempts = 0;                        // F117_20: sends tried since the records were made
    QString error;                           // F117_21
    bool erase = false;                      // a cancelled check-in the police never heard of: the row goes

    bool operator==(const UploadState &) const = default;
};

enum class UploadEvent {
    Registered, // a new row: its check-in is due
    Corrected,  // the person's details changed
    Departed,   // the guest left
    Cancelled,  // the check-in was undone
    Sent,       // its lines are in a file complete on disk
    SendFailed, // the send failed (`error` says why)
};

UploadState NextUploadState(const UploadState &state, UploadEvent event, const QString &error = {});

// Whether the row has records to send (waiting or failed).
bool IsDue(const UploadState &state);

} // namespace lumvard::registration
