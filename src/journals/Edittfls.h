#pragma once
// "修改客房收入流水": corrects or deletes rows of the room-income journal KRXFK. The day and month keys of
// the reports (F105_10, F105_11) are not shown and stay as they were.
#include "lists/JournalEditor.h"

namespace lumvard::journals {

class TFEdittfls : public lists::JournalEditor {
    Q_OBJECT
public:
    explicit TFEdittfls(QWidget *parent = nullptr);
    platform::Query &Q105 = query();
};

// The window's description.
const lists::QueryWindowDef &TFEdittflsDef();

} // namespace lumvard::journals
