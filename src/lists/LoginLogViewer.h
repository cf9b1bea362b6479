#pragma once
// "登录日志": the login log DLRZK, read-only, on the list window shape: who logged in, failed or left,
// when, and on which workstation. Opened from "系统维护" → "登录日志" by those with that right.
#include "lists/QueryWindow.h"

namespace lumvard::lists {

class TFDlrz : public QueryWindow {
    Q_OBJECT
public:
    explicit TFDlrz(QWidget *parent = nullptr);
};

// The description of the window.
const QueryWindowDef &LoginLogViewerDef();

} // namespace lumvard::lists
