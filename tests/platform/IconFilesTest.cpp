// The pictures the icon files give are checked against QIcon's own on the
// themes installed here.
#include "platform/IconFiles.h"
#include "platform/IconTheme.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The size asked for, in pixels. The small themes below are built around it: 200 and 312 both miss
// 256 by 56.
constexpr int side = 256;

QString hicolorName() { return QStringLiteral("hicolor"); }

// Ordered from the most exact name to the most general, and both ways of finding a picture go
// through the list in that order.
QStringList namesOf(const QMimeType& type) { return {type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")}; }

// What the window makes of a type's icon names with QIcon: the first the theme knows.
QImage fromQIcon(const QStringList& names)
{
    // A null image means that the theme knows none of the names.
    for (const QString& name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon.pixmap(side, side).toImage();
    }
    return {};
}

bool themeInstalled()
{
    // The theme has to be set up before the first lookup. The generic text icon then serves as the
    // probe, since it is also the last name in every list that namesOf makes.
    IconTheme::prepare();
    return !QIcon::fromTheme(QStringLiteral("text-x-generic")).isNull();
}

TEST(IconFiles, EveryTypeGivesQIconsPictureOrNothing)
{
    if (!themeInstalled())
        GTEST_SKIP() << "no icon theme installed";
    const IconFiles::Setting setting = IconFiles::current();
    int unsure = 0;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType& type : types) {
        const QStringList names = namesOf(type);
        const IconFiles::Answer answer = IconFiles::picture(setting, names, side);
        // An unset picture means that IconFiles is not sure and leaves the type to QIcon. That is
        // allowed here and only counted; what is not allowed is a picture that differs.
        if (!answer.picture) {
            ++unsure;
            continue;
        }
        const QImage expected = fromQIcon(names);
        // The format is checked on its own, so a failure shows whether the format or only the
        // pixels went wrong.
        EXPECT_EQ(answer.picture->format(), expected.format()) << type.name().toStdString();
        EXPECT_TRUE(*answer.picture == expected) << type.name().toStdString() << " " << names.join(QLatin1Char(' ')).toStdString();
    }
    std::cout << "[ info ] " << unsure << " of " << types.size() << " types left to QIcon\n";
}

TEST(IconFiles, CommonTypesAreMadeWithoutQIcon)
{
    if (!themeInstalled())
        GTEST_SKIP() << "no icon theme installed";
    const IconFiles::Setting setting = IconFiles::current();
    const QMimeDatabase types;
    for (const char* file : {"a.pdf", "a.txt", "a.zip", "a.deb", "a.mp3", "a.mp4", "a.html", "a.ods", "a.xlsx"}) {
        // MatchExtension goes by the name alone, so none of these files has to exist.
        const QMimeType type = types.mimeTypeForFile(QString::fromLatin1(file), QMimeDatabase::MatchExtension);
        const IconFiles::Answer answer = IconFiles::picture(setting, namesOf(type), side);
        // Stricter than the test above: for these types being unsure is a failure, and answer.why
        // tells the reason.
        ASSERT_TRUE(answer.picture) << file << ": " << answer.why.toStdString();
        EXPECT_FALSE(answer.picture->isNull()) << file;
    }
}

// A theme of its own in a temporary folder, with hicolor beside it.
struct SmallThemes {
    // Deleted with its contents when the struct goes, which is at the end of each round of the
    // loop that uses it.
    QTemporaryDir root;

    // Writes the index that makes a folder a theme. A failed ASSERT returns from this helper only;
    // the test is marked as failed but its body goes on. The same holds for picture() below.
    void folder(const QString& theme, const QString& index)
    {
        QDir(root.path()).mkpath(theme);
        QFile file(root.filePath(theme + QStringLiteral("/index.theme")));
        ASSERT_TRUE(file.open(QFile::WriteOnly));
        file.write(index.toUtf8());
    }
    void picture(const QString& path, const QImage& image)
    {
        QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path());
        ASSERT_TRUE(image.save(root.filePath(path)));
    }
};

// A rectangle that is neither square nor centred, so a turned or shifted picture would not compare
// equal: for side 200 it starts at (25, 25) and is 150 wide and 100 high. In a format without
// alpha the transparent fill leaves an opaque background.
QImage drawn(int side, QImage::Format format, QColor colour)
{
    QImage image(side, side, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(side / 8, side / 8, side * 3 / 4, side / 2), colour);
    painter.end();
    return image;
}

// A picture with a palette, where index 0 is see-through and 1 is red. For side 48 the red square
// covers pixels 12 to 35 both ways. The colour table comes first, because the fill and setPixel
// use indexes into it.
QImage indexed(int side)
{
    QImage image(side, side, QImage::Format_Indexed8);
    image.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 40, 40)});
    image.fill(0);
    for (int y = side / 4; y < side * 3 / 4; ++y)
        for (int x = side / 4; x < side * 3 / 4; ++x)
            image.setPixel(x, y, 1);
    return image;
}

// Files at two sizes equally far from the one asked (the order the theme's
// folders are read in decides), a name found only by its shorter form in the
// theme but whole in hicolor, and pictures with and without see-through pixels,
// read by scanning the folders and again through gtk-update-icon-cache's list.
TEST(IconFiles, SmallThemeGivesQIconsPictures)
{
    if (!themeInstalled())
        GTEST_SKIP() << "no icon theme installed";
    // The window's theme comes back however the test ends.
    struct Restore {
        // The initialisers take the old values here, before the loop below changes the theme.
        QString theme = QIcon::themeName();
        QString fallback = QIcon::fallbackThemeName();
        QStringList paths = QIcon::themeSearchPaths();
        ~Restore()
        {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(theme);
            QIcon::setFallbackThemeName(fallback);
        }
    } restore;
    // Covered in turn: two files equally near, a small one with a palette, one larger than asked,
    // a name with a shorter form, a second name used when the first is unknown, and a name found
    // nowhere.
    const QStringList names[] = {
        {QStringLiteral("probe-a")},
        {QStringLiteral("probe-b")},
        {QStringLiteral("probe-c")},
        {QStringLiteral("application-x-probe-thing")},
        {QStringLiteral("nothing-here"), QStringLiteral("probe-b")},
        {QStringLiteral("nothing-here")},
    };
    const bool cacheTool = !QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty();
    for (const bool cached : {false, true}) {
        // The cached round is the last, so without the tool only the scanned round is run.
        if (cached && !cacheTool)
            break;
        // A new temporary folder for each round, so the cached round uses other paths than the
        // scanned one.
        SmallThemes themes;
        // No folder of this theme holds exactly 256, so the distance between sizes decides. The
        // nearest are 200 and 312, 56 away on either side, and 200 is listed first.
        themes.folder(QStringLiteral("Probe"),
                      QStringLiteral("[Icon Theme]\nName=Probe\nInherits=hicolor\n"
                                     "Directories=48x48/mimetypes,200x200/mimetypes,312x312/mimetypes,512x512/mimetypes,scalable/mimetypes\n\n"
                                     "[48x48/mimetypes]\nSize=48\nType=Fixed\n\n[200x200/mimetypes]\nSize=200\nType=Fixed\n\n"
                                     "[312x312/mimetypes]\nSize=312\nType=Fixed\n\n[512x512/mimetypes]\nSize=512\nType=Threshold\n\n"
                                     "[scalable/mimetypes]\nSize=64\nMinSize=8\nMaxSize=64\nType=Scalable\n"));
        themes.folder(hicolorName(), QStringLiteral("[Icon Theme]\nName=Hicolor\nDirectories=256x256/mimetypes\n\n[256x256/mimetypes]\nSize=256\nType=Fixed\n"));
        // The two files differ in colour and in alpha, so the comparison shows which of them was
        // taken.
        themes.picture(QStringLiteral("Probe/200x200/mimetypes/probe-a.png"), drawn(200, QImage::Format_RGB32, Qt::red));
        themes.picture(QStringLiteral("Probe/312x312/mimetypes/probe-a.png"), drawn(312, QImage::Format_ARGB32, Qt::blue));
        themes.picture(QStringLiteral("Probe/48x48/mimetypes/probe-b.png"), indexed(48));
        themes.picture(QStringLiteral("Probe/512x512/mimetypes/probe-c.png"), drawn(512, QImage::Format_RGB32, Qt::green));
        // The yellow file has the shorter name in the theme itself, and the cyan one below has the
        // whole name, at exactly 256, in the theme it inherits from. The colour shows which rule
        // won, and QIcon's choice is the one to match.
        themes.picture(QStringLiteral("Probe/48x48/mimetypes/application-x-probe.png"), drawn(48, QImage::Format_ARGB32, Qt::yellow));
        themes.picture(hicolorName() + QStringLiteral("/256x256/mimetypes/application-x-probe-thing.png"), drawn(256, QImage::Format_ARGB32, Qt::cyan));
        QFile svg(themes.root.filePath(QStringLiteral("Probe/scalable/mimetypes/probe-d.svg")));
        QDir(themes.root.path()).mkpath(QStringLiteral("Probe/scalable/mimetypes"));
        ASSERT_TRUE(svg.open(QFile::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect width='64' height='32' fill='red'/></svg>");
        // Closed by hand so that the contents are on disk before the cache tool or a lookup reads
        // the folder.
        svg.close();
        if (cached) {
            // Run after all pictures are written, because the cache lists the files that are there
            // at that moment.
            for (const QString& folder : {QStringLiteral("Probe"), hicolorName()})
                ASSERT_EQ(QProcess::execute(QStringLiteral("gtk-update-icon-cache"), {QStringLiteral("-q"), QStringLiteral("-f"), themes.root.filePath(folder)}), 0);
            ASSERT_TRUE(QFile::exists(themes.root.filePath(QStringLiteral("Probe/icon-theme.cache"))));
        }
        QIcon::setThemeSearchPaths({themes.root.path()});
        QIcon::setThemeName(QStringLiteral("Probe"));
        QIcon::setFallbackThemeName(hicolorName());
        // Taken after the three QIcon calls above, so that it describes the small theme and not
        // the one installed.
        const IconFiles::Setting setting = IconFiles::current();
        for (const QStringList& asked : names) {
            const IconFiles::Answer answer = IconFiles::picture(setting, asked, side);
            // Even a name found nowhere must give a set picture here, one that holds a null image:
            // that is a certain "there is none" and equals the null image from fromQIcon. An unset
            // picture would mean unsure.
            ASSERT_TRUE(answer.picture) << asked.join(QLatin1Char(' ')).toStdString() << ": " << answer.why.toStdString();
            const QImage expected = fromQIcon(asked);
            EXPECT_EQ(answer.picture->format(), expected.format()) << asked.constFirst().toStdString() << (cached ? " cached" : "");
            EXPECT_TRUE(*answer.picture == expected) << asked.constFirst().toStdString() << (cached ? " cached" : "");
        }
        // The name exists only as an SVG, and for that the answer has to be unsure rather than a
        // picture or a certain none.
        EXPECT_FALSE(IconFiles::picture(setting, {QStringLiteral("probe-d")}, side).picture) << "a scalable picture";
    }
}

TEST(IconFiles, UnsureWhereQIconWouldScaleForTheScreen)
{
    IconFiles::Setting setting = IconFiles::current();
    // Changed by hand on a copy, so the case needs no high-density screen.
    setting.pixelRatio = 2;
    EXPECT_FALSE(IconFiles::picture(setting, {QStringLiteral("text-x-generic")}, side).picture);
}

} // namespace
