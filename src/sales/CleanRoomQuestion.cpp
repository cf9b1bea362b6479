/*
 * Goes on when housekeeping gives no question for the room; otherwise the operator's answer
 * decides.
 */
#include "sales/CleanRoomQuestion.h"

#include "data/DM.h"
#include "data/housekeeping/CleanState.h"
#include "foundation/XDias.h"

namespace lumvard::sales {

bool ConfirmRoomNotClean(const QString &room) {
    const QString question = housekeeping::NotCleanQuestion(FDM().DBConn, room);
    return question.isEmpty() || AskConfirm(question);
}

} // namespace lumvard::sales
