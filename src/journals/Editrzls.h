#pragma once
// "修改入住流水": corrects or deletes rows of the check-in journal RZK. Deleting a check-in leaves its room
// status as it is.
#include "lists/JournalEditor.h"

namespace lumvard::journals {

class TFeditrzls : public lists::JournalEditor {
    Q_OBJECT
public:
    explicit TFeditrzls(QWidget *parent = nullptr);
    platform::Query &Q104 = query();
};

// The window's description.
const lists::QueryWindowDef &TFeditrzlsDef();

} // namespace lumvard::journals
