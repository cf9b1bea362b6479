/*
 * The main window: it registers every business window under the object name of its menu item,
 * builds the menu bar from a fixed design and sends each item, by that name, through openItem
 * either to a window action of the frame or to the registry. The status bar shows operator, clock,
 * database type and business day; the day is read again once a minute, after a commit and whenever
 * the application becomes active. A timer cycles the pictures of the MainImg folder as the MDI
 * background, and an IdleLock locks the frame after the configured idle time. instance() and the
 * window opener point at the most recently constructed TMainForm.
 */
#include "shell/Main.h"

#include "audit/NightAudit.h"
#include "bookings/AdvBook.h"
#include "bookings/AdvQuery.h"
#include "bookings/Arrivals.h"
#include "bookings/RoomChart.h"
#include "data/DM.h"
#include "data/audit/BusinessDay.h"
#include "data/security/LoginLog.h"
#include "foundation/Clock.h"
#include "foundation/TextFormats.h"
#include "foundation/XDias.h"
#include "foundation/gui/HelpFile.h"
#include "foundation/gui/HelpWindow.h"
#include "frontdesk/DJroom.h"
#include "frontdesk/KFDJCX.h"
#include "frontdesk/SetYJBJ.h"
#include "frontdesk/TFDJCX.h"
#include "frontdesk/TFroom.h"
#include "housekeeping/Housekeeping.h"
#include "journals/Editrzls.h"
#include "journals/Edittfls.h"
#include "journals/Editydls.h"
#include "ledger/Jbbb.h"
#include "ledger/Skrbb.h"
#include "ledger/Xfrz.h"
#include "ledger/Xfxm.h"
#include "lists/ChangeLogViewer.h"
#include "lists/LoginLogViewer.h"
#include "maintenance/BakRes.h"
#include "maintenance/Klsz.h"
#include "maintenance/SetCZY.h"
#include "platform/gui/FirstShow.h"
#include "platform/gui/WindowOpener.h"
#include "registration/Police.h"
#include "reports/DayFx.h"
#include "reports/Kpi.h"
#include "reports/Monthfx.h"
#include "reports/Roomfx.h"
#include "reports/Rzxjqjbb.h"
#include "reports/Rzxjrbb.h"
#include "reports/Tfxjqjbb.h"
#include "reports/Tfxjrbb.h"
#include "reports/Ydxjqjbb.h"
#include "reports/Ydxjrbb.h"
#include "reservations/QXroom.h"
#include "reservations/QueryYD.h"
#include "reservations/YDroom.h"
#include "reservations/ZRroom.h"
#include "rooms/Addroom.h"
#include "rooms/Delroom.h"
#include "rooms/Editroom.h"
#include "rooms/Queryroom.h"
#include "shell/About.h"
#include "shell/IdleLock.h"
#include "shell/MdiArrange.h"
#include "shell/MenuRights.h"
#include "shell/Pass.h"
#include "shell/SetDCon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace lumvard::shell {

// The names must match the object names in menuDesign, because openItem looks an item up by its
// name; an item left unregistered shows "该功能尚未提供".
void registerBusinessWindows(WindowRegistry &r) {
    // One line per business window: the menu item that opens it and its opening pattern.
    r.add<TFSetCon>(QStringLiteral("N49"), WindowPattern::Once);
    r.add<rooms::TFaddroom>(QStringLiteral("N40"), WindowPattern::Once);
    r.add<rooms::TFdelroom>(QStringLiteral("N41"), WindowPattern::Once);
    r.add<rooms::TFeditroom>(QStringLiteral("MenuItem10"), WindowPattern::Once);
    r.add<rooms::TFqueryroom>(QStringLiteral("N51"), WindowPattern::Once);
    r.add<reservations::TFYDroom>(QStringLiteral("MenuItem13"), WindowPattern::Once);
    r.add<reservations::TFQXroom>(QStringLiteral("MenuItem15"), WindowPattern::Once);
    r.add<reservations::TFZRroom>(QStringLiteral("MenuItem14"), WindowPattern::Once);
    r.add<frontdesk::TFDJroom>(QStringLiteral("MenuItem17"), WindowPattern::Once);
    r.add<frontdesk::TFBJYJ>(QStringLiteral("N4"), WindowPattern::Once);
    r.add<frontdesk::TFTFDJ>(QStringLiteral("N2"), WindowPattern::Once);
    r.add<ledger::TFXfrz>(QStringLiteral("NCharge"), WindowPattern::Once);
    r.add<ledger::TFSkrbb>(QStringLiteral("NPayDay"), WindowPattern::Front);
    r.add<ledger::TFJbbb>(QStringLiteral("NShift"), WindowPattern::Once);
    r.add<ledger::TFXfxm>(QStringLiteral("NXfxm"), WindowPattern::Once);
    r.add<maintenance::TFczy>(QStringLiteral("N57"), WindowPattern::Front);
    r.add<maintenance::TFKlsz>(QStringLiteral("N58"), WindowPattern::Once);
    r.add<maintenance::TFBakRes>(QStringLiteral("N59"), WindowPattern::Once);
    r.add<lists::TFDlrz>(QStringLiteral("NLoginLog"), WindowPattern::Once);
    r.add<reservations::TFQueryYD>(QStringLiteral("N43"), WindowPattern::Once);
    r.add<bookings::TFAdvBook>(QStringLiteral("NAdvBook"), WindowPattern::Once);
    r.add<bookings::TFAdvQuery>(QStringLiteral("NAdvQuery"), WindowPattern::Once);
    r.add<bookings::TFArrivals>(QStringLiteral("NArrivals"), WindowPattern::Front);
    r.add<bookings::TFRoomChart>(QStringLiteral("NRoomChart"), WindowPattern::Front);
    r.add<housekeeping::TFHousekeeping>(QStringLiteral("NClean"), WindowPattern::Once);
    r.add<frontdesk::TFKFDJCX>(QStringLiteral("N44"), WindowPattern::Once);
    r.add<frontdesk::TFTFDJCX>(QStringLiteral("N45"), WindowPattern::Once);
    r.add<registration::TFPolice>(QStringLiteral("NPolice"), WindowPattern::Front);
    r.add<audit::TFNightAudit>(QStringLiteral("NNightAudit"), WindowPattern::Once);
    r.add<journals::TFEditydls>(QStringLiteral("MenuItem25"), WindowPattern::Once);
    r.add<journals::TFEdittfls>(QStringLiteral("N47"), WindowPattern::Once);
    r.add<journals::TFeditrzls>(QStringLiteral("N46"), WindowPattern::Once);
    r.add<lists::TFViewxgls>(QString::fromLatin1(lists::kChangeLogItem),
                             WindowPattern::Once); // from the editors
    r.add<reports::TFroomfx>(QStringLiteral("N53"), WindowPattern::Once);
    r.add<reports::TFDayFx>(QStringLiteral("N54"), WindowPattern::Once);
    r.add<reports::TFMonthfx>(QStringLiteral("N55"), WindowPattern::Once);
    r.add<reports::TFKpi>(QStringLiteral("NKpi"), WindowPattern::Front);
    r.add<reports::TFydxjrbb>(QStringLiteral("PDA1"), WindowPattern::Front);
    r.add<reports::TFrzxjrbb>(QStringLiteral("MenuItem20"), WindowPattern::Front);
    r.add<reports::TFtfxjrbb>(QStringLiteral("MenuItem21"), WindowPattern::Front);
    r.add<reports::TFydxjqjbb>(QStringLiteral("MenuItem23"), WindowPattern::Front);
    r.add<reports::TFrzxjqjbb>(QStringLiteral("N48"), WindowPattern::Front);
    r.add<reports::TFtfxjqjbb>(QStringLiteral("N50"), WindowPattern::Front);
    // openItem catches MenuItem32 before the registry; MenuItem32Click opens this window only when
    // the help found is the HTML guide.
    r.add<TFHelp>(QStringLiteral("MenuItem32"), WindowPattern::Front); // the guide ("帮助")
}

namespace {

// The most recently constructed main window; its destructor clears it.
TMainForm *g_mainForm = nullptr;

struct MenuEntry {
    const char *name;
    const char *caption; // "-" for a separator
    // The designed click handler's name is kept only as a property; dispatch goes by the object
    // name.
    const char *handler;
};

struct TopEntry {
    const char *name;
    const char *caption;
    // Stored as the "tag" property of the top action; the design gives 1 to 初始数据, 窗口 and the three
    // plain items and 0 to the rest.
    int tag;
    const char *handler; // top-level items without a sub-menu
    std::vector<MenuEntry> items;
};

// The main menu as designed: object names, captions, tags and handlers.
const std::vector<TopEntry> &menuDesign() {
    // Built on the first call and kept for the program's lifetime.
    static const std::vector<TopEntry> design = {
        {"N1",
         "初始数据",
         1,
         nullptr,
         {{"N49", "设置数据库连接", "N49Click"}, {"NXfxm", "消费项目设置", "NXfxmClick"}}},
        {"MenuItem9",
         "客房管理",
         0,
         nullptr,
         {{"N40", "添加新客房", "N40Click"},
          {"N41", "删除旧客房", "N41Click"},
          {"MenuItem10", "编辑客房", "N11Click"},
          {"MenuItem11", "-", nullptr},
          {"N51", "客房查询", "N51Click"},
          {"NRoomChart", "房态日历", "NRoomChartClick"},
          {"NClean", "客房清洁", "NCleanClick"}}},
        {"MenuItem12",
         "销售管理",
         0,
         nullptr,
         {{"MenuItem13", "客房预定", "MenuItem13Click"},
          {"MenuItem14", "预定转入住", "N20Click"},
          {"MenuItem15", "取消预定", "N16Click"},
          {"N42", "-", nullptr},
          {"N43", "预定查询", "N43Click"},
          {"NAdvSep", "-", nullptr},
          {"NAdvBook", "客房预订", "NAdvBookClick"},
          {"NAdvQuery", "预订查询", "NAdvQueryClick"},
          {"NArrivals", "今日抵离", "NArrivalsClick"}}},
        {"MenuItem16",
         "前台收银",
         0,
         nullptr,
         {{"MenuItem17", "入住登记", "N24Click"},
          {"MenuItem18", "-", nullptr},
          {"N4", "补交押金", "N4Click"},
          {"NCharge", "消费入帐", "NChargeClick"},
          {"N5", "-", nullptr},
          {"N2", "退房登记", "N2Click"},
          {"N3", "-", nullptr},
          {"N44", "客房登记查询", "N44Click"},
          {"N45", "退房登记查询", "N45Click"},
          {"NPoliceSep", "-", nullptr},
          {"NPolice", "旅客信息上传", "NPoliceClick"},
          {"NAuditSep", "-", nullptr},
          {"NNightAudit", "夜审", "NNightAuditClick"}}},
        {"MenuItem24",
         "修改流水",
         0,
         nullptr,
         {{"MenuItem25", "修改预定流水", "MenuItem25Click"},
          {"N47", "修改客房收入流水", "N47Click"},
          {"N46", "修改入住流水", "N46Click"}}},
        {"N52",
         "经理查询",
         0,
         nullptr,
         {{"N53", "客房状态图", "N53Click"},
          {"N54", "客房收入日趋势分析", "N54Click"},
          {"N55", "客户收入月均势分析", "N55Click"},
          {"NKpi", "经营指标", "NKpiClick"}}},
        {"MenuItem19",
         "报表",
         0,
         nullptr,
         {{"PDA1", "预定现金日报表", "PDA1Click"},
          {"MenuItem20", "入住现金日报表", "MenuItem20Click"},
          {"MenuItem21", "客房收入日报表", "MenuItem21Click"},
          {"MenuItem22", "-", nullptr},
          {"MenuItem23", "预定现金期间报表", "MenuItem23Click"},
          {"N48", "入住现金期间报表", "N48Click"},
          {"N50", "客房收入期间报表", "N50Click"},
          {"NPayLine", "-", nullptr},
          {"NPayDay", "收款日报表", "NPayDayClick"},
          {"NShift", "交班报表", "NShiftClick"}}},
        {"N56",
         "系统维护",
         0,
         nullptr,
         {{"N57", "操作员设置", "N57Click"},
          {"N58", "口令设置", "N58Click"},
          {"N59", "数据备份", "N59Click"},
          {"NLoginLog", "登录日志", "NLoginLogClick"}}},
        {"MenuItem30",
         "窗口",
         1,
         nullptr,
         {{"MenuItem31", "平铺", "N37Click"}, {"N38", "层叠", "N38Click"}, {"N39", "排列", "N39Click"}}},
        {"MenuItem32", "帮助", 1, "MenuItem32Click", {}},
        {"MenuItem33", "关于", 1, "N31Click", {}},
        {"MenuItem34", "退出系统", 1, "N32Click", {}},
    };
    return design;
}

} // namespace

BackgroundArea::BackgroundArea(QWidget *parent)
    : QMdiArea(parent) {
    setObjectName(QStringLiteral("BackgroundArea"));
}

void BackgroundArea::setPicture(const QPixmap &picture) {
    m_picture = picture;
    // Repaints the viewport, which paintEvent draws on.
    viewport()->update();
}

QSize BackgroundArea::minimumSizeHint() const {
    return {240, 160};
}

void BackgroundArea::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // The background runs from teal at the top to grey at the bottom over the whole viewport.
    g.setColorAt(0, QColor(0, 128, 128));
    g.setColorAt(1, QColor(160, 164, 168));
    p.fillRect(r, g);
    if (!m_picture.isNull()) {
        const QRect pic(QPoint(0, 0), m_picture.deviceIndependentSize().toSize());
        // The picture is drawn at its device-independent size, centred on the viewport; it is
        // never scaled, so a larger one is cut off at the edges.
        p.drawPixmap(pic.translated(r.center() - pic.center()), m_picture);
    }
}

TMainForm::TMainForm(TFDM &dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
    , m_registry(nullptr) {
    ensureResources();
    // Set before anything else is built, so instance() already works for windows created during
    // construction.
    g_mainForm = this;
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Lumvard"));
    setWindowIcon(QIcon(QStringLiteral(":/lumvard/lumvard.png")));
    // The designed size, on a smaller screen its available area.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // E.g. with an available area of 1280×720 the window gets 1016×684; with 800×600 it gets
    // 800×600.
    resize(screen ? QSize(1016, 684).boundedTo(screen->availableSize()) : QSize(1016, 684));

    area = new BackgroundArea(this);
    setCentralWidget(area);
    // Replaced here by a registry bound to the area, before any window is registered.
    m_registry = WindowRegistry(area);
    registerBusinessWindows(m_registry);
    // A window opens another by its menu item through the registry (the arrivals open the check-in).
    platform::SetWindowOpener([this](const QString &item) { return m_registry.open(item); });

    buildMenu();
    buildStatusBar();

    // FormCreate
    m_pictureIndex = 0;
    buildPictureList();
    // 3000 ms between pictures; Timer2Timer stops changing pictures while the interval is below
    // 1000.
    m_interval = 3000;
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(m_interval);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    Timer2->start();

    const AppContextRecord &ctx = AppContext();
    SOper->setText(ctx.OperatorCode + QLatin1Char('|') + ctx.OperatorName);
    RSDType->setText(ctx.DbType);
    // With an Access database the connection item is hidden.
    if (ctx.DbType == QLatin1String("Access")) menuItem(QStringLiteral("N49"))->setVisible(false);
    setWindowTitle(ctx.OrgName + QLatin1Char('-') + QStringLiteral("Lumvard"));
    // Rights and the vendor text are applied at the first show, not during construction.
    platform::OnFirstShow(this, [this] { FormShow(); });
    // With IdleLockMinutes 0 or less the lock never arms; its login reuses runLogin on the data
    // module, and leaving the login ends the event loop with code 0.
    m_idleLock = new IdleLock(area, ctx.IdleLockMinutes,
                              {.login = [this] { return runLogin(m_dm); },
                               .operatorChanged = [this] { operatorChanged(); },
                               .exit = [] { QCoreApplication::exit(0); }},
                              this);
}

TMainForm::~TMainForm() {
    // Only the registered instance clears the global pointer and the opener, so destroying an
    // older window leaves a newer one's in place.
    if (g_mainForm == this) {
        g_mainForm = nullptr;
        platform::SetWindowOpener({});
    }
}

TMainForm *TMainForm::instance() {
    return g_mainForm;
}

QString TMainForm::vendorText() {
    return QStringLiteral("Tesklo 软件工作室 · 客房前台管理系统");
}

void TMainForm::buildMenu() {
    MM = menuBar();
    MM->setObjectName(QStringLiteral("MM"));
    for (const TopEntry &top : menuDesign()) {
        const QString name = QString::fromLatin1(top.name);
        QAction *topAction = nullptr;
        // A top entry without items becomes a plain action on the bar itself; like every item, it
        // calls openItem with its object name.
        if (top.items.empty()) {
            topAction = MM->addAction(QString::fromUtf8(top.caption));
            const QString handler = QString::fromLatin1(top.handler);
            topAction->setProperty("handler", handler);
            connect(topAction, &QAction::triggered, this, [this, name] { openItem(name); });
        } else {
            QMenu *menu = MM->addMenu(QString::fromUtf8(top.caption));
            menu->setObjectName(name + QStringLiteral("Menu"));
            // The 窗口 menu rebuilds its list of open windows every time it is about to show.
            if (name == QLatin1String("MenuItem30"))
                connect(menu, &QMenu::aboutToShow, this, [this] { listOpenWindows(); });
            topAction = menu->menuAction();
            for (const MenuEntry &item : top.items) {
                QAction *a = nullptr;
                if (QByteArrayView(item.caption) == "-") {
                    a = menu->addSeparator();
                } else {
                    a = menu->addAction(QString::fromUtf8(item.caption));
                    a->setProperty("handler", QString::fromLatin1(item.handler));
                    const QString itemName = QString::fromLatin1(item.name);
                    connect(a, &QAction::triggered, this, [this, itemName] { openItem(itemName); });
                }
                // Separators get their object names too, so every design entry can be found by
                // menuItem.
                a->setObjectName(QString::fromLatin1(item.name));
            }
        }
        topAction->setObjectName(name);
        topAction->setProperty("tag", top.tag);
    }
}

QAction *TMainForm::menuItem(const QString &name) const {
    // findChild searches recursively, so actions inside the sub-menus are found as well as those
    // on the bar; null for an unknown name.
    return MM->findChild<QAction *>(name);
}

void TMainForm::buildStatusBar() {
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto label = [bar](const QString &name, const QString &text, int stretch = 0) {
        auto *l = new QLabel(text, bar);
        l->setObjectName(name);
        bar->addWidget(l, stretch);
        return l;
    };
    label(QStringLiteral("LOper"), QStringLiteral("操作员："));
    SOper = label(QStringLiteral("SOper"), QString());
    label(QStringLiteral("LTime"), QStringLiteral("时间："));
    Clock = label(QStringLiteral("Clock"), QString());
    label(QStringLiteral("LVersion"), QStringLiteral("版本："));
    Version = label(QStringLiteral("Version"), QStringLiteral("Version 2.0"));
    label(QStringLiteral("LDBType"), QStringLiteral("当前数据库类型："));
    RSDType = label(QStringLiteral("RSDType"), QString());
    label(QStringLiteral("LDay"), QStringLiteral("营业日："));
    SDay = label(QStringLiteral("SDay"), QString());
    // RC takes the stretch and fills the rest of the bar; it receives the vendor text at the first
    // show.
    RC = label(QStringLiteral("RC"), QString(), 1);
    for (QLabel *l : {SOper, Clock, Version, RSDType, SDay})
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto *clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("ClockTimer"));
    auto tick = [this] {
        Clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        // The clock ticks once a second, so the business day is read again after 60 ticks, about
        // once a minute; every read resets the count.
        if (++m_ticks >= 60) readBusinessDay();
    };
    tick();
    connect(clockTimer, &QTimer::timeout, this, tick);
    clockTimer->start(1000);

    readBusinessDay();
    // A close at this workstation: read once the operation that committed has finished.
    connect(&m_dm.DBConn.commits(), &platform::CommitNotifier::committed, this, [this] {
        // Several commits in one operation lead to a single read: m_dayDue holds further ones off
        // until the queued read runs, after control returns to the event loop.
        if (m_dayDue) return;
        m_dayDue = true;
        QTimer::singleShot(0, this, [this] { readBusinessDay(); });
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Returning to the program refreshes the day at once.
        if (state == Qt::ApplicationActive) readBusinessDay();
    });
}

void TMainForm::readBusinessDay() {
    m_ticks = 0;
    m_dayDue = false;
    try {
        // A failed read leaves the day last shown in place.
        SDay->setText(formatDate(OpenBusinessDay(m_dm.DBConn)));
    } catch (const std::exception &) {
        // The status bar never stands in the operator's way: the next read tries again.
    }
}

void TMainForm::buildPictureList() {
    m_pictures.clear();
    const QDir dir(AppContext().ProgramDir + QStringLiteral("MainImg"));
    // Files only, sorted by name so that the show runs the same on every machine.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries)
        m_pictures.append(fi.absoluteFilePath());
}

void TMainForm::Timer2Timer() {
    // Each tick clears the background first, so a file that fails to load leaves none.
    area->setPicture(QPixmap());
    m_shownPicture.clear();
    // An interval below 1000 ms stops the show with the background bare.
    if (m_interval < 1000) return;
    Timer2->setInterval(m_interval);
    ++m_pictureIndex;
    // The index wraps after the last file: with three pictures, index 2 advances to 3 and goes
    // back to 0. Since the index starts at 0 and the first tick advances it, the first picture
    // shown is the second file when there are two or more; with an empty list the index stays 0
    // and nothing loads.
    if (m_pictureIndex > m_pictures.size() - 1) m_pictureIndex = 0;
    if (m_pictureIndex < m_pictures.size()) {
        QPixmap pic;
        // A file that is no picture leaves the background bare until the next tick.
        if (pic.load(m_pictures[m_pictureIndex])) {
            area->setPicture(pic);
            m_shownPicture = m_pictures[m_pictureIndex];
        }
    }
}

void TMainForm::FormShow() {
    // The super operator keeps the menu as built, with every item enabled.
    if (AppContext().OperatorName != QLatin1String("SuperOper"))
        ApplyRights(m_dm, AppContext().OperatorId, MM);
    RC->setText(vendorText());
}

void TMainForm::operatorChanged() {
    const AppContextRecord &ctx = AppContext();
    SOper->setText(ctx.OperatorCode + QLatin1Char('|') + ctx.OperatorName);
    // Any other operator gets the rights stored for their id.
    if (ctx.OperatorName != QLatin1String("SuperOper")) {
        ApplyRights(m_dm, ctx.OperatorId, MM);
        return;
    }
    // The super operator has every item, whatever the previous operator lacked.
    std::vector<RightsItem> tree = menuTree(MM);
    // A std::function lets the lambda call itself for the nested items.
    const std::function<void(std::vector<RightsItem> &)> allow = [&](std::vector<RightsItem> &items) {
        for (RightsItem &item : items) {
            item.enabled = true;
            allow(item.items);
        }
    };
    allow(tree);
    applyTreeToMenu(tree, MM);
}

void TMainForm::openHome() {
    // The room chart opens after login only when the setting asks for it.
    if (!AppContext().ChartAtLogin) return;
    // Opened after the main window has painted, so the login never waits for the chart's read.
    QTimer::singleShot(0, this, [this] {
        const QAction *item = menuItem(QStringLiteral("NRoomChart"));
        // The item's state carries the operator's rights, so the chart opens only for an operator
        // allowed to open it.
        if (!item || !item->isEnabled() || !item->isVisible()) return;
        runGuarded([this] { m_registry.open(QStringLiteral("NRoomChart")); });
    });
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // Answering no leaves the program running with everything as it was.
    if (!AskConfirm(QStringLiteral("确定退出Lumvard码?"))) {
        event->ignore();
        return;
    }
    // The business windows close with the frame.
    area->closeAllSubWindows();
    // A window that refused to close stays in the list, and the program then keeps running.
    if (!area->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // The log is the record, not the gate: leaving never waits on it.
    const AppContextRecord &ctx = AppContext();
    try {
        // The super operator is logged under kSuperOperatorCode rather than its own code.
        WriteLoginLog(m_dm.DBConn,
                      ctx.OperatorName == QLatin1String("SuperOper") ? kSuperOperatorCode : ctx.OperatorCode,
                      kLoginExit, Now());
    } catch (const std::exception &) {
    }
    event->accept();
}

void TMainForm::openItem(const QString &name) {
    // Every menu action goes through here; runGuarded keeps an exception from a handler or an
    // opening window inside this call.
    runGuarded([&] {
        if (name == QLatin1String("MenuItem31"))
            N37Click();
        else if (name == QLatin1String("N38"))
            N38Click();
        else if (name == QLatin1String("N39"))
            N39Click();
        else if (name == QLatin1String("MenuItem32"))
            MenuItem32Click();
        else if (name == QLatin1String("MenuItem33"))
            N31Click();
        else if (name == QLatin1String("MenuItem34"))
            N32Click();
        else if (m_registry.contains(name))
            m_registry.open(name);
        else
            // A window not built yet says so rather than look broken; registering it is enough.
            ShowInfo(QStringLiteral("该功能尚未提供"));
    });
}

void TMainForm::N37Click() {
    TileInside(area);
}

void TMainForm::N38Click() {
    CascadeInside(area);
}

void TMainForm::listOpenWindows() {
    QMenu *menu = MM->findChild<QMenu *>(QStringLiteral("MenuItem30Menu"));
    if (!menu) return;
    // Entries of the previous listing carry the openWindow property and are removed first, so the
    // list never doubles.
    for (QAction *a : menu->actions())
        if (a->property("openWindow").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty()) return;
    QAction *separator = menu->addSeparator();
    separator->setProperty("openWindow", true);
    int n = 0;
    for (QMdiSubWindow *sub : subs) {
        ++n;
        // The first nine windows get an accelerator digit, "&1 " to "&9 "; from the tenth on, the
        // title stands alone.
        const QString digit = n < 10 ? QStringLiteral("&%1 ").arg(n) : QString();
        QAction *a = menu->addAction(digit + sub->windowTitle());
        a->setObjectName(QStringLiteral("OpenWindow%1").arg(n));
        a->setProperty("openWindow", true);
        a->setCheckable(true);
        // The check marks the window that is active when the menu opens.
        a->setChecked(sub == area->activeSubWindow());
        // Guarded, since the window may close while its menu entry still exists.
        const QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            area->setActiveSubWindow(target);
            target->raise();
        });
    }
}

void TMainForm::N39Click() {
    // Lines up the minimised children along the bottom edge, left to right.
    const QRect r = area->viewport()->rect();
    int x = 0;
    int y = r.bottom();
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize s = sub->size();
        // A row wraps upward once a window would run past the right edge, but the first window of
        // a row is placed even if wider. E.g. viewport 800 wide, windows 300 wide: they go to x 0
        // and 300, and the third would end at 900, so it goes to x 0 one row up.
        if (x > 0 && x + s.width() > r.width()) {
            x = 0;
            y -= s.height();
        }
        // Puts the window's bottom edge on y: y minus its height plus 1 is its top.
        sub->move(x, y - s.height() + 1);
        x += s.width();
    }
}

void TMainForm::N31Click() {
    showAbout(nullptr);
}

void TMainForm::N32Click() {
    // close() goes through closeEvent, so the confirmation and the log entry apply.
    close();
}

void TMainForm::MenuItem32Click() {
    const QString file = HelpFilePath();
    if (file.isEmpty()) {
        ShowInfo(QStringLiteral("没有找到帮助文件!"));
        return;
    }
    // The guide is a window of the frame like any other; a help file of another kind goes to its viewer.
    if (file.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) &&
        m_registry.open(QStringLiteral("MenuItem32")))
        return;
    if (!OpenHelp()) ShowWarning(QStringLiteral("无法打开帮助文件:\r\n") + file);
}

} // namespace lumvard::shell
