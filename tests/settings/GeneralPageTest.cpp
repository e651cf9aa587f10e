/*
 * Drives the General page through its controls and change handlers and checks where each choice
 * lands: the fixture's settings domains, its counted hooks, or the static state of the classes
 * behind the page. A test first puts stored state and the fixture's answers in place, then builds
 * the page with make() or shown(), since the page is expected to reflect what it finds. Whether a
 * model can be used arrives later, so checks on its box wait for modelAnswered(). Tests that need
 * a second page drop the first window before building it.
 */
#include "SettingsFixture.h"

#include "design/AppAppearance.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "panels/RadarStyle.h"
#include "reading/PlaceNamer.h"
#include "settings/GeneralPage.h"
#include "sheets/SmartQuestions.h"

#include <QCheckBox>
#include <QComboBox>

TEST_F(SettingsTest, LanguageInForceChangesNothingAndArabicRelaunches)
{
    // Language choices go by position in the box: 0 is "Same as my Mac" and 2 is Arabic, stored as
    // "ar".
    GeneralPage* general = make().general();
    // Nothing stored: the choice in force is "Same as my Mac".
    general->languageChanged(0);
    EXPECT_FALSE(shared.contains(L::key));
    EXPECT_EQ(relaunches, 0);

    general->languageChanged(2);
    EXPECT_EQ(shared.string(L::key), QStringLiteral("ar"));
    EXPECT_EQ(relaunches, 1);
    // Arabic is in force now: picking it again does nothing more.
    general->languageChanged(2);
    // The relaunch hook only counts, so the same page is still there to be asked a second time.
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(general->languageBox()->itemText(2), QStringLiteral("العربية"));
}

TEST_F(SettingsTest, KeptApartButtonForgetsOnceAndSaysSo)
{
    // This memory is not among the things TearDown puts back, so the test sets it at the start and
    // hands it back with nullopt at the end.
    SmartQuestions::setKeptApartMemory(QSet<QString> {});
    {
        GeneralPage* general = make().general();
        EXPECT_FALSE(general->keptApartButton()->isEnabled());
        // shown() reuses a window that already exists, so the page built over the empty memory has
        // to go before the next one can start with a pair to forget.
        window.reset();
    }
    SmartQuestions::setKeptApartMemory(QSet<QString> {QStringLiteral("meridar|meridar airways")});
    SettingsWindowController& settings = shown();
    GeneralPage* general = settings.general();
    ASSERT_TRUE(general->keptApartButton()->isEnabled());
    general->keptApartButton()->click();
    EXPECT_TRUE(SmartQuestions::keptApart().isEmpty());
    // One click empties the whole memory, and the button then disables itself because nothing is
    // left to forget.
    EXPECT_FALSE(general->keptApartButton()->isEnabled());
    EXPECT_EQ(toastIn(&settings), QStringLiteral("It'll ask again next time names look alike."));
    SmartQuestions::setKeptApartMemory(std::nullopt);
}

// The model's box follows what the model answered, whatever the stored switch says.
TEST_F(SettingsTest, ModelBoxFollowsWhetherTheModelCanBeUsed)
{
    // The answer and the stored switch go in; the last two fields are the expected box. It is
    // enabled when the model is usable, and checked only when the switch is on as well.
    struct Case {
        SmartNamer::Availability answer;
        bool stored;
        bool checked;
        bool enabled;
    };
    const QString on = QStringLiteral("A local language model is on. Folder names are improved on this computer.");
    // The first row copies the fixture's default answer, an unusable model, before the loop
    // overwrites model. With the switch stored as on, its box must still be unchecked and
    // disabled.
    const std::vector<Case> cases {
        {model, true, false, false},
        {{true, on}, true, true, true},
        {{true, on}, false, false, true},
    };
    for (const Case& c : cases) {
        // The answer and the switch are set before make(), so the new page meets both from the
        // start.
        model = c.answer;
        SmartNamer::setEnabled(c.stored);
        GeneralPage* general = make().general();
        ASSERT_TRUE(TestSupport::waitFor([&] { return general->modelAnswered(); }));
        EXPECT_EQ(general->modelBox()->isChecked(), c.checked) << c.answer.words.toStdString();
        EXPECT_EQ(general->modelBox()->isEnabled(), c.enabled);
        EXPECT_EQ(general->modelLine()->text(), c.answer.words);
        window.reset();
    }
    // A usable model's box writes the switch both ways.
    GeneralPage* general = make().general();
    ASSERT_TRUE(TestSupport::waitFor([&] { return general->modelAnswered(); }));
    // The last case left a usable model with the switch off, so the first click turns it on and
    // the second turns it off.
    general->modelBox()->click();
    EXPECT_TRUE(SmartNamer::isEnabled());
    general->modelBox()->click();
    EXPECT_FALSE(SmartNamer::isEnabled());
}

// Every control writes its own setting at once.
TEST_F(SettingsTest, ControlsWriteTheirSettings)
{
    // The language is fixed before the page is built, so its texts and direction are Arabic from
    // the start.
    LanguageScope arabic(true);
    GeneralPage* general = make().general();
    general->radarChanged(2);
    EXPECT_EQ(RadarStyle::chosen(), RadarStyle::Kind::galaxy);
    EXPECT_EQ(general->radarBox()->itemData(1, Qt::ToolTipRole).toString(), RadarStyle::help(RadarStyle::Kind::orbits));
    general->lookChanged(1);
    EXPECT_EQ(AppAppearance::chosen({}), AppAppearance::Choice::light);
    general->lookChanged(0);
    general->loginBox()->click();
    EXPECT_TRUE(login);
    // Places and radar pictures start switched on, so one click turns each off, while the login
    // hook starts at false and its click turns it on.
    general->placesBox()->click();
    EXPECT_FALSE(PlaceNamer::isEnabled());
    general->radarPicturesBox()->click();
    EXPECT_FALSE(RadarStyle::showsPictures());
    // The promises read in English in every language.
    // They line up on the page's side as its help lines do, the right in Arabic.
    const VKText* help = nullptr;
    // A help line found by its opening words serves as the sample for the alignment the promises
    // must share.
    for (const VKText* label : general->findChildren<VKText*>())
        if (label->text().startsWith(QStringLiteral("الداكن هو مظهر")))
            help = label;
    ASSERT_NE(help, nullptr);
    QStringList promises;
    for (const VKText* label : general->findChildren<VKText*>())
        if (label->text().startsWith(QStringLiteral("✓  "))) {
            promises << label->text();
            EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
            EXPECT_EQ(label->alignment(), help->alignment());
        }
    // The count is checked because the loop above would pass without checking anything if no label
    // began with the tick.
    ASSERT_EQ(promises.size(), 4);
    EXPECT_EQ(promises.front(), QStringLiteral("✓  Files are only ever moved. Nothing is deleted."));
    // The tooltip is translated while the promises on the same page stay in English.
    EXPECT_EQ(general->placesBox()->toolTip(), QStringLiteral("ابحث عن المدينة أو البلد الذي التُقطت فيه كل صورة. لا يغادر شيء هذا الجهاز."));
}
