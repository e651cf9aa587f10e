/*
 * Checks the design kit's colours, appearance switching, type scale, symbol drawings and stored
 * appearance choice against fixed expected results. Colour tokens resolve to their light or dark
 * side when asked, so a test first sets the look, the desktop state or a scoped object and only
 * then resolves. Symbol tests render small images and either scan them for inked pixels or compare
 * them whole. The look, the forced language, the registered fonts and the standard defaults are
 * shared by the process, so a test that changes them affects later ones unless it puts them back.
 */
#include "DesignTestSupport.h"
#include "design/AppAppearance.h"
#include "design/VK.h"
#include "design/VKTone.h"
#include "design/VKType.h"
#include "common/TestSupport.h"
#include "core/Bucket.h"
#include "core/L.h"
#include "platform/IconTheme.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// Holds the token's accessor rather than its colour, so that it is called and resolved inside the
// loop, once for each side. Colours are written as 0xRRGGBB with alpha apart, because VK::rgb
// takes alpha only from its second argument.
struct TokenCase {
    const char* name;
    const VKColor& (*token)();
    quint32 light;
    double lightAlpha;
    quint32 dark;
    double darkAlpha;
};

} // namespace

TEST(Tokens, ResolveToTheirLightAndDarkValues)
{
    // Soft tokens differ between the sides in alpha as well as in colour: accentSoft is 0.10 over
    // light but 0.18 over dark. Both parts therefore have to be given for each side.
    const TokenCase cases[] = {
        {"accent", VK::accent, 0x4F5BFF, 1, 0x5560F5, 1},
        {"accentHover", VK::accentHover, 0x3F4BF0, 1, 0x6B76FF, 1},
        {"accentSoft", VK::accentSoft, 0x4F5BFF, 0.10, 0x5560F5, 0.18},
        {"accentText", VK::accentText, 0x3D49E6, 1, 0x8A93FF, 1},
        {"onAccent", VK::onAccent, 0xFFFFFF, 1, 0xFFFFFF, 1},
        {"deep", VK::deep, 0x3D49E6, 1, 0x4A56F0, 1},
        {"background", VK::background, 0xF4F5F7, 1, 0x0E0F12, 1},
        {"panel", VK::panel, 0xFFFFFF, 1, 0x15171B, 1},
        {"raised", VK::raised, 0xFFFFFF, 1, 0x1B1D22, 1},
        {"sunken", VK::sunken, 0xEEF0F3, 1, 0x111216, 1},
        {"line", VK::line, 0x111318, 0.08, 0xFFFFFF, 0.07},
        {"line2", VK::line2, 0x111318, 0.14, 0xFFFFFF, 0.12},
        {"fill", VK::fill, 0x111318, 0.045, 0xFFFFFF, 0.05},
        {"hover", VK::hover, 0x111318, 0.06, 0xFFFFFF, 0.07},
        {"press", VK::press, 0x111318, 0.09, 0xFFFFFF, 0.10},
        {"text", VK::text, 0x14161B, 1, 0xEDEEF1, 1},
        {"text2", VK::text2, 0x5A5F6B, 1, 0xA2A6B0, 1},
        {"text3", VK::text3, 0x80858F, 1, 0x6C707A, 1},
        {"ok", VK::ok, 0x17A06A, 1, 0x35C08A, 1},
        {"warn", VK::warn, 0xC98A12, 1, 0xE3A93B, 1},
        {"danger", VK::danger, 0xE0464F, 1, 0xF0626A, 1},
        {"record", VK::record, 0xFF3B30, 1, 0xFF3B30, 1},
        {"okText", VK::okText, 0x0F7A50, 1, 0x35C08A, 1},
        {"warnText", VK::warnText, 0x96650A, 1, 0xE3A93B, 1},
        {"dangerText", VK::dangerText, 0xC8323C, 1, 0xF0626A, 1},
        {"shadow", VK::shadow, 0x111318, 0.16, 0x000000, 0.55},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool dark : {false, true}) {
            // The argument-free resolved() below takes its side from this object, so it must stay
            // alive until the colour has been read. It is made anew for each pass.
            VK::Drawing drawing(dark);
            const QColor got = c.token().resolved();
            const QColor want = VK::rgb(dark ? c.dark : c.light, dark ? c.darkAlpha : c.lightAlpha);
            // QColor::rgb() reports full opacity whatever the alpha is, so this line compares only
            // the three channels and alpha needs the check after it.
            EXPECT_EQ(got.rgb(), want.rgb()) << (dark ? "dark" : "light");
            // The tolerance just covers an alpha rounded to 8 bits, where the largest error is
            // half of 1/255, about 0.00196.
            EXPECT_NEAR(got.alphaF(), want.alphaF(), 0.002) << (dark ? "dark" : "light");
        }
    }
}

TEST(Tokens, StaticColoursDoNotChange)
{
    // The addresses can be taken because the accessors return references to lasting objects, not
    // temporaries.
    for (const VKColor* fixed : {&VK::onAccent(), &VK::record(), &VK::glassSheen()})
        EXPECT_FALSE(fixed->dynamic);
    EXPECT_EQ(VK::glassSheen().resolved().alpha(), 0);
}

TEST(Tokens, RgbIgnoresTheTopByte)
{
    // As a QRgb the leading 0xAB would be read as alpha. Equality here means it is dropped and
    // both colours are fully opaque.
    EXPECT_EQ(VK::rgb(0xAB4F5BFF), VK::rgb(0x4F5BFF));
    const QColor half = VK::rgb(0, 0.5);
    // The mask is needed because rgb() puts 0xFF in the top byte even for a half-transparent
    // colour.
    EXPECT_EQ(half.rgb() & 0xFFFFFF, 0u);
    // Half has no exact 8-bit form: 128/255 is about 0.502, which the tolerance allows.
    EXPECT_NEAR(half.alphaF(), 0.5, 0.003);
}

TEST(Appearance, DarkBodyAndViewOverridesWinOverTheApplication)
{
    LookScope light(VK::Look::light);
    EXPECT_EQ(VK::text().resolved(), VK::rgb(0x14161B));
    QColor inside;
    // The conversion to QColor happens inside the body, while dark is in force. Keeping the token
    // and resolving it afterwards would give the light value, as the check after the body shows.
    VK::dark([&] { inside = VK::text(); });
    EXPECT_EQ(inside, VK::rgb(0xEDEEF1));
    EXPECT_EQ(VK::text().resolved(), VK::rgb(0x14161B)) << "dark() ends with its body";

    // The override is set on the window but asked of the child, so these checks also cover
    // inheritance through the parent. The window owns the child and deletes it.
    QWidget window;
    auto* child = new QWidget(&window);
    VK::setAppearance(&window, VK::Look::dark);
    EXPECT_TRUE(VK::isDark(child));
    // Choosing system on a view ends its own dark override, and the child reads as light again
    // like the application around it.
    VK::setAppearance(&window, VK::Look::system);
    EXPECT_FALSE(VK::isDark(child));
    {
        LookScope dark(VK::Look::dark);
        VK::setAppearance(&window, VK::Look::light);
        EXPECT_FALSE(VK::isDark(child)) << "a view forced light stays light in a dark application";
    }
}

TEST(Appearance, SystemFollowsTheDesktopAndObserversHearEachChange)
{
    // Both settings are made before the observer is registered, so counting starts from a known
    // light state and these two calls are not part of the total.
    VK::apply(VK::Look::system);
    VK::setSystemDark(false);
    int calls = 0;
    // The returned object keeps the registration alive and must be held. The callback refers to
    // the local counter, which is declared first and so outlives the observation.
    VK::Observation observation = VK::onAppearanceChange([&] { ++calls; });
    EXPECT_EQ(calls, 0) << "no call at registration";
    VK::setSystemDark(true);
    EXPECT_TRUE(VK::isDark());
    VK::apply(VK::Look::light);
    EXPECT_FALSE(VK::isDark()) << "an explicit choice beats the desktop";
    VK::apply(VK::Look::system);
    EXPECT_TRUE(VK::isDark()) << "system follows the desktop again";
    // Three switches took place: the desktop went dark, the explicit light choice overrode it, and
    // the return to system made it dark again.
    EXPECT_EQ(calls, 3);
    observation.reset();
    VK::setSystemDark(false);
    EXPECT_EQ(calls, 3) << "dropping the observation stops the calls";
}

TEST(Appearance, LookRawValuesAndVersionLine)
{
    EXPECT_EQ(VK::lookFromRaw(QStringLiteral("system")), VK::Look::system);
    // Raw values are matched with their exact case, so a capital letter gives no look instead of a
    // default one.
    EXPECT_EQ(VK::lookFromRaw(QStringLiteral("Dark")), std::nullopt);
    const auto line = [](const char* version, const char* build) { return TestSupport::seen(VK::appVersionLine(version, build)); };
    // The build number appears only when it adds something: it is left out when it equals the
    // version or is empty, while 57 is added in brackets.
    EXPECT_EQ(line("3.0", "3.0"), QStringLiteral("Version 3.0"));
    EXPECT_EQ(line("3.0", "57"), QStringLiteral("Version 3.0 (57)"));
    EXPECT_EQ(line("3.0", ""), QStringLiteral("Version 3.0"));
    // A version is not a decimal number: its digits and dots stay as they are in Arabic.
    L::fixLanguageForRun(true);
    EXPECT_EQ(line("1.4.2", "57"), QStringLiteral("الإصدار 1.4.2 (57)"));
    // Clears the forced language, which would otherwise stay Arabic for the tests that follow in
    // this process.
    L::fixLanguageForRun(std::nullopt);
}

TEST(Appearance, BucketsTakeTheAccentOfTheAppearance)
{
    LookScope dark(VK::Look::dark);
    const Bucket bucket(QStringLiteral("Photos"), {}, QStringLiteral("photo"), 0, QString());
    // The same bucket is asked under both looks, so its colour has to be worked out at each call.
    // A value fixed when the bucket was built would fail the second check.
    EXPECT_EQ(VK::bucketColor(bucket), VK::rgb(0x5560F5));
    VK::apply(VK::Look::light);
    EXPECT_EQ(VK::bucketColor(bucket), VK::rgb(0x4F5BFF));
    EXPECT_EQ(VK::bucketPalette().size(), 8u);
}

TEST(Tones, MapToTheirColoursSymbolsAndWashes)
{
    // Comparing addresses demands the very same token object. A separate colour that merely has
    // equal values would not pass.
    EXPECT_EQ(&VKTones::wash(VKTone::neutral), &VK::fill());
    EXPECT_EQ(VKTones::symbol(VKTone::neutral), QStringLiteral("circle"));
    EXPECT_EQ(VKTones::symbol(VKTone::ok), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(&VKTones::color(VKTone::danger), &VK::danger());
    EXPECT_EQ(&VKTones::ink(VKTone::warn), &VK::warnText());
    // The info wash has the accent's channels but its own strength: its dark alpha is 0.14, where
    // accentSoft has 0.18. Passing a bool to resolved() picks the side directly, without setting a
    // look.
    const VKColor& wash = VKTones::wash(VKTone::info);
    EXPECT_EQ(wash.resolved(false).rgb(), VK::rgb(0x4F5BFF).rgb());
    EXPECT_NEAR(wash.resolved(false).alphaF(), 0.10, 0.003);
    EXPECT_EQ(wash.resolved(true).rgb(), VK::rgb(0x5560F5).rgb());
    EXPECT_NEAR(wash.resolved(true).alphaF(), 0.14, 0.003);
}

TEST(Type, DisplaySizesStepDownAndAreSemibold)
{
    // Each pair is the size asked for and the size given. Requests fall to the step below them: 44
    // still gives 28, while 43.9 drops to 22. At 21.9, below the steps listed here, the request
    // passes through unchanged.
    const std::pair<double, double> steps[] = {{46, 28}, {44, 28}, {43.9, 22}, {38, 22}, {30, 20}, {24, 17}, {21.9, 21.9}};
    for (const auto& [asked, got] : steps) {
        const QFont font = VKType::display(QStringLiteral("Title"), asked);
        EXPECT_NEAR(VKType::sizeOf(font), got, 0.01) << asked;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    EXPECT_EQ(VKType::displayFromRaw(46), VKType::Display::hero);
    // Unlike display(), which accepts sizes between the steps, the conversion from a raw value
    // needs an exact match, so 45 is not rounded to a neighbour.
    EXPECT_EQ(VKType::displayFromRaw(45), std::nullopt);
    // The brand variant uses the same scale: 40 lies between 38 and 44 and gives 22.
    EXPECT_NEAR(VKType::sizeOf(Brand::display(QString(), 40)), 22, 0.01);
    // The radius is half the height, which makes the ends full half circles.
    EXPECT_EQ(VKRadius::pill(26), 13);
}

TEST(Type, TextDirectionAndDigits)
{
    // One Hebrew letter between Latin ones is enough, so the answer does not come from the first
    // letter alone.
    EXPECT_TRUE(VKType::isRightToLeft(QStringLiteral("abc\u05D0def")));
    // Arabic-Indic digits count as right-to-left even with no letter beside them, whereas the
    // European digits in the next check do not.
    EXPECT_TRUE(VKType::isRightToLeft(QStringLiteral("\u0661\u0662")));
    EXPECT_FALSE(VKType::isRightToLeft(QStringLiteral("Photos 2024")));
    EXPECT_FALSE(VKType::isRightToLeft(QString()));
    // Digits outside ASCII count too, here the Arabic-Indic three.
    EXPECT_TRUE(VKType::hasDigits(QStringLiteral("\u0663")));
    EXPECT_TRUE(VKType::hasDigits(QStringLiteral("Room 5")));
    EXPECT_FALSE(VKType::hasDigits(QStringLiteral("Varnok")));

    // Latin overlines are set in capitals with extra spacing. Arabic has no capitals and its
    // letters join, so spacing would break the words: the text stays as it is and the kern is
    // zero.
    const auto latin = VKType::overlineText(QStringLiteral("Recent"), Qt::red);
    EXPECT_EQ(latin.text, QStringLiteral("RECENT"));
    EXPECT_DOUBLE_EQ(latin.kern, 0.9);
    EXPECT_NEAR(VKType::sizeOf(latin.font), 11, 0.01);
    EXPECT_EQ(latin.font.weight(), QFont::DemiBold);
    const auto arabic = VKType::overlineText(QStringLiteral("حديث"), Qt::red);
    EXPECT_EQ(arabic.text, QStringLiteral("حديث"));
    EXPECT_DOUBLE_EQ(arabic.kern, 0);
}

TEST(Type, BrandNameFallsBackAndFontsRegisterOnce)
{
    // An empty folder ensures that no brand face is found, which makes the fallbacks below
    // predictable on a machine that has the font elsewhere in its folders.
    QTemporaryDir dir;
    VKType::setFontsFolder(dir.path());
    // Digits or right-to-left text take the medium system face at 0.82 of the size.
    for (const QString& text : {QStringLiteral("Varnok 2"), QStringLiteral("فارنوك")}) {
        const QFont font = VKType::brandName(text, 20);
        EXPECT_NEAR(VKType::sizeOf(font), 16.4, 0.01);
        EXPECT_EQ(font.weight(), QFont::Medium);
    }
    // Without the brand face installed, letters take the light system face.
    const QFont plain = VKType::brandName(QStringLiteral("Varnok"), 20);
    EXPECT_NEAR(VKType::sizeOf(plain), 20, 0.01);
    EXPECT_EQ(VKType::registeredFamilies(), QStringList());

    // The folder was read once: a font added later is not registered by a second call.
    const QString source = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Skipping leaves the test at this point, but the fallback checks above have already run and
    // still count.
    if (!QFile::exists(source))
        GTEST_SKIP() << "no font file to register";
    // The capital extension shows that font files are found whatever the case of their suffix. The
    // family expected later is the one stored in the font, not the file's name.
    QFile::copy(source, dir.filePath(QStringLiteral("Brand.TTF")));
    VKType::registerFonts();
    EXPECT_EQ(VKType::registeredFamilies(), QStringList());
    // Setting the folder again, even to the same path, lets the next registration read it afresh.
    // That is why the copied font appears only now.
    VKType::setFontsFolder(dir.path());
    VKType::registerFonts();
    EXPECT_TRUE(VKType::registeredFamilies().contains(QStringLiteral("DejaVu Sans")));
    // The copy goes with the folder: left registered, it would stand in for the
    // system's face in every later picture of this process, and draw Arabic with
    // its letters pulled apart.
    QFontDatabase::removeAllApplicationFonts();
    // Later tests must not look in the temporary folder, which is deleted when this test ends.
    VKType::setFontsFolder(QStringLiteral("/nonexistent"));
}

TEST(Symbols, KnownNamesDrawAndUnknownNamesGiveNoImage)
{
    EXPECT_FALSE(VKSymbol::image(QStringLiteral("no.such.symbol")));
    for (const QString& name : {QStringLiteral("folder.fill"), QStringLiteral("doc.richtext"),
             QStringLiteral("arrow.uturn.backward"), QStringLiteral("circle"), QStringLiteral("checkmark.circle.fill")}) {
        // The image is made without a colour, and the tint is given only when the pixmap is drawn.
        const auto image = VKSymbol::image(name, 16);
        // This has to be an assertion that stops the test, since the next line dereferences the
        // image.
        ASSERT_TRUE(image) << name.toStdString();
        const QImage pixels = image->pixmap(QColor(0xE0, 0x46, 0x4F)).toImage();
        EXPECT_EQ(pixels.size(), QSize(16, 16));
        // Some pixel carries the tint.
        bool tinted = false;
        // Only nearly opaque pixels are judged. On the soft edges of a glyph the colour is less
        // exact because of rounding at low alpha. Both loops end at the first match.
        for (int y = 0; y < 16 && !tinted; ++y)
            for (int x = 0; x < 16 && !tinted; ++x)
                tinted = pixels.pixelColor(x, y).alpha() > 200 && near(pixels.pixelColor(x, y), QColor(0xE0, 0x46, 0x4F));
        EXPECT_TRUE(tinted) << name.toStdString();
    }
}

TEST(Symbols, EveryKnownNameDrawsFromTheInstalledTheme)
{
    for (const QString& name : IconTheme::symbols()) {
        // A name that yields a null pixmap gives an image of height zero: the scan never runs and
        // the check fails, just as it does for a fully transparent drawing.
        const QImage pixels = IconTheme::pixmap(name, 16, Qt::black).toImage();
        bool drawn = false;
        for (int y = 0; y < pixels.height() && !drawn; ++y)
            for (int x = 0; x < pixels.width() && !drawn; ++x)
                drawn = pixels.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << name.toStdString();
    }
}

// The symbol names the program's sources hand to rows, buttons, toasts, the
// narration and the planned folders: read from the sources, as a statement
// that names a symbol, a tone or a row gives them, so a new name the theme
// table lacks fails here instead of drawing a blank.
QStringList symbolsNamedInSources()
{
    // Matches a whole quoted string made of lowercase words and digits joined by dots, such as
    // "folder.fill" or "square.grid.3x3". Capitals, spaces, hyphens and underscores rule a string
    // out, which removes most titles and many keys.
    static const QRegularExpression shape(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    // A statement is searched only if it contains one of these marks. The last alternative catches
    // argument lists in which a closing bracket is followed by a bool.
    static const QRegularExpression context(QStringLiteral(
        R"re(symbol|Symbol|icon|Icon|say\(|Toast::|VKRow\(|Pill\(|Button\(|Tone::|Kind::\w+, |\), (?:false|true),)re"));
    // Recognises a table row that opens with a Kind value, with or without a qualifying name
    // before it.
    static const QRegularExpression kindRowStart(QStringLiteral(R"re(\{\s*\w+(?:::\w+)*::Kind::\w+,|\{Kind::\w+,)re"));
    // Cuts at semicolons, blank lines, an opening brace at a line's end and a closing brace with
    // comma at a line's end. Table rows thus become separate pieces, and a mark in one row does
    // not draw in the strings of the next.
    static const QRegularExpression statementEnd(QStringLiteral(R"re(;|\n\s*\n|\{\s*\n|\},\s*\n)re"));
    // Words and names that sit beside symbols without being one ("mac" is the
    // storage place id of this computer).
    static const QSet<QString> notSymbols {QStringLiteral("chevron"), QStringLiteral("exclamation"), QStringLiteral("desktop.ini"),
        QStringLiteral("its"), QStringLiteral("their"), QStringLiteral("tidy"), QStringLiteral("reveal"), QStringLiteral("s"),
        QStringLiteral("mac")};
    QStringList names;
    // With the variable unset the path is just "/src", which normally yields nothing. No error is
    // raised here; the caller's check on the number of names catches it.
    QDirIterator files(qEnvironmentVariable("VARNOK_SOURCE_DIR") + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The theme's own table, and the word lists that pick out design files by name.
        if (path.endsWith(QStringLiteral("/IconTheme.cpp")) || path.endsWith(QStringLiteral("/SplitQuestions.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& statement : QString::fromUtf8(file.readAll()).split(statementEnd)) {
            if (!statement.contains(context))
                continue;
            // A row of a table of kinds ends with its symbol; its other texts are keys and titles.
            const bool kindRow = statement.contains(kindRowStart);
            QStringList found;
            for (auto match = shape.globalMatch(statement); match.hasNext();)
                found << match.next().captured(1);
            // The order of the strings matters: a row quoting "a", "b" and "film" contributes only
            // "film".
            if (kindRow && !found.isEmpty())
                found = QStringList {found.last()};
            // Names are kept once, in the order they are first met. std::as_const stops the loop
            // from detaching the Qt list.
            for (const QString& name : std::as_const(found))
                if (!notSymbols.contains(name) && !names.contains(name))
                    names << name;
        }
    }
    return names;
}

TEST(Symbols, EverySymbolTheProgramNamesDrawsSomething)
{
    const QStringList names = symbolsNamedInSources();
    // Without a minimum, an empty list would let the loop below pass while checking nothing.
    ASSERT_GT(names.size(), 40) << "the sources were not found";
    for (const QString& name : names) {
        const QImage pixels = IconTheme::pixmap(name, 16, Qt::black).toImage();
        bool drawn = false;
        for (int y = 0; y < pixels.height() && !drawn; ++y)
            for (int x = 0; x < pixels.width() && !drawn; ++x)
                drawn = pixels.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << name.toStdString() << " draws nothing";
    }
}

// The view switch shows three of its views by symbol alone: each must be told
// apart from the others at a glance.
TEST(Symbols, TheViewSwitchSymbolsAreAllDifferent)
{
    const QStringList views {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("list.bullet"),
        QStringLiteral("circle.hexagongrid"), QStringLiteral("square.grid.3x3"), QStringLiteral("folder")};
    // Starting j after i compares each pair once, ten pairs for five views. Two names that both
    // draw nothing would also be equal and so fail here.
    for (int i = 0; i < views.size(); ++i)
        for (int j = i + 1; j < views.size(); ++j)
            EXPECT_NE(IconTheme::pixmap(views[i], 16, Qt::black).toImage(), IconTheme::pixmap(views[j], 16, Qt::black).toImage())
                << views[i].toStdString() << " looks like " << views[j].toStdString();
}

// The map shows the kinds of file side by side as hubs: each planned folder
// of a kind wears a glyph of its own.
TEST(Symbols, TheKindsOfFileFoldersAreAllDifferent)
{
    const QStringList kinds {QStringLiteral("archivebox"), QStringLiteral("shippingbox"), QStringLiteral("doc.richtext"), QStringLiteral("photo"),
        QStringLiteral("waveform"), QStringLiteral("film")};
    // Six kinds make fifteen pairs, compared pixel by pixel at the size of 16.
    for (int i = 0; i < kinds.size(); ++i)
        for (int j = i + 1; j < kinds.size(); ++j)
            EXPECT_NE(IconTheme::pixmap(kinds[i], 16, Qt::black).toImage(), IconTheme::pixmap(kinds[j], 16, Qt::black).toImage())
                << kinds[i].toStdString() << " looks like " << kinds[j].toStdString();
}

// The Documents folder on home is a page, not the copy action's glyph.
TEST(Symbols, TheDocumentsFolderDoesNotWearTheCopyGlyph)
{
    const QImage copy = IconTheme::pixmap(QStringLiteral("square.on.square"), 16, Qt::black).toImage();
    for (const QString& name : {QStringLiteral("doc.on.doc.fill"), QStringLiteral("doc.on.doc")}) {
        const QImage documents = IconTheme::pixmap(name, 16, Qt::black).toImage();
        EXPECT_NE(documents, copy) << name.toStdString();
        // Being different from the copy glyph is not enough: both names must give exactly the page
        // drawing that doc.richtext gives.
        EXPECT_EQ(documents, IconTheme::pixmap(QStringLiteral("doc.richtext"), 16, Qt::black).toImage()) << name.toStdString();
    }
}

// A file with no picture of its own shows its kind's symbol: every kind has one that draws.
TEST(Symbols, EveryFileKindHasASymbolThatDraws)
{
    for (const DariVado::Kind kind : DariVado::allKinds()) {
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised memory, so without this fill leftover bytes could pass
        // for ink.
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        VKSymbol::drawKind(painter, QRectF(0, 0, 40, 40), kind, Qt::black);
        // Painting must be finished before the canvas is read.
        painter.end();
        bool drawn = false;
        for (int y = 0; y < canvas.height() && !drawn; ++y)
            for (int x = 0; x < canvas.width() && !drawn; ++x)
                drawn = canvas.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << DariVado::rawValue(kind).toStdString();
    }
}

// Symbols are kept once drawn; asking again in another colour, size or pixel
// ratio (a theme switch, a moved window) must still give the new drawing.
TEST(Symbols, AKeptDrawingFollowsColourSizeAndPixelRatio)
{
    const QString name = QStringLiteral("folder.fill");
    // Returns the colour of the first nearly opaque pixel, taken as the tint because soft edges
    // are passed over.
    auto inkOf = [](const QPixmap& pixmap) {
        const QImage pixels = pixmap.toImage();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (pixels.pixelColor(x, y).alpha() > 200)
                    return pixels.pixelColor(x, y).rgb();
        // Zero cannot be mistaken for a real colour, since QColor::rgb() sets the top byte to
        // 0xFF. An empty drawing therefore fails the comparisons.
        return QRgb(0);
    };
    const QPixmap red = IconTheme::pixmap(name, 16, QColor(0xE0, 0x46, 0x4F));
    EXPECT_EQ(IconTheme::pixmap(name, 16, QColor(0xE0, 0x46, 0x4F)).toImage(), red.toImage());
    EXPECT_EQ(inkOf(red), QColor(0xE0, 0x46, 0x4F).rgb());
    // Name and size are as before and only the colour differs, so a drawing kept without regard to
    // colour would come back red.
    EXPECT_EQ(inkOf(IconTheme::pixmap(name, 16, QColor(0x20, 0x80, 0x40))), QColor(0x20, 0x80, 0x40).rgb());
    EXPECT_EQ(IconTheme::pixmap(name, 24, Qt::black).size(), QSize(24, 24));
    // The size asked for is in logical units: 16 at a ratio of 2 gives 32 by 32 real pixels, and
    // the pixmap carries the ratio so that it is still shown at 16.
    const QPixmap sharp = IconTheme::pixmap(name, 16, Qt::black, 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_TRUE(IconTheme::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
}

TEST(AppAppearance, SwitchesBeatTheStoredChoiceForTheRunOnly)
{
    // The local object stands in for the standard defaults. It must be taken out again before the
    // test returns, or the process would be left with a pointer to a dead object.
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    EXPECT_EQ(AppAppearance::chosen(QStringList()), AppAppearance::Choice::dark) << "first launch is dark";
    defaults.setString(AppAppearance::key, QStringLiteral("bright"));
    EXPECT_EQ(AppAppearance::chosen(QStringList()), AppAppearance::Choice::dark) << "unknown counts as dark";
    AppAppearance::setChosen(AppAppearance::Choice::system);
    EXPECT_EQ(AppAppearance::chosen(QStringList()), AppAppearance::Choice::system);

    AppAppearance::setChosen(AppAppearance::Choice::dark);
    const QStringList both {QStringLiteral("varnok-dossa"), QStringLiteral("--dark"), QStringLiteral("--light")};
    // The stored choice is dark at this point, so light can only come from the switches. With both
    // given, --light wins; here it is also the last one.
    EXPECT_EQ(AppAppearance::chosen(both), AppAppearance::Choice::light);
    EXPECT_EQ(AppAppearance::chosen({QStringLiteral("--dark")}), AppAppearance::Choice::dark);
    EXPECT_EQ(defaults.string(AppAppearance::key), QStringLiteral("dark")) << "the stored choice is left alone";
    Defaults::replaceStandard(nullptr);
}
