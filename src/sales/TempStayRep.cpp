/*
 * Builds the printable registration form of one foreign guest as a banded report: a two-line
 * title, a detail band of fourteen captioned fields set two to a line, and a summary with the
 * hotel's name, the signature blanks and the print date. The constructor does all the work. The
 * texts come from the Guest record, with codes turned into names through the registration lookups.
 */
#include "sales/TempStayRep.h"

#include "data/registration/DocumentMask.h"
#include "foundation/TextFormats.h"

namespace lumvard::sales {

using namespace registration;

namespace {

using platform::ReportBand;
using platform::ReportFont;

// Rows of the form: caption and what it holds, two to a line.
struct FormCell {
    // Object name given to the value's label, so a field of the printed form can be found by name.
    const char *name;
    const char *caption;
    QString value;
};

} // namespace

TLSZSRep::TLSZSRep(const Guest &g, const QString &room, const QString &house, bool mayViewNumbers)
    : BandedReport(QStringLiteral("境外人员临时住宿登记表")) {
    setMargins(20, 15, 20, 15);
    setDefaultFont(ReportFont{QStringLiteral("SimSun"), 11, false, false});
    setBandHeight(ReportBand::Title, 30);
    setBandHeight(ReportBand::Detail, 120);
    setBandHeight(ReportBand::Summary, 40);
    addLabel(ReportBand::Title, 0, 4, QStringLiteral("境外人员临时住宿登记表"))
        .named(QStringLiteral("QRLTitle"))
        .withFont(ReportFont{QStringLiteral("SimHei"), 18, true, false})
        .aligned(Qt::AlignHCenter, 170);
    addLabel(ReportBand::Title, 0, 16, QStringLiteral("REGISTRATION FORM OF TEMPORARY RESIDENCE"))
        .aligned(Qt::AlignHCenter, 170);
    // An unknown document kind code gives null here, and the form then prints the code itself.
    const DocumentKind *kind = FindDocumentKind(g.documentKind);
    // The nationality prints as its name followed by its code, and both the document and the visa
    // number pass through ShownDocumentNo, so the operator's right decides whether they print in
    // full.
    const FormCell cells[] = {
        {"QRSurname", "英文姓名 Name", g.latinName},
        {"QRName", "中文姓名 Chinese name", g.name},
        {"QRSex", "性别 Sex", NameOf(Sexes(), g.sex)},
        {"QRBirth", "出生日期 Date of birth", formatDate(g.birthDate)},
        {"QRNation", "国籍或地区 Nationality",
         NameOf(Nationalities(), g.nationality) + QLatin1Char(' ') + g.nationality},
        {"QRDocKind", "证件种类 Travel document", kind ? kind->name : g.documentKind},
        {"QRDocNo", "证件号码 Document No.", ShownDocumentNo(g.documentNo, mayViewNumbers)},
        {"QRVisaKind", "签证(注)种类 Visa type", g.visaKind},
        {"QRVisaNo", "签证号码 Visa No.", ShownDocumentNo(g.visaNo, mayViewNumbers)},
        {"QRVisaUntil", "停留有效期至 Valid until", formatDate(g.visaValidUntil)},
        {"QRArrived", "抵店日期 Date of arrival", formatDateTime(g.arrivedAt)},
        {"QRLeft", "离店日期 Date of departure", formatDateTime(g.leftAt)},
        {"QRRoom", "房号 Room No.", room},
        {"QRNumber", "登记号 Registration No.", g.number},
    };
    double y = 2;
    for (size_t i = 0; i < std::size(cells); ++i) {
        // Even cells go to the left column (x 0) and odd ones to the right (x 85); each column is
        // 82 wide, which leaves a gap of 3.
        const double x = (i % 2) * 85;
        addLabel(ReportBand::Detail, x, y, QString::fromUtf8(cells[i].caption))
            .withFont(ReportFont{QStringLiteral("SimSun"), 8, false, false});
        // Values are clipped to the column rather than wrapped, so a long name cannot run into the
        // next line.
        addLabel(ReportBand::Detail, x, y + 5, cells[i].value)
            .named(QString::fromLatin1(cells[i].name))
            .aligned(Qt::AlignLeft, 82)
            .fitting(platform::TextFit::Clip);
        addRule(ReportBand::Detail, x, y + 11, 82);
        // A line is 16 high: caption at y, value at y+5, rule at y+11. The 14 cells make 7 lines,
        // so the last starts at y 98 and its rule sits at 109, inside the 120-high detail band.
        if (i % 2 == 1) y += 16;
    }
    addLabel(ReportBand::Summary, 0, 4, QStringLiteral("旅馆名称 Hotel: ") + house)
        .named(QStringLiteral("QRHouse"));
    addLabel(ReportBand::Summary, 0, 14, QStringLiteral("旅客签名 Signature:"));
    addLabel(ReportBand::Summary, 90, 14, QStringLiteral("接待人 Receptionist:"));
    addLabel(ReportBand::Summary, 0, 26, QStringLiteral("打印日期:"));
    addPrintDate(ReportBand::Summary, 20, 26);
}

} // namespace lumvard::sales
