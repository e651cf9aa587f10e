/*
 * Builds the scrolling page of general settings and stores each choice as soon as it is made;
 * there is no save step. Starting values are read from the classes that own the settings or from
 * the hooks, and changes go back the same way. Pop-ups list their choices in allCases order, so an
 * item's index is also the key to its choice. The language model is the exception to reading at
 * once: its availability is asked on a background thread, and its checkbox stays disabled until
 * the answer has come back to the main thread.
 */
#include "settings/GeneralPage.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/StockPalette.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKOverlayScroller.h"
#include "panels/RadarStyle.h"
#include "panels/Toast.h"
#include "planning/DesktopIcons.h"
#include "reading/PlaceNamer.h"
#include "settings/SettingsParts.h"
#include "sheets/SmartQuestions.h"
#include "sheets/VKTrustedAppsList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace SettingsParts;

namespace {

// A pop-up's action gets the index of the picked item; no selection counts as the first.
int picked(int index) { return index < 0 ? 0 : index; }

} // namespace

// The hooks are kept by reference and used long after construction, by the pop-up and checkbox
// handlers, so they must outlive the page.
GeneralPage::GeneralPage(const SettingsHooks& hooks, QThreadPool& background, QWidget* parent)
    : QWidget(parent)
    , hooks_(hooks)
{
    // The page is taller than the window: it scrolls, the other pages do not need to.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what lets the horizontal scroll bar be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content());
    // QScrollArea::setWidget turns the widget's background filling on, so it can be switched off
    // only after that call.
    scroll->widget()->setAutoFillBackground(false);
    VKOverlayScroller::install(scroll);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll);
    // Comes after content(), which makes the checkbox and the line that the answer fills in.
    askModel(background);
}

// Builds the sections from top to bottom and returns the page without a parent; the constructor's
// scroll area takes ownership. Controls that handlers need later are kept in members, while
// headings and help lines go straight into the layout.
QWidget* GeneralPage::content()
{
    auto* page = new QWidget;
    QVBoxLayout* stack = column(page);
    const QString app = AppConfig::appName();

    addSection(stack, L::t(QStringLiteral("Look"), QStringLiteral("المظهر")));
    QStringList looks;
    // The items must keep the order of allCases, since lookChanged turns the index straight back
    // into a choice.
    for (const AppAppearance::Choice choice : AppAppearance::allCases)
        looks << AppAppearance::words(choice);
    const auto lookNow = AppAppearance::chosen(hooks_.arguments);
    // The distance from begin() is the item's index. A choice that isn't in the list gives the
    // list's size, which popUp turns into the first item.
    look_ = popUp(looks, int(std::find(AppAppearance::allCases.begin(), AppAppearance::allCases.end(), lookNow) - AppAppearance::allCases.begin()),
        L::t(QStringLiteral("Choose dark, light or the same as your Mac"), QStringLiteral("اختر الداكن أو الفاتح أو مثل الماك")));
    // activated comes only from the person's own pick, so setting the index in code never stores a
    // choice or applies a look.
    connect(look_, &QComboBox::activated, this, &GeneralPage::lookChanged);
    stack->addWidget(look_);
    stack->addWidget(helpLine(L::t(QStringLiteral("Dark is Varnok's look. A change shows fully the next time ") + app + QStringLiteral(" opens."),
        QStringLiteral("الداكن هو مظهر Varnok. يظهر التغيير كاملًا في المرة القادمة التي يُفتح فيها ") + app + QStringLiteral("."))));

    addSection(stack, L::t(QStringLiteral("Language"), QStringLiteral("اللغة")));
    QStringList languages;
    for (const L::Choice choice : L::allCases)
        languages << L::title(choice);
    // Read once, when the page is built; languageChanged compares with the stored choice again at
    // the time of the pick.
    const L::Choice languageNow = L::chosen();
    language_ = popUp(languages, int(std::find(L::allCases.begin(), L::allCases.end(), languageNow) - L::allCases.begin()),
        L::t(QStringLiteral("Choose the language for every Varnok app"), QStringLiteral("اختر لغة كل تطبيقات Varnok")));
    connect(language_, &QComboBox::activated, this, &GeneralPage::languageChanged);
    stack->addWidget(language_);
    stack->addWidget(helpLine(L::t(QStringLiteral("One choice for every Varnok app. Arabic reads right to left. ") + app + QStringLiteral(" reopens to change."),
        QStringLiteral("خيار واحد لكل تطبيقات Varnok. العربية تُقرأ من اليمين إلى اليسار. يُعاد فتح ") + app + QStringLiteral(" للتغيير."))));

    addSection(stack, L::t(QStringLiteral("Home screen radar"), QStringLiteral("رادار الشاشة الرئيسية")));
    QStringList styles;
    for (const RadarStyle::Kind kind : RadarStyle::allCases)
        styles << RadarStyle::words(kind);
    const RadarStyle::Kind radarNow = RadarStyle::chosen();
    radar_ = popUp(styles, int(std::find(RadarStyle::allCases.begin(), RadarStyle::allCases.end(), radarNow) - RadarStyle::allCases.begin()),
        L::t(QStringLiteral("Choose how the home screen shows your folders being looked at"),
            QStringLiteral("اختر كيف تعرض الشاشة الرئيسية مجلداتك أثناء فحصها")));
    // Each item carries its own tip in the open list, found by the same index; the tip given to
    // popUp belongs to the closed box.
    for (int i = 0; i < int(RadarStyle::allCases.size()); ++i)
        radar_->setItemData(i, RadarStyle::help(RadarStyle::allCases[size_t(i)]), Qt::ToolTipRole);
    connect(radar_, &QComboBox::activated, this, &GeneralPage::radarChanged);
    stack->addWidget(radar_);
    stack->addWidget(helpLine(L::t(
        QStringLiteral("Files travel into each folder as it's looked at. Sonar sweeps round to find them, Orbits circles them on a ring for each kind, and Galaxy spirals them out of the middle. It moves only while your folders are looked at, and keeps still with Reduce Motion on."),
        QStringLiteral("تنتقل الملفات إلى كل مجلد أثناء فحصه. «سونار» يمسح دائريًا ليجدها، و«مدارات» يدورها على حلقة لكل نوع، و«مجرّة» يلفّها حلزونيًا من الوسط. يتحرك فقط أثناء فحص مجلداتك، ويثبت عند تشغيل «تقليل الحركة»."))));
    radarPictures_ = checkbox(L::t(QStringLiteral("Show photos and screenshots as pictures on the radar"), QStringLiteral("اعرض الصور ولقطات الشاشة كصور على الرادار")),
        RadarStyle::showsPictures(),
        L::t(QStringLiteral("Off, they show as the Mac's picture icon, so nothing private is on screen"),
            QStringLiteral("عند الإيقاف تظهر بأيقونة الصور في الماك، فلا يظهر شيء خاص على الشاشة")));
    // toggled, unlike a pop-up's activated, also fires when code changes the tick. checkbox() has
    // already set the starting state by now, so building the page writes nothing back.
    connect(radarPictures_, &QCheckBox::toggled, this, [](bool on) { RadarStyle::setShowsPictures(on); });
    stack->addWidget(radarPictures_);
    stack->addWidget(helpLine(L::t(
        QStringLiteral("A few of each folder's own files fly in: documents as their icon (PDF, Word, Excel, PowerPoint, CSV), photos and screenshots as a small picture. Turn this off if others can see your screen."),
        QStringLiteral("تطير بعض ملفات كل مجلد: المستندات بأيقونتها (PDF وWord وExcel وPowerPoint وCSV)، والصور ولقطات الشاشة كصورة صغيرة. أوقف هذا إن كان غيرك يرى شاشتك."))));

    addSection(stack, L::t(QStringLiteral("In the background"), QStringLiteral("في الخلفية")));
    // Without the opensAtLogin hook the box starts unticked, and without the setter a change goes
    // nowhere.
    login_ = checkbox(L::t(QStringLiteral("Open at login, so watched folders are always looked after"), QStringLiteral("افتح عند تسجيل الدخول، ليُعتنى بالمجلدات المراقبة دائمًا")),
        hooks_.opensAtLogin && hooks_.opensAtLogin(),
        L::t(QStringLiteral("Open at login, so your rules keep tidying watched folders"), QStringLiteral("افتح عند تسجيل الدخول، لتواصل قواعدك ترتيب المجلدات المراقبة")));
    connect(login_, &QCheckBox::toggled, this, [this](bool on) {
        if (hooks_.setOpensAtLogin)
            hooks_.setOpensAtLogin(on);
    });
    stack->addWidget(login_);
    stack->addWidget(helpLine(L::t(QStringLiteral("With the window closed, ") + app + QStringLiteral(" keeps watching your watched folders from a small icon in the menu bar."),
        QStringLiteral("مع إغلاق النافذة، يواصل ") + app + QStringLiteral(" مراقبة مجلداتك المراقبة من أيقونة صغيرة في شريط القوائم."))));

    addSection(stack, L::t(QStringLiteral("Questions and the Desktop"), QStringLiteral("الأسئلة وسطح المكتب")));
    keptApart_ = button(L::t(QStringLiteral("Ask again about names I kept separate"), QStringLiteral("اسأل مجددًا عن الأسماء التي أبقيتها منفصلة")),
        L::t(QStringLiteral("Forget the names you said to keep apart, so it asks about them again"), QStringLiteral("انسَ الأسماء التي قلت أن تبقى منفصلة، ليسأل عنها مجددًا")));
    // With no names kept apart there is nothing to forget, so the button starts disabled. This is
    // checked only while the page is built.
    keptApart_->setEnabled(!SmartQuestions::keptApart().isEmpty());
    connect(keptApart_, &QAbstractButton::clicked, this, &GeneralPage::forgetKeptApart);
    stack->addWidget(keptApart_);
    stack->addWidget(helpLine(L::t(QStringLiteral("When you choose “Keep separate”, ") + app + QStringLiteral(" remembers and doesn't ask again. This lets it ask again."),
        QStringLiteral("عندما تختار «أبقِها منفصلة»، يتذكر ") + app + QStringLiteral(" ولا يسأل مجددًا. هذا يسمح له بالسؤال مجددًا."))));
    lineUp_ = checkbox(L::t(QStringLiteral("Line up the Desktop icons after tidying the Desktop"), QStringLiteral("صفّ أيقونات سطح المكتب بعد ترتيبه")),
        DesktopIcons::isEnabled(),
        L::t(QStringLiteral("Line up the Desktop icons in columns after the Desktop is tidied"), QStringLiteral("صفّ أيقونات سطح المكتب في أعمدة بعد ترتيبه")));
    connect(lineUp_, &QCheckBox::toggled, this, [](bool on) { DesktopIcons::setEnabled(on); });
    stack->addWidget(lineUp_);
    stack->addWidget(helpLine(L::t(QStringLiteral("Only the icons move, never the files. Activity can put every icon back where it was."),
        QStringLiteral("تتحرك الأيقونات فقط، لا الملفات. يمكن لـ «النشاط» إعادة كل أيقونة إلى مكانها."))));

    addSection(stack, L::t(QStringLiteral("Privacy"), QStringLiteral("الخصوصية")));
    // Places are looked up in a table on this computer: nothing goes to a map service.
    places_ = checkbox(L::t(QStringLiteral("Name places in photos"), QStringLiteral("سمِّ الأماكن في الصور")), PlaceNamer::isEnabled(),
        L::t(QStringLiteral("Look up the town or country where each photo was taken. Nothing leaves this computer."),
            QStringLiteral("ابحث عن المدينة أو البلد الذي التُقطت فيه كل صورة. لا يغادر شيء هذا الجهاز.")));
    connect(places_, &QCheckBox::toggled, this, [](bool on) { PlaceNamer::setEnabled(on); });
    stack->addWidget(places_);
    stack->addWidget(helpLine(L::t(
        QStringLiteral("Turns a photo's position into a place name such as “Spain”, for holiday folders. Places are looked up on this computer; nothing is sent."),
        QStringLiteral("يحوّل موقع الصورة إلى اسم مكان مثل «إسبانيا»، لمجلدات العطلات. يُبحث عن الأماكن على هذا الجهاز؛ لا يُرسل شيء."))));
    // Off and disabled until the model has answered whether it can be used.
    model_ = checkbox(L::t(QStringLiteral("Use the local language model for folder names"), QStringLiteral("استخدم نموذج اللغة المحلي لأسماء المجلدات")), false,
        L::t(QStringLiteral("Let the language model on this computer suggest better folder and file names"),
            QStringLiteral("دع نموذج اللغة على هذا الجهاز يقترح أسماء أفضل للمجلدات والملفات")));
    // Disabled here so nobody can change the setting before showModel knows whether the model can
    // be used.
    model_->setEnabled(false);
    // toggled also fires when showModel sets the tick. The two conditions let through only changes
    // made after the answer, on a box that is enabled, so showing the stored choice doesn't store
    // it again.
    connect(model_, &QCheckBox::toggled, this, [this](bool on) {
        if (modelAnswered_ && model_->isEnabled())
            SmartNamer::setEnabled(on);
    });
    stack->addWidget(model_);
    // Starts empty; showModel puts the availability's own words here.
    modelLine_ = helpLine(QString());
    stack->addWidget(modelLine_);

    addSection(stack, L::t(QStringLiteral("Varnok apps"), QStringLiteral("تطبيقات Varnok")));
    stack->addWidget(new VKTrustedAppsList(AppConfig::bundleID()));
    stack->addWidget(helpLine(L::t(QStringLiteral("Varnok apps signed by Varnok are let in without asking. Turn one off and it's asked first, like any other app."),
        QStringLiteral("تطبيقات Varnok الموقّعة من Varnok تدخل دون سؤال. أوقف أحدها وسيُسأل أولًا، مثل أي تطبيق آخر."))));

    // The promises read the same in every language, and line up on the
    // page's side like every other line of it (the right in Arabic).
    addSection(stack, L::t(QStringLiteral("Safety"), QStringLiteral("الأمان")));
    // These are plain char strings holding a check mark outside ASCII, hence the explicit UTF-8
    // conversion for each line.
    for (const char* line : {"✓  Files are only ever moved. Nothing is deleted.",
             "✓  Everything it does is in Activity and can be reversed, whole or one file at a time. Emptied Trash is kept safe for a week first.",
             "✓  Apps, system folders and code projects are left alone. Files that live only in the cloud are never downloaded.",
             "✓  Every sort is written down, so Undo always works, even after quitting."})
        stack->addWidget(safetyLine(QString::fromUtf8(line)));
    alignLeading(stack);
    return page;
}

// Makes a pop-up but connects nothing; each caller adds its own handler afterwards.
QComboBox* GeneralPage::popUp(const QStringList& items, int selected, const QString& tip)
{
    auto* box = new QComboBox;
    box->addItems(items);
    // An index outside the list becomes 0. With three items, a failed search arrives as 3 and
    // selects the first.
    box->setCurrentIndex(selected >= 0 && selected < items.size() ? selected : 0);
    box->setToolTip(tip);
    // The section's heading is a separate label, so the tip also serves as the name a screen
    // reader reads.
    box->setAccessibleName(tip);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    StockPalette::follow(box);
    return box;
}

// The tick is set before the caller can connect to toggled, so the starting value never reaches a
// handler.
QCheckBox* GeneralPage::checkbox(const QString& title, bool on, const QString& tip)
{
    auto* box = new QCheckBox(title);
    box->setChecked(on);
    box->setToolTip(tip);
    box->setAccessibleDescription(tip);
    box->setFont(VKType::body());
    StockPalette::follow(box);
    return box;
}

// picked turns -1 into 0 and the minimum holds anything above 2 at 2, so the index used stays from
// 0 to 2.
void GeneralPage::lookChanged(int index)
{
    AppAppearance::setChosen(AppAppearance::allCases[size_t(std::min(picked(index), 2))]);
    // The same arguments were given to chosen() when the page was built. The choice is stored
    // first, then applied.
    AppAppearance::apply(hooks_.arguments);
}

void GeneralPage::languageChanged(int index)
{
    const L::Choice choice = L::allCases[size_t(std::min(picked(index), 2))];
    // activated also fires when the current item is picked again; stopping here avoids a needless
    // relaunch.
    if (choice == L::chosen())
        return;
    // Stored before the relaunch, since the hook may end this run of the program.
    L::setChoice(choice);
    if (hooks_.relaunch)
        hooks_.relaunch();
}

// Only stores the style; nothing on this page needs redrawing for it.
void GeneralPage::radarChanged(int index) { RadarStyle::setChosen(RadarStyle::allCases[size_t(std::min(picked(index), 2))]); }

void GeneralPage::forgetKeptApart()
{
    // Replaces the whole list with an empty one, so all the names are forgotten together, then
    // disables the button because nothing is left to forget.
    SmartQuestions::setKeptApart({});
    keptApart_->setEnabled(false);
    Toast::show(L::t(QStringLiteral("It'll ask again next time names look alike."), QStringLiteral("سيسأل مجددًا في المرة القادمة التي تتشابه فيها الأسماء.")),
        QStringLiteral("arrow.uturn.backward.circle.fill"), window());
}

// Asks from a worker so a slow answer doesn't hold up the window. The page may be gone before the
// answer arrives, so the job holds a QPointer rather than the page itself.
void GeneralPage::askModel(QThreadPool& background)
{
    QPointer<GeneralPage> self(this);
    // The hook is copied into the job, so the worker touches neither hooks_ nor the page. The hook
    // itself runs on the worker and must be able to.
    background.start([self, ask = hooks_.modelAvailability] {
        // Without the hook, a default Availability goes to showModel by the same path.
        const SmartNamer::Availability availability = ask ? ask() : SmartNamer::Availability {};
        // The queued call runs on the main thread with qApp as its context, because qApp outlasts
        // the page.
        QMetaObject::invokeMethod(
            qApp, [self, availability] {
                // Checked on the thread that also destroys widgets, so the page can't vanish
                // between this test and the call.
                if (self)
                    self->showModel(availability);
            },
            Qt::QueuedConnection);
    });
}

// Must run on the main thread, since it changes widgets. An unavailable model shows as unticked
// and disabled, while the person's stored choice is left as it was.
void GeneralPage::showModel(const SmartNamer::Availability& availability)
{
    // The tick is set while the box is still disabled. If the stored choice is on and the model is
    // available, this fires toggled, but the handler sees a disabled box and stores nothing.
    model_->setChecked(availability.available && SmartNamer::isEnabled());
    model_->setEnabled(availability.available);
    modelLine_->setText(availability.words);
    // Raised last: from here on, a toggle of the enabled box counts as the person's choice and is
    // stored.
    modelAnswered_ = true;
}
