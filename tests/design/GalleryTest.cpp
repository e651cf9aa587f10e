// Renders every control of the design system in light and dark, left-to-right
// and right-to-left, into PNG files a person can look at.
#include "DesignTestSupport.h"
#include "design/Card.h"
#include "design/Backdrop.h"
#include "design/Pill.h"
#include "design/TabSwitch.h"
#include "design/FlatArea.h"
#include "design/TickView.h"
#include "design/ProgressLine.h"
#include "design/Glass.h"
#include "design/VKButton.h"
#include "design/VKChip.h"
#include "design/VKEmptyState.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "design/VKSegmented.h"
#include "design/VKTintedView.h"
#include "design/VKToast.h"
#include "design/VKBadge.h"
#include "design/VKField.h"
#include "design/VKKeyCap.h"
#include "design/VKOrbLoader.h"
#include "design/VKScoreRing.h"
#include "design/VKStatusLine.h"
#include "design/VKAlert.h"
#include "design/VKDivider.h"
#include "design/VKMotion.h"
#include "design/VKNotice.h"
#include "design/VKSectionHeader.h"
#include "design/VKSettingRow.h"
#include "design/VKSettingsSection.h"
#include "design/VKSettingsWindow.h"
#include "design/VKSheet.h"
#include "design/VKStatTile.h"
#include "design/VKToolbar.h"
#include "design/VKVoiceBar.h"
#include "design/VarnokOrb.h"
#include "core/Defaults.h"
#include "core/L.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QFileInfo>
#include <QGridLayout>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// The flag alone decides; the language set through L is not consulted. Callers therefore have to
// keep `arabic` in step with L::fixLanguageForRun, or words and digits on one page would disagree.
QString pick(bool arabic, const char* english, const char* arabicText)
{
    return arabic ? QString::fromUtf8(arabicText) : QString::fromUtf8(english);
}

// The column takes ownership of the new row, so the returned pointer is only for filling it.
// Widgets added to the row become children of the widget that the column lays out.
QHBoxLayout* line(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

// The whole kit on one page.
Backdrop* gallery(bool arabic)
{
    // The page has no parent, so the caller must delete it; the test holds it in a unique_ptr. The
    // widgets placed in its layouts become its children and go with it.
    auto* page = new Backdrop;
    // Children inherit this direction, which makes each horizontal row below run from the right in
    // Arabic without any change to the order of the addWidget calls.
    page->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    page->resize(820, 760);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = line(column);
    header->addWidget(new VKAppHeader(QStringLiteral("Varnok Dossa")));
    header->addStretch();
    auto* heading = new VKText(pick(arabic, "Design system", "نظام التصميم"), VKType::title(), VK::text());
    header->addWidget(heading);

    auto* buttons = line(column);
    buttons->addWidget(new VKButton(pick(arabic, "Zuro them", "رتّبها"), VKButton::Kind::primary));
    buttons->addWidget(new VKButton(pick(arabic, "Keep", "إبقاء"), VKButton::Kind::secondary));
    buttons->addWidget(new VKButton(pick(arabic, "Later", "لاحقًا"), VKButton::Kind::quiet));
    buttons->addWidget(new VKButton(pick(arabic, "Empty Trash", "إفراغ المهملات"), VKButton::Kind::danger));
    buttons->addWidget(new VKButton(pick(arabic, "Undo", "تراجع"), VKButton::Kind::primary, VKButton::Size::large,
        QStringLiteral("arrow.uturn.backward")));
    buttons->addWidget(new VKButton(pick(arabic, "Open", "فتح"), VKButton::Kind::secondary, VKButton::Size::small,
        QStringLiteral("folder.fill")));
    auto* disabled = new VKButton(pick(arabic, "Disabled", "معطّل"), VKButton::Kind::primary);
    // Same kind as the first button in the row, so the picture shows the enabled and disabled
    // looks of one style side by side.
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch();

    auto* small = line(column);
    small->addWidget(new VKIconButton(QStringLiteral("gearshape"), pick(arabic, "Settings", "الإعدادات")));
    auto* lit = new VKIconButton(QStringLiteral("sidebar.left"), pick(arabic, "Sidebar", "الشريط الجانبي"), 32);
    // States such as lit, on and selected are set by hand throughout this page, because the test
    // takes its picture without clicking anything.
    lit->setLit(true);
    small->addWidget(lit);
    small->addWidget(new VKChip(pick(arabic, "Invoices", "فواتير")));
    auto* on = new VKChip(pick(arabic, "Photos", "صور"), QStringLiteral("photo"));
    on->setOn(true);
    small->addWidget(on);
    small->addWidget(new Pill(QString(), QStringLiteral("magnifyingglass")));
    small->addWidget(new Pill(pick(arabic, "Map", "خريطة"), QStringLiteral("map"), true));
    auto* segmented = new VKSegmented({pick(arabic, "Map", "خريطة"), pick(arabic, "List", "قائمة"),
        pick(arabic, "Grid", "شبكة")});
    segmented->setMinimumWidth(200);
    small->addWidget(segmented);
    small->addWidget(new TabSwitch({pick(arabic, "Plan", "الخطة"), QString()},
        QStringList {QString(), QStringLiteral("square.grid.2x2")}));
    small->addStretch();

    auto* cards = line(column);
    struct ToneName {
        VKCard::Tone tone;
        const char* english;
        const char* arabic;
    };
    const ToneName tones[] = {{VKCard::Tone::panel, "panel", "لوحة"}, {VKCard::Tone::raised, "raised", "مرتفع"},
        {VKCard::Tone::sunken, "sunken", "غائر"}, {VKCard::Tone::glass, "glass", "زجاج"}};
    // One card per tone, all the same size and with the same contents, so that the surface is the
    // main thing that differs between them.
    for (const auto& [tone, english, arabicName] : tones) {
        auto* card = new Card;
        card->setTone(tone);
        card->setFixedSize(120, 70);
        auto* inside = new QVBoxLayout(card);
        inside->addWidget(new VKText(pick(arabic, english, arabicName), VKType::bodyStrong(), VK::text()));
        auto* progress = new ProgressLine;
        progress->setFixedHeight(6);
        // The fill follows the numeric value of the enum, not the position in the table: a tone of
        // value 0 fills 0.25 and one of value 3 fills 1.0. Reordering the enum changes the
        // picture, and a value above 3 would ask for more than a full line.
        progress->setValue(0.25 * (int(tone) + 1));
        inside->addWidget(progress);
        cards->addWidget(card);
    }
    auto* glass = new GlassView;
    glass->setFixedSize(140, 70);
    auto* glassText = new QVBoxLayout(glass);
    glassText->addWidget(new VKText(pick(arabic, "Glass surface", "سطح زجاجي"), VKType::label(), VK::text2()));
    cards->addWidget(glass);
    cards->addStretch();

    auto* lists = line(column);
    // Starts without a parent, so the rows added to it have none either until rowBox->setLayout()
    // below adopts the layout together with its widgets.
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    rows->addWidget(new VKRow(QStringLiteral("folder"), pick(arabic, "Documents", "المستندات"), std::nullopt,
        QStringLiteral("12"), std::nullopt));
    auto* selected = new VKRow(QStringLiteral("photo"), pick(arabic, "Photos", "الصور"),
        pick(arabic, "248 files, 3 folders", "٢٤٨ ملفًا، ٣ مجلدات"), QStringLiteral("248"), std::nullopt);
    selected->setSelected(true);
    rows->addWidget(selected);
    rows->addWidget(new VKRow(QStringLiteral("trash"), pick(arabic, "Recently emptied", "أُفرغت مؤخرًا"),
        pick(arabic, "Kept for seven days", "محفوظة سبعة أيام"), std::nullopt, std::nullopt));
    auto* rowBox = new QWidget;
    // The fixed width belongs to the box rather than to each row, so all three rows are held to
    // the same 260 pixels, whatever the length of their titles in either language.
    rowBox->setFixedWidth(260);
    rowBox->setLayout(rows);
    lists->addWidget(rowBox);
    lists->addWidget(new VKEmptyState(QStringLiteral("folder"), pick(arabic, "Nothing to sort", "لا شيء للترتيب"),
        pick(arabic, "Pick a folder and every file gets a place.", "اختر مجلدًا ليجد كل ملف مكانه."),
        new VKButton(pick(arabic, "Choose a folder", "اختر مجلدًا"), VKButton::Kind::primary)));

    // Also parentless while it is being filled. The dots, ticks and band get the page as their
    // parent only when `lists->addLayout(marks)` joins this column to the page, so that call must
    // stay.
    auto* marks = new QVBoxLayout;
    auto* dotsRow = new QHBoxLayout;
    auto* dot = new VKTintedView(VK::ok(), 4);
    dot->setFixedSize(8, 8);
    dotsRow->addWidget(dot);
    auto* tile = new VKTintedView(VK::accentSoft(), 8, VK::line());
    tile->setFixedSize(28, 28);
    dotsRow->addWidget(tile);
    auto* dots = new VKDots;
    dots->setFixedSize(60, 8);
    dotsRow->addWidget(dots);
    // Never told its state, unlike tickOff below, so it draws whatever state a new TickView starts
    // in. If that default changed, the two samples could look alike.
    auto* tickOn = new TickView;
    tickOn->setFixedSize(22, 22);
    dotsRow->addWidget(tickOn);
    auto* tickOff = new TickView;
    tickOff->setOn(false);
    tickOff->setFixedSize(22, 22);
    dotsRow->addWidget(tickOff);
    marks->addLayout(dotsRow);
    auto* area = new FlatArea(VK::sunken(), {FlatArea::Edge::top, FlatArea::Edge::bottom});
    area->setFixedSize(200, 40);
    // The sunken band says what it is, so the sample never reads as a blank.
    auto* areaWords = new QHBoxLayout(area);
    areaWords->setContentsMargins(12, 0, 12, 0);
    areaWords->addWidget(new VKText(pick(arabic, "Sunken area", "منطقة غائرة"), VKType::label(), VK::text2()));
    marks->addWidget(area);
    marks->addStretch();
    lists->addLayout(marks);
    auto* indicators = line(column);
    auto* loader = new VKOrbLoader(72, VKOrbLoader::Mode::spin);
    indicators->addWidget(loader);
    auto* progress = new VKOrbLoader(40, VKOrbLoader::Mode::progress);
    // Only the loader in progress mode is given a value; the spinning and assembling ones are
    // drawn as constructed.
    progress->setProgress(0.6);
    indicators->addWidget(progress);
    auto* tiny = new VKOrbLoader(24, VKOrbLoader::Mode::assemble);
    indicators->addWidget(tiny);
    // Each ring with a word under it, so the one without a score reads as
    // that state and not as a sample that failed to draw.
    const std::pair<std::optional<int>, QString> scores[] {{std::nullopt, pick(arabic, "No score yet", "لا نتيجة بعد")},
        {28, pick(arabic, "Low", "منخفضة")}, {55, pick(arabic, "Middling", "متوسطة")}, {82, pick(arabic, "High", "عالية")}};
    for (const auto& [score, words] : scores) {
        // Ring and caption share a small column of their own, which keeps each word centred under
        // its ring when the row is mirrored.
        auto* sample = new QVBoxLayout;
        sample->setSpacing(4);
        auto* ring = new VKScoreRing;
        ring->setFixedSize(72, 72);
        // The first entry hands over an empty optional, not 0, so "no score" is drawn as its own
        // case and not as the lowest score.
        ring->setScore(score);
        sample->addWidget(ring, 0, Qt::AlignHCenter);
        auto* caption = new VKText(words, VKType::small(), VK::text2());
        caption->setAlignment(Qt::AlignHCenter);
        sample->addWidget(caption, 0, Qt::AlignHCenter);
        indicators->addLayout(sample);
    }
    auto* states = new QVBoxLayout;
    states->setSpacing(6);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    const std::pair<VKTone, const char*> badgeTones[] = {{VKTone::neutral, "3 new"}, {VKTone::info, "12 planned"},
        {VKTone::ok, "Done"}, {VKTone::warn, "2 unsure"}, {VKTone::danger, "1 failed"}};
    // Matched to badgeTones by index: i = 3 pairs "2 unsure" and the warn tone with the fourth
    // Arabic text. Both arrays and the loop bound of 5 have to change together, or the loop misses
    // a badge or reads past an end.
    const char* badgeArabic[] = {"3 جديدة", "12 مخططة", "تم", "2 غير مؤكدة", "1 فشل"};
    for (int i = 0; i < 5; ++i)
        badges->addWidget(new VKBadge(pick(arabic, badgeTones[i].second, badgeArabic[i]), badgeTones[i].first));
    badges->addWidget(new VKKeyCap(QStringLiteral("Ctrl+Shift+K")));
    badges->addStretch();
    states->addLayout(badges);
    states->addWidget(new VKStatusLine(pick(arabic, "Reading 248 files", "قراءة 248 ملفًا"), VKTone::info));
    states->addWidget(new VKStatusLine(pick(arabic, "Moved 24 files", "نُقل 24 ملفًا"), VKTone::ok));
    auto* field = new VKField(pick(arabic, "Folder name", "اسم المجلد"));
    field->setFixedWidth(240);
    states->addWidget(field);
    indicators->addLayout(states);
    indicators->addStretch();

    column->addStretch();
    return page;
}

// The kit's larger pieces: notices, toolbar, headers, stat tiles, the brand orb and the voice bar.
Backdrop* kitPage(bool arabic)
{
    // As with gallery(), the caller owns the returned page and everything laid out on it.
    auto* page = new Backdrop;
    page->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    page->resize(820, 620);
    auto* column = new QVBoxLayout(page);
    // No margin at the left, top and right, so the toolbar reaches the page's edges. The `body`
    // layout below puts the 20 pixel side margins back for everything else.
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(14);

    auto* toolbar = new VKToolbar({new VKAppHeader(QStringLiteral("Varnok Dossa"))},
        {new VKIconButton(QStringLiteral("magnifyingglass"), pick(arabic, "Search", "بحث")),
            new VKButton(pick(arabic, "Open folder", "افتح مجلدًا"), VKButton::Kind::secondary, VKButton::Size::small,
                QStringLiteral("folder"))});
    column->addWidget(toolbar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(14);
    // Joined to the page's layout before it is filled, so each widget added to `body` gets its
    // parent at once.
    column->addLayout(body);
    auto* notice = new VKNotice(pick(arabic, "3 files could not be read. They stay where they are.",
                                    "تعذّرت قراءة ٣ ملفات. ستبقى في مكانها."),
        VKTone::warn, pick(arabic, "Some files were skipped", "تُخطّيت بعض الملفات"), pick(arabic, "Show", "أظهرها"), true);
    body->addWidget(notice);
    body->addWidget(new VKNotice(pick(arabic, "Everything is in its place.", "كل شيء في مكانه."), VKTone::ok));
    body->addWidget(new VKSectionHeader(pick(arabic, "This week", "هذا الأسبوع"),
        new VKButton(pick(arabic, "See all", "عرض الكل"), VKButton::Kind::quiet, VKButton::Size::small)));

    auto* tiles = line(body);
    auto* moved = new VKStatTile(QString(), pick(arabic, "Files moved", "الملفات المنقولة"), QStringLiteral("doc"));
    // The lambda turns whatever number the tile hands it into text, including values on the way
    // up: 623.6 is rounded to 624 before L::digits sees it. Without the rounding, the count could
    // show fractions of a file.
    moved->set(1248, [](double v) { return L::digits(QString::number(qRound(v))); });
    auto* saved = new VKStatTile(L::digits(pick(arabic, "3.4 GB", "3.4 غيغابايت")), pick(arabic, "Space saved", "مساحة وُفّرت"),
        QStringLiteral("archivebox"), VKTone::ok);
    auto* folders = new VKStatTile(L::digits(QStringLiteral("12")), pick(arabic, "Folders", "مجلدات"));
    // Three tiles of 180, the 96 pixel orb and three gaps of 10 make 666 pixels, which fits the
    // 780 left between the side margins. A fourth tile of this width would not fit.
    for (VKStatTile* tile : {moved, saved, folders}) {
        tile->setFixedWidth(180);
        tiles->addWidget(tile);
    }
    auto* orb = new QLabel;
    orb->setPixmap(QPixmap::fromImage(VarnokOrb::image(96)));
    orb->setFixedSize(96, 96);
    tiles->addWidget(orb);
    tiles->addStretch();

    body->addWidget(new VKDivider);
    auto* voices = line(body);
    auto* voice = new VKVoiceBar(36, pick(arabic, "Done", "تم"));
    voice->setFixedWidth(420);
    // Fills the bar with a made-up but repeatable voice. The levels stay between 0.05 and 0.95: i
    // = 0 gives 0.5 and i = 2 about 0.94. One wave takes about nine samples, so the 36 pushed here
    // draw about four, and their number matches the 36 given to the constructor.
    for (int i = 0; i < 36; ++i)
        voice->push(0.5 + 0.45 * std::sin(i * 0.7));
    voices->addWidget(voice);
    // Gets no samples and no button text, so the picture also covers a voice bar that has heard
    // nothing yet.
    auto* plainVoice = new VKVoiceBar(24);
    plainVoice->setFixedWidth(260);
    voices->addWidget(plainVoice);
    voices->addStretch();
    body->addStretch();
    return page;
}

// The name carries all that varies between pictures: "kit", dark and left-to-right give
// kit-dark-ltr.png. Two shots in one round therefore need different `what` values, or the later
// one overwrites the earlier. Calling screenshotFolder() also creates the folder before anything
// is written to it.
QString shotName(const QString& what, bool dark, bool arabic)
{
    return QStringLiteral("%1/%2-%3-%4.png").arg(screenshotFolder(), what, dark ? QStringLiteral("dark") : QStringLiteral("light"),
        arabic ? QStringLiteral("rtl") : QStringLiteral("ltr"));
}

// Checks that the picture was written and is over 1000 bytes, not what it looks like; nothing is
// compared with a reference. A failed ASSERT_TRUE returns from this helper only, so the calling
// test carries on with its next picture.
void save(const QImage& image, const QString& name)
{
    ASSERT_TRUE(image.save(name)) << name.toStdString();
    EXPECT_GT(QFileInfo(name).size(), 1000);
}

// Describes two pages, each with a function that builds its contents. No section or row exists
// until such a function is called, and each call makes new widgets without a parent, which the
// caller has to adopt.
QList<VKSettingsPage> settingsPages(bool arabic)
{
    // Captures `arabic` by value because the function is stored in the returned list and runs
    // after settingsPages() has returned; a reference would dangle.
    auto general = [arabic] {
        auto* sorting = new VKSettingsSection(pick(arabic, "Sorting", "الفرز"), pick(arabic, "How files move.", "كيف تُنقل الملفات."));
        sorting->add(new VKSettingRow(pick(arabic, "Ask before moving", "اسأل قبل النقل"),
            pick(arabic, "Show the plan before any file moves", "اعرض الخطة قبل نقل أي ملف"),
            VKSettingRow::toggle(true, pick(arabic, "Ask before moving", "اسأل قبل النقل"), {})));
        sorting->add(new VKSettingRow(pick(arabic, "Keep copies", "احتفظ بالنسخ"), std::nullopt,
            VKSettingRow::toggle(false, pick(arabic, "Keep copies", "احتفظ بالنسخ"), {})));
        auto* look = new VKSettingsSection(pick(arabic, "Appearance", "المظهر"));
        look->add(new VKSettingRow(pick(arabic, "Theme", "السمة"), std::nullopt,
            new VKSegmented({pick(arabic, "Dark", "داكن"), pick(arabic, "Light", "فاتح"), pick(arabic, "System", "النظام")})));
        return QList<QWidget*> {sorting, look};
    };
    // The second page builds an empty list, so the settings window is also given a page with a
    // subtitle but no sections.
    return {{QStringLiteral("general"), pick(arabic, "General", "عام"), QStringLiteral("gearshape"), std::nullopt, general},
        {QStringLiteral("privacy"), pick(arabic, "Privacy", "الخصوصية"), QStringLiteral("lock"),
            pick(arabic, "What stays on this computer.", "ما يبقى على هذا الحاسوب."), [] { return QList<QWidget*> {}; }}};
}

} // namespace

// Four rounds, one for each mix of language and appearance, with four pictures in each: kit,
// settings, sheet and alert, so 16 files. Each picture has its own block, so its windows are
// destroyed before the next one is set up.
TEST(Gallery, ShowsTheKitPiecesWindowsSheetsAndAlerts)
{
    // Declared before the loops so that it outlives the widgets made in them. Motion is left on,
    // and time on the fake clock moves through the advance() calls, so an animation is
    // photographed at a known moment.
    MotionScope motion;
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            LookScope scope(dark ? VK::Look::dark : VK::Look::light);
            // Has to come before any widget is built, since kitPage() already calls L::digits
            // while it fills the tiles.
            L::fixLanguageForRun(arabic);
            // kitPage() sets its own direction, but the settings window, sheet and alert are given
            // none here and take the application's. The setting outlasts each round, hence the
            // reset after the loops.
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            {
                std::unique_ptr<Backdrop> page(kitPage(arabic));
                page->show();
                QCoreApplication::processEvents();
                motion.clock.advance(1000); // the stat tile has counted up
                save(page->grab().toImage(), shotName(QStringLiteral("kit"), dark, arabic));
            }
            {
                // A fresh settings store for this window, separate from the one inside `motion`.
                // It is declared before the window so that it is destroyed after it.
                Defaults defaults;
                VKSettingsWindow window(QStringLiteral("Varnok Dossa"), settingsPages(arabic), defaults);
                window.present();
                QCoreApplication::processEvents();
                save(window.grab().toImage(), shotName(QStringLiteral("settings"), dark, arabic));
            }
            {
                // Declared before the sheet, so at the end of the block the sheet is destroyed
                // first and never outlives the window it was presented on.
                Backdrop parent;
                parent.resize(760, 520);
                parent.show();
                auto* field = new VKField(pick(arabic, "Folder name", "اسم المجلد"));
                VKSheet sheet(pick(arabic, "Name the new folder", "سمِّ المجلد الجديد"),
                    pick(arabic, "Files you drop here are kept together.", "الملفات التي تضعها هنا تبقى معًا."), field,
                    pick(arabic, "Create", "أنشئ"), VKSheet::defaultCancel(), false, {}, 520);
                sheet.present(&parent, [](bool) {});
                QCoreApplication::processEvents();
                // Stops the test here if the sheet has no window, because the next line
                // dereferences it.
                ASSERT_TRUE(sheet.sheetWindow());
                save(sheet.sheetWindow()->grab().toImage(), shotName(QStringLiteral("sheet"), dark, arabic));
                // Answers the sheet while both it and its parent still exist, so it is not left
                // open when the block ends.
                sheet.answerForTests(false);
            }
            {
                // An alert over a window: a card under its header, drawn where it stands.
                Backdrop parent;
                parent.resize(760, 420);
                parent.show();
                // A QPointer turns null when the box is deleted, so it cannot be left dangling if
                // the alert is destroyed elsewhere.
                QPointer<QMessageBox> alert = VKAlert::make(pick(arabic, "Empty the Trash?", "أتفرغ المهملات؟"),
                    pick(arabic, "The 24 files in it are removed for good.", "تُحذف الملفات الـ ٢٤ التي فيها نهائيًا."),
                    pick(arabic, "Empty Trash", "أفرغ المهملات"), pick(arabic, "Cancel", "إلغاء"), true);
                VKAlert::attach(alert, &parent);
                // open() returns at once, whereas exec() would block here until someone answered
                // and the picture could never be taken.
                alert->open();
                QCoreApplication::processEvents();
                // grab() draws the widget with its child widgets but leaves out separate windows
                // such as a dialog. The alert is therefore grabbed on its own and painted over
                // this picture at the place VKAlert::placeIn gives.
                QPixmap picture = parent.grab();
                {
                    // The inner block ends the painter before `picture` is converted and saved; a
                    // pixmap should not be read while a painter is still active on it.
                    QPainter painter(&picture);
                    painter.drawPixmap(VKAlert::placeIn(alert, &parent), alert->grab());
                }
                save(picture.toImage(), shotName(QStringLiteral("alert"), dark, arabic));
                alert->reject();
            }
            // Objects passed to deleteLater() wait for a deferred-delete event. Sending those
            // events now removes them while this round's language and appearance still hold, so
            // none carries over into the next round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            L::fixLanguageForRun(std::nullopt);
        }
    }
    // The direction belongs to the application object, which later tests in the same process
    // share.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Draws the first page four times, giving names such as controls-dark-rtl.png. The application's
// direction is left alone, because gallery() sets the direction on the page itself.
TEST(Gallery, RendersEveryControlInBothAppearancesAndDirections)
{
    MotionScope motion;
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            LookScope scope(look);
            // Numbers on controls follow the interface language.
            L::fixLanguageForRun(arabic);
            std::unique_ptr<Backdrop> page(gallery(arabic));
            page->show();
            QCoreApplication::processEvents();
            // Shown only after the page is visible and its events have run, so the toast is placed
            // on a page that already has its final size.
            VKToast::show(pick(arabic, "Moved 24 files", "نُقل ٢٤ ملفًا"), VKTone::ok, page.get());
            motion.clock.advance(1000); // the toast has risen into place
            const QString name = QStringLiteral("%1/controls-%2-%3.png")
                                     .arg(screenshotFolder(), look == VK::Look::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                         arabic ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            // One grab serves both the file and the colour check. The pixel checked lies 4 from
            // the left and bottom edges, at y = 756 for a height of 760, inside the 20 pixel
            // margin where the layout puts no control. The check allows a difference of 3 per
            // channel.
            const QImage image = page->grab().toImage();
            ASSERT_TRUE(image.save(name)) << name.toStdString();
            EXPECT_GT(QFileInfo(name).size(), 1000);
            // The page shows the appearance it was drawn in.
            EXPECT_TRUE(near(image.pixelColor(4, image.height() - 4), VK::background().resolved(look == VK::Look::dark)));
            // Hands the language choice back, so the next round or test does not inherit a fixed
            // one.
            L::fixLanguageForRun(std::nullopt);
        }
    }
}

// Every kind of alert the program raises, and a warning toast: the question
// before a change, a problem with a second try, and a question that asks for a name.
TEST(Gallery, EveryAlertAndAWarningToast)
{
    MotionScope motion;
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            LookScope scope(dark ? VK::Look::dark : VK::Look::light);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // A new window for each round, host to the three alerts and then the toast. The alerts
            // have to be its descendants, because `shoot` looks for them there.
            Backdrop window;
            window.resize(640, 420);
            window.show();
            // Photographs the open alert and then clears it away, so calls must alternate: raise
            // one alert, shoot it, raise the next. With two visible at once, the last one found
            // would be taken.
            auto shoot = [&](const QString& what) {
                QMessageBox* shown = nullptr;
                for (QMessageBox* box : window.findChildren<QMessageBox*>())
                    if (box->isVisible())
                        shown = box;
                // Inside a lambda this returns from the lambda only. If an alert is missing, its
                // picture is skipped and the round continues with the next kind.
                ASSERT_TRUE(shown) << what.toStdString();
                QCoreApplication::processEvents();
                save(shown->grab().toImage(), shotName(what, dark, arabic));
                // The box is rejected first and any deferred deletion carried out straight after,
                // so the next search does not pick up an alert that has already been photographed.
                shown->reject();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            // The alert must be raised without waiting for an answer, since `shoot` runs in the
            // next statement and is what dismisses it. The callback is empty because the answer
            // changes nothing here.
            VKAlert::confirm(pick(arabic, "Undo “Sorted Downloads”?", "التراجع عن «رُتّب Downloads»؟"),
                pick(arabic, "25 files go back where they were.", "تعود ٢٥ ملفًا إلى حيث كانت."), pick(arabic, "Undo", "تراجع"),
                pick(arabic, "Cancel", "إلغاء"), false, &window, [](bool) {});
            shoot(QStringLiteral("alert-confirm"));
            VKAlert::problem(pick(arabic, "Couldn't read Downloads", "تعذّرت قراءة Downloads"),
                pick(arabic, "The folder was moved or its permissions changed.", "نُقل المجلد أو تغيّرت أذوناته."), &window, [] {});
            shoot(QStringLiteral("alert-problem"));
            // The text question answers with an optional string, so its callback can tell no
            // answer from an empty name; here both are ignored.
            VKAlert::askForText(pick(arabic, "Name the new folder", "سمِّ المجلد الجديد"), std::nullopt,
                pick(arabic, "Folder name", "اسم المجلد"), QString(), pick(arabic, "Create", "أنشئ"), &window, [](std::optional<QString>) {});
            shoot(QStringLiteral("alert-text"));

            // Comes last, once the three alerts have been dismissed, so the picture holds just the
            // window and its toast.
            VKToast::show(pick(arabic, "Files are moving right now. Try again when they've landed.",
                              "الملفات تُنقل الآن. حاول مرة أخرى عندما تستقر."),
                VKTone::warn, &window);
            motion.clock.advance(1000); // the toast has risen into place
            // Grabs the whole window to show where the toast sits, while the alert pictures above
            // hold the box alone.
            save(window.grab().toImage(), shotName(QStringLiteral("toast-warn"), dark, arabic));
            L::fixLanguageForRun(std::nullopt);
        }
    }
    // Undoes the last Arabic round, which left the application right-to-left; other tests would
    // otherwise start mirrored.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
