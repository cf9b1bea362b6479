#pragma once
// "旅客信息上传": the guest registrations with the police upload, on the list window shape. It opens on
// the registrations not yet sent (their records 入住 / 修改 / 退房, state 待上传 / 失败, attempts and
// error); "查询" lists any by state, time, name, stay or document. "导出" writes what is due into the
// upload folder (data/registration/UploadExport.h); "临时住宿登记表" prints a foreign guest's form;
// "导出本人资料" writes one person's registrations to a file for them. Document numbers show masked
// unless the operator holds "查看证件号码", in the list, its print and its spreadsheet.
#include "lists/QueryWindow.h"

namespace lumvard::registration {

class TFPolice : public lists::QueryWindow {
    Q_OBJECT
public:
    explicit TFPolice(QWidget *parent = nullptr);

    void BExportClick();
    void BFormClick();
    void BSelfClick();

    // The registrations not yet sent, as the window opens on them.
    void showDue();

protected:
    void runOwn(const QString &name) override;
};

// The description of the window.
const lists::QueryWindowDef &PoliceDef();

// The right "旅客信息上传" (the menu item's caption), checked again where "导出" runs.
inline const QString kPoliceUploadRight = QStringLiteral("旅客信息上传");

} // namespace lumvard::registration
