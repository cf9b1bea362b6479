#include "data/registration/UploadState.h"

namespace lumvard::registration {

namespace {

// A new record after what the police already have starts a fresh round of sending.
UploadState fresh(const QString &records) {
    UploadState s;
    s.records = records;
    return s;
}

} // namespace

bool IsDue(const UploadState &state) {
    return state.status != UploadStatus::Sent;
}

UploadState NextUploadState(const UploadState &state, UploadEvent event, const QString &error) {
    UploadState s = state;
    const bool sent = state.status == UploadStatus::Sent;
    const bool checkInDue = !sent && state.records.contains(UploadRecord::CheckIn);
    const bool departureDue = !sent && state.records.contains(UploadRecord::Departure);
    switch (event) {
    case UploadEvent::Registered:
        return fresh(UploadRecord::CheckIn);
    case UploadEvent::Corrected:
        if (sent) return fresh(UploadRecord::Correction);
        // A check-in or correction not yet sent goes out with the details as they are now.
        if (checkInDue || state.records.contains(UploadRecord::Correction)) return s;
        s.records = UploadRecord::Correction + state.records;
        return s;
    case UploadEvent::Departed:
        if (sent) return fresh(UploadRecord::Departure);
        if (!departureDue) s.records += UploadRecord::Departure;
        return s;
    case UploadEvent::Cancelled:
        // Never reported: nothing to tell the police. Reported: the guest is no longer there.
        if (checkInDue) {
            s.erase = true;
            return s;
        }
        if (sent) return fresh(UploadRecord::Departure);
        if (!departureDue) s.records += UploadRecord::Departure;
        return s;
    case UploadEvent::Sent:
        s.status = UploadStatus::Sent;
        s.attempts = state.attempts + 1;
        s.error.clear();
        return s;
    case UploadEvent::SendFailed:
        s.status = UploadStatus::Failed;
        s.attempts = state.attempts + 1;
        s.error = error;
        return s;
    }
    return s;
}

} // namespace lumvard::registration
