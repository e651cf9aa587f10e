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
#include "core/L.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

QString pick(bool arabic, const char* english, const char* arabicText)
{
    return arabic ? QString::fromUtf8(arabicText) : QString::fromUtf8(english);
}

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
    auto* page = new Backdrop;
    page->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    page->resize(820, 760);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = line(column);
    header->addWidget(new VKAppHeader(pick(arabic, "Varnok Dossa", "فارنوك دوسا")));
    header->addStretch();
    auto* heading = new VKText(pick(arabic, "Design system", "نظام التصميم"), VKType::title(), VK::text());
    header->addWidget(heading);

    auto* buttons = line(column);
    buttons->addWidget(new VKButton(pick(arabic, "Zuro them", "Zuro them"), VKButton::Kind::primary));
    buttons->addWidget(new VKButton(pick(arabic, "Keep", "إبقاء"), VKButton::Kind::secondary));
    buttons->addWidget(new VKButton(pick(arabic, "Later", "لاحقًا"), VKButton::Kind::quiet));
    buttons->addWidget(new VKButton(pick(arabic, "Empty Trash", "إفراغ المهملات"), VKButton::Kind::danger));
    buttons->addWidget(new VKButton(pick(arabic, "Undo", "تراجع"), VKButton::Kind::primary, VKButton::Size::large,
        QStringLiteral("arrow.uturn.backward")));
    buttons->addWidget(new VKButton(pick(arabic, "Open", "فتح"), VKButton::Kind::secondary, VKButton::Size::small,
        QStringLiteral("folder.fill")));
    auto* disabled = new VKButton(pick(arabic, "Disabled", "معطّل"), VKButton::Kind::primary);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch();

    auto* small = line(column);
    small->addWidget(new VKIconButton(QStringLiteral("gearshape"), pick(arabic, "Settings", "الإعدادات")));
    auto* lit = new VKIconButton(QStringLiteral("sidebar.left"), pick(arabic, "Sidebar", "الشريط الجانبي"), 32);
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
    const std::pair<VKCard::Tone, const char*> tones[] = {{VKCard::Tone::panel, "panel"}, {VKCard::Tone::raised, "raised"},
        {VKCard::Tone::sunken, "sunken"}, {VKCard::Tone::glass, "glass"}};
    for (const auto& [tone, name] : tones) {
        auto* card = new Card;
        card->setTone(tone);
        card->setFixedSize(120, 70);
        auto* inside = new QVBoxLayout(card);
        inside->addWidget(new VKText(QString::fromLatin1(name), VKType::bodyStrong(), VK::text()));
        auto* progress = new ProgressLine;
        progress->setFixedHeight(6);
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
    rowBox->setFixedWidth(260);
    rowBox->setLayout(rows);
    lists->addWidget(rowBox);
    lists->addWidget(new VKEmptyState(QStringLiteral("folder"), pick(arabic, "Nothing to tidy", "لا شيء لترتيبه"),
        pick(arabic, "Pick a folder and every file gets a place.", "اختر مجلدًا ليجد كل ملف مكانه."),
        new VKButton(pick(arabic, "Choose a folder", "اختر مجلدًا"), VKButton::Kind::primary)));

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
    marks->addWidget(area);
    marks->addStretch();
    lists->addLayout(marks);
    auto* indicators = line(column);
    auto* loader = new VKOrbLoader(72, VKOrbLoader::Mode::spin);
    indicators->addWidget(loader);
    auto* progress = new VKOrbLoader(40, VKOrbLoader::Mode::progress);
    progress->setProgress(0.6);
    indicators->addWidget(progress);
    auto* tiny = new VKOrbLoader(24, VKOrbLoader::Mode::assemble);
    indicators->addWidget(tiny);
    for (const std::optional<int> score : {std::optional<int>(), std::optional<int>(28), std::optional<int>(55),
             std::optional<int>(82)}) {
        auto* ring = new VKScoreRing;
        ring->setFixedSize(72, 72);
        ring->setScore(score);
        indicators->addWidget(ring);
    }
    auto* states = new QVBoxLayout;
    states->setSpacing(6);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    const std::pair<VKTone, const char*> badgeTones[] = {{VKTone::neutral, "3 new"}, {VKTone::info, "12 planned"},
        {VKTone::ok, "Done"}, {VKTone::warn, "2 unsure"}, {VKTone::danger, "1 failed"}};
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

} // namespace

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
            VKToast::show(pick(arabic, "Moved 24 files", "نُقل ٢٤ ملفًا"), VKTone::ok, page.get());
            motion.clock.advance(1000); // the toast has risen into place
            const QString name = QStringLiteral("%1/controls-%2-%3.png")
                                     .arg(screenshotFolder(), look == VK::Look::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                         arabic ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            const QImage image = page->grab().toImage();
            ASSERT_TRUE(image.save(name)) << name.toStdString();
            EXPECT_GT(QFileInfo(name).size(), 1000);
            // The page shows the appearance it was drawn in.
            EXPECT_TRUE(near(image.pixelColor(4, image.height() - 4), VK::background().resolved(look == VK::Look::dark)));
            L::fixLanguageForRun(std::nullopt);
        }
    }
}
