// The upload state of a registration: the records the police still lack and the state of its send,
// through every event in the orders a stay meets them.
#include "data/registration/UploadState.h"

#include <gtest/gtest.h>

using namespace lumvard::registration;

namespace {

// Every story starts from the state NextUploadState builds from a default state on Registered,
// then applies each event in order. Only SendFailed carries a reason, so every failed send in a
// story records the same text in error.
UploadState after(std::initializer_list<UploadEvent> events) {
    UploadState s = NextUploadState({}, UploadEvent::Registered);
    for (UploadEvent e : events)
        s = NextUploadState(s, e, e == UploadEvent::SendFailed ? QStringLiteral("磁盘已满") : QString());
    return s;
}

// One story: the events applied after registration, and the records, status, attempt count and
// erase flag expected once the last event is applied.
struct StateCase {
    const char *story;
    std::initializer_list<UploadEvent> events;
    const char *records;
    const char *status;
    int attempts;
    bool erase;
};

TEST(UploadState, EachStoryLeavesTheRecordsThePoliceLack) {
    using E = UploadEvent;
    // Read as rules: Sent counts an attempt and marks the records 已上传; a later Corrected or
    // Departed resets attempts to 0 and status to 待上传 while the records grow to say what is new.
    // "failed twice then sent" shows attempts adding up to 3 across failures. Cancelled sets erase
    // only while nothing has been sent; after a send it instead leaves a departure (退房) to send.
    const StateCase cases[] = {
        {"registered", {}, "入住", "待上传", 0, false},
        {"sent", {E::Sent}, "入住", "已上传", 1, false},
        {"sent then corrected", {E::Sent, E::Corrected}, "修改", "待上传", 0, false},
        {"corrected before sending", {E::Corrected}, "入住", "待上传", 0, false},
        {"corrected twice after sending", {E::Sent, E::Corrected, E::Corrected}, "修改", "待上传", 0, false},
        {"cancelled before sending", {E::Cancelled}, "入住", "待上传", 0, true},
        {"cancelled after a failed send", {E::SendFailed, E::Cancelled}, "入住", "失败", 1, true},
        {"cancelled after sending", {E::Sent, E::Cancelled}, "退房", "待上传", 0, false},
        {"departure after a failed send", {E::SendFailed, E::Departed}, "入住退房", "失败", 1, false},
        {"departure after sending", {E::Sent, E::Departed}, "退房", "待上传", 0, false},
        {"departure twice", {E::Sent, E::Departed, E::Departed}, "退房", "待上传", 0, false},
        {"departure then correction", {E::Sent, E::Departed, E::Corrected}, "修改退房", "待上传", 0, false},
        {"correction then departure", {E::Sent, E::Corrected, E::Departed}, "修改退房", "待上传", 0, false},
        {"check-in and departure sent together", {E::Departed, E::Sent}, "入住退房", "已上传", 1, false},
        {"failed twice then sent", {E::SendFailed, E::SendFailed, E::Sent}, "入住", "已上传", 3, false},
        {"departure sent, then corrected",
         {E::Sent, E::Departed, E::Sent, E::Corrected},
         "修改",
         "待上传",
         0,
         false},
    };
    // Each story is rebuilt from a fresh registered state, so no case depends on another;
    // streaming c.story names the story that failed.
    for (const StateCase &c : cases) {
        const UploadState s = after(c.events);
        EXPECT_EQ(s.records, QString::fromUtf8(c.records)) << c.story;
        EXPECT_EQ(s.status, QString::fromUtf8(c.status)) << c.story;
        EXPECT_EQ(s.attempts, c.attempts) << c.story;
        EXPECT_EQ(s.erase, c.erase) << c.story;
    }
}

// The failure reason survives a Departed event and is cleared only by Sent, while IsDue turns
// false only once the send has succeeded.
TEST(UploadState, AFailureKeepsItsReasonUntilASendSucceeds) {
    UploadState s = after({UploadEvent::SendFailed});
    EXPECT_EQ(s.error, QStringLiteral("磁盘已满"));
    EXPECT_TRUE(IsDue(s));
    s = NextUploadState(s, UploadEvent::Departed);
    EXPECT_EQ(s.error, QStringLiteral("磁盘已满"));
    s = NextUploadState(s, UploadEvent::Sent);
    EXPECT_TRUE(s.error.isEmpty());
    EXPECT_FALSE(IsDue(s));
}

} // namespace
