#pragma once
// The guest registration LKDJK: every person of a stay (the main guest and the companions) with the
// items of the public-security registration, and where each stands with the police upload
// (UploadState.h). The check-in windows register a stay's people inside the check-in's own
// transaction; the checkout records the departure inside the settlement's; a correction is a write
// of its own, made only from the row the operator saw.
//
// Document numbers are the most sensitive data the program holds: lists, prints and exports show
// them through DocumentMask.h.
#include "data/registration/CodeTables.h"
#include "data/registration/UploadState.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace lumvard::platform {
class Connection;
}

namespace lumvard::registration {

inline const QString kRegistrationTable = QStringLiteral("LKDJK");

struct Guest {
    QString number;                              // F117_01, 8 digits: given when written
    QString checkInNo;                           // F117_02: the check-in (RZK F104_01)
    bool mainGuest = false;                      // F117_03: "是" for the one the check-in row names
    QString name;                                // F117_04
    QString sex;                                 // F117_05: code of Sexes()
    QString ethnicity;                           // F117_06: code of Ethnicities()
    QDate birthDate;                             // F117_07
    QString documentKind = DocumentCode::IdCard; // F117_08: code of DocumentKinds()
    QString documentNo;                          // F117_09
    QString address;                             // F117_10
    QString nationality = kChina;                // F117_11: code of Nationalities()
    QString latinName;                           // F117_12: foreign guests
    QString visaKind;                            // F117_13: visa or residence permit kind ("L", "Z", ...)
    QString visaNo;                              // F117_14
    QDate visaValidUntil;                        // F117_15
    QDateTime arrivedAt;                         // F117_16
    QDateTime leftAt;                            // F117_17: invalid while staying
    UploadState upload;                          // F117_18 .. F117_21
    QDateTime sentAt;                            // F117_22: when the file that last held it was complete
    QString sentFile;                            // F117_23: that file's name
    QString operatorCode;                        // F117_24: who registered or last corrected it

    // Not a mainland guest: the 临时住宿登记 and the foreign fields of the upload apply.
    bool isForeign() const { return nationality != kChina; }
    // The person's details as typed (what a correction compares), without number, stay and state.
    bool sameDetails(const Guest &other) const;
};

// Checks a person before they are written and fills what the document says: a 居民身份证 number is
// checked (IdNumber.h: the refusal names the fault, "身份证号码校验位不符,请核对" for a wrong check
// character) and gives sex and birth date; names, codes and widths are checked. Raises lumvard::Error
// with the operator's message; the window calls it on leaving the number field, every writer again.
void PrepareGuest(Guest &guest, const QDate &today);

// Registers the people of check-in `checkInNo` inside the caller's open transaction (raises
// lumvard::Error outside one): `guests[0]` is the main guest, the others the companions. Each is
// prepared (PrepareGuest), numbered and written with the record "入住" waiting; the numbers are left
// in `guests`. A document twice in the list raises before anything is written; one the stay already
// holds is refused by the table's unique index (platform::DbError).
void RegisterGuests(platform::Connection &conn, const QString &checkInNo, const QDateTime &arrivedAt,
                    QList<Guest> &guests, const QString &operatorCode);

// The companions a check-in row counts (F104_13) for the people registered with it.
inline int CompanionCount(const QList<Guest> &guests) {
    return guests.isEmpty() ? 0 : int(guests.size()) - 1;
}

// The people of a stay, the main guest first.
QList<Guest> StayGuests(platform::Connection &conn, const QString &checkInNo);
// One registration; nullopt when there is none of that number.
std::optional<Guest> ReadGuest(platform::Connection &conn, const QString &number);

// The registrations with records to send, oldest first, each with its room (RZK F104_02; empty when the
// check-in row is gone). `lock`: the rows stay locked until the caller's transaction ends (the export).
struct DueRegistration {
    Guest guest;
    QString room;
};
QList<DueRegistration> DueRegistrations(platform::Connection &conn, bool lock);

// The guests of the stay leave at `leftAt`: each row still staying gets its departure and the record
// "退房". Joins the caller's transaction (the checkout's) or makes its own. Returns the rows changed.
int RecordDeparture(platform::Connection &conn, const QString &checkInNo, const QDateTime &leftAt);

// Corrects a person's details from the row the operator saw (`seen`, as read): false with nothing
// written when another workstation changed or erased it meanwhile. A row the police already have
// gets the record "修改"; one not yet sent goes out corrected. The stay, main-guest flag, times and
// upload columns of `corrected` are not written.
bool CorrectGuest(platform::Connection &conn, const Guest &seen, Guest &corrected,
                  const QString &operatorCode, const QDate &today);
inline const QString kRegistrationChangedMessage =
    QStringLiteral("该旅客登记已由其他工作站修改,请刷新后重试!");

// The check-in was undone: rows the police never heard of are erased, the others get the record
// "退房" at `at`. Joins the caller's transaction or makes its own. Returns the rows erased.
int CancelStayRegistration(platform::Connection &conn, const QString &checkInNo, const QDateTime &at);

// A guest seen before, by document number: the details of their latest stay and how many stays the
// number has.
struct ReturningGuest {
    Guest last;
    int stays = 0;
};
std::optional<ReturningGuest> FindReturningGuest(platform::Connection &conn, const QString &documentNo);

// The kept period, in years, when the configuration names none (LvKeZiLiaoBaoLiuNian).
inline constexpr int kDefaultKeptYears = 3;
// Erases the registrations of stays that ended before `today` less `keptYears` years (a row without a
// departure counts from its arrival once its check-in is closed or gone; a guest still staying is
// kept), in one transaction. Returns how many rows went. The night audit calls it.
int EraseExpiredRegistrations(platform::Connection &conn, const QDate &today,
                              int keptYears = kDefaultKeptYears);

// Every registration of one document number, oldest first ("导出本人资料").
QList<Guest> PersonRegistrations(platform::Connection &conn, const QString &documentNo);
// Writes them as a spreadsheet for the person (names, not codes; the number in full: it is theirs).
// Raises lumvard::FileError when the file cannot be written.
void WritePersonRecords(const QString &path, const QList<Guest> &guests);

// The upgrade of a database made before the registration: each check-in gets its main guest's row
// from RZK (name, document, address, arrival; sex and birth date from a valid 居民身份证 number), as
// already sent (they predate the upload). Runs inside the transaction that creates LKDJK; returns the
// rows written.
int SeedRegistrationsFromCheckIns(platform::Connection &conn);

} // namespace lumvard::registration
