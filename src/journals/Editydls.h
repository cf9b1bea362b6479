#pragma once
// "修改预定流水": corrects or deletes rows of the reservation journal KRYDK.
#include "lists/JournalEditor.h"

namespace lumvard::journals {

class TFEditydls : public lists::JournalEditor {
    Q_OBJECT
public:
    explicit TFEditydls(QWidget *parent = nullptr);
    platform::Query &Q106 = query();
};

// The window's description.
const lists::QueryWindowDef &TFEditydlsDef();

} // namespace lumvard::journals
