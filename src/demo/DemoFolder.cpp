/*
 * Paints, encodes and writes a fixed set of sample files into one folder. Pictures take two steps:
 * a draw function paints through bitmap() into a QImage in memory, and writeJPEG() or writePNG()
 * then encodes it to disk, while the text, PDF and zip-based documents are written straight from
 * strings. make() drives all of this in sequence, and makeTemporary() merely finds a private
 * folder and hands it to make(). The functions share no mutable state. What ties them together is
 * the pair of position constants, which make() puts into the photos and rememberPlaces() files
 * under place names, so the two must keep using the same values.
 */
#include "demo/DemoFolder.h"

#include "core/AppConfig.h"
#include "core/StoredJson.h"
#include "platform/PictureMetadata.h"
#include "platform/PrivateFolder.h"
#include "platform/ZipArchive.h"
#include "reading/PlaceNamer.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPdfWriter>
#include <cmath>

namespace {

// The fonts the pictures are drawn in: metric twins of the classic faces that
// ship with Debian, so text recognition reads them well.
const char* const kSans = "Liberation Sans";
const char* const kMono = "DejaVu Sans Mono";

// Channels run from 0 to 1. The casts are there because QColor::fromRgbF takes floats in Qt 6.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Knuth's MMIX linear-congruential generator; the seed picks the start state.
class Seeded {
public:
    // Adding 1 keeps seed 0 from starting at state 0. The multiplier is odd, so modulo 2^64 the
    // product is different for each different seed.
    explicit Seeded(int seed)
        : state_((quint64(seed) + 1) * 0x9E3779B97F4A7C15ULL)
    {
    }
    // Advances the state first and then returns a number from 0 up to, but not including, 1. The
    // shift keeps the top 31 bits, so the largest result is 2147483647 / 2147483648. The high bits
    // are used because the low bits of such a generator repeat after short periods.
    double next()
    {
        // Unsigned arithmetic wraps modulo 2^64 by definition, and the generator depends on that
        // wrap.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 33) / 2147483648.0;
    }

private:
    quint64 state_;
};

void writeText(const QString& path, const QString& text)
{
    StoredJson::writeWhole(path, text.toUtf8());
}

// Opening for writing empties a file that is already there. The parent folder must exist, since
// nothing here creates it; if the open fails, no file is written and the caller isn't told.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The entities this produces for angle brackets, ampersand and double quote are predefined in XML
// too, so the result fits the docx and xlsx parts as well as HTML.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Archive members carry this time, so every sample folder has the same bytes.
QDateTime memberTime() { return QDateTime(QDate(2025, 10, 1), QTime(9, 0), Qt::UTC); }

// Built on the first call and returned by reference afterwards. The empty entries become blank
// rows in drawWords().
const QStringList& linesA()
{
    static const QStringList lines {
        QStringLiteral("ChatGPT"), QStringLiteral("New chat"), QString(), QStringLiteral("How do I make my Downloads folder tidy?"),
        QStringLiteral("You can sort files by type and date. Here is a simple plan:"), QStringLiteral("1. Put screenshots in one folder"),
        QStringLiteral("2. Put invoices together"), QString(), QStringLiteral("Ask anything"),
        QStringLiteral("ChatGPT can make mistakes. Check important info.")};
    return lines;
}

} // namespace

// The canvas behind every drawing here. It sets up a transparent, antialiased surface, lets `draw`
// paint on it and ends the painter. An empty `draw` gives back the blank canvas.
QImage DemoFolder::bitmap(int width, int height, const std::function<void(QPainter&)>& draw)
{
    // A width or height of zero or less becomes 1, because QImage makes a null image from an empty
    // size.
    QImage image(qMax(width, 1), qMax(height, 1), QImage::Format_RGBA8888_Premultiplied);
    // The image can still be null when its memory can't be allocated, and a painter can't begin on
    // a null image.
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised memory, so without this fill the unpainted areas would show
    // random pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (draw)
        draw(painter);
    // Painting has to be over before the image leaves, so that no painter is still active on it.
    painter.end();
    return image;
}

// The drawings below are described with y growing upwards from the bottom edge;
// `up` turns such a y into the painter's top-down one.
QImage DemoFolder::drawPhoto(int seed, int width, int height)
{
    // Every measure below is a fraction of W or H, so one seed gives the same scene at any size of
    // the same proportions. The sample's look-alike photo relies on this.
    const double W = width;
    const double H = height;
    auto up = [H](double y) { return H - y; };
    // The scene depends on the order in which numbers are taken from this generator. Adding,
    // removing or swapping a next() call changes everything drawn after it, for every seed.
    Seeded random(seed);
    return bitmap(width, height, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        // The horizon's height above the bottom edge, from 25% to just under 60% of the picture:
        // 225 to 540 for a height of 900.
        const double h = (0.25 + 0.35 * random.next()) * H;
        const QColor sky = rgb(0.2 + 0.3 * random.next(), 0.5, 0.95);
        // Runs from the top edge, where up(H) is 0, down to the horizon: pale at the top, the
        // seeded sky colour at the bottom.
        QLinearGradient gradient(QPointF(0, up(H)), QPointF(0, up(h)));
        gradient.setColorAt(0, rgb(0.85, 0.9, 1.0));
        gradient.setColorAt(1, sky);
        // Three bands fill the picture without a gap. With H = 900 and h = 400, the sky covers y 0
        // to 500, the water 500 to 700 and the sand 700 to 900.
        p.fillRect(QRectF(0, up(H), W, H - h), gradient);
        p.fillRect(QRectF(0, up(h), W, h / 2), rgb(0.05, 0.35, 0.6));
        p.fillRect(QRectF(0, up(h / 2), W, h / 2), rgb(0.93, 0.83, 0.6));
        // The sun's left edge stays below 0.8 W and its side is 0.12 W, so it ends before 0.92 W
        // and is never cut off at the right.
        const double sunX = random.next() * 0.8 * W;
        // The lower edge of the sun. It starts at 0.65 H, above the highest possible horizon of
        // 0.6 H, so the disc never dips into the water.
        const double sunY = (0.65 + 0.2 * random.next()) * H;
        const double side = 0.12 * W;
        p.setBrush(rgb(1.0, 0.85, 0.3));
        // QRectF wants the top edge, hence the sun's lower edge plus its side before flipping.
        // Both sides come from W, which keeps the disc round.
        p.drawEllipse(QRectF(sunX, up(sunY + side), side, side));
        // Blocks stand on the line between water and sand and are painted last, so they can cover
        // the sun. One that starts near the right edge is clipped by the canvas.
        for (int block = 0; block < 4; ++block) {
            // Each random value gets its own statement. Taken inside one call's argument list,
            // their order would be unspecified in C++ and the picture could differ between
            // compilers.
            const double k = 0.15 + 0.6 * random.next();
            const double left = random.next() * W;
            const double blockWidth = (0.05 + 0.15 * random.next()) * W;
            const double blockHeight = (0.1 + 0.45 * random.next()) * H;
            p.fillRect(QRectF(left, up(h / 2 + blockHeight), blockWidth, blockHeight), rgb(k, 0.6 * k, 0.5 * k));
        }
    });
}

// Works in two passes: the pixels are saved first, then PictureMetadata::write() is given the path
// of the finished file and the camera details.
void DemoFolder::writeJPEG(const QImage& picture, const QString& path, const QString& date, std::optional<Position> gps,
                           const QString& make, double quality)
{
    // Quality is limited to 0 to 1 and scaled to Qt's 0 to 100. Rounding matters: 0.29 * 100 is
    // slightly below 29 in floating point and would be cut to 28. If saving fails, there is no
    // file to describe, so the metadata is skipped.
    if (!picture.save(path, "JPEG", int(std::lround(qBound(0.0, quality, 1.0) * 100))))
        return;
    PictureMetadata::Properties properties;
    properties.exif = QVariantMap {{QStringLiteral("DateTimeOriginal"), date}};
    properties.tiff = QVariantMap {{QStringLiteral("Make"), make}, {QStringLiteral("Model"), QStringLiteral("iPhone")}};
    // Exif keeps a position as unsigned degrees plus a hemisphere letter. London's longitude of
    // -0.128 becomes 0.128 with W; exactly zero counts as N or E.
    if (gps) {
        properties.gps = QVariantMap {
            {QStringLiteral("Latitude"), std::fabs(gps->lat)},
            {QStringLiteral("LatitudeRef"), gps->lat < 0 ? QStringLiteral("S") : QStringLiteral("N")},
            {QStringLiteral("Longitude"), std::fabs(gps->lon)},
            {QStringLiteral("LongitudeRef"), gps->lon < 0 ? QStringLiteral("W") : QStringLiteral("E")},
        };
    }
    PictureMetadata::write(path, properties);
}

QImage DemoFolder::drawWords(const QStringList& lines, bool mono)
{
    return bitmap(1600, 1000, [&](QPainter& p) {
        // bitmap() starts transparent, so the page needs its own white background.
        p.fillRect(QRect(0, 0, 1600, 1000), Qt::white);
        QFont font {QLatin1String(mono ? kMono : kSans)};
        font.setPixelSize(mono ? 30 : 32);
        // The hint steers Qt to a font of the same kind when the named family isn't installed.
        font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
        p.setFont(font);
        p.setPen(rgb(0.1, 0.1, 0.12));
        // The baseline of line i lies at y = 100 + 62 * i: 100, 162, 224 and so on. An empty line
        // draws nothing but keeps its row. Index 14 lands at 968 and is the last to fit in 1000
        // pixels; longer lists run off the bottom, and long lines aren't wrapped.
        for (int i = 0; i < lines.size(); ++i) {
            if (!lines[i].isEmpty())
                p.drawText(QPointF(80, 1000 - (900 - 62 * i)), lines[i]);
        }
    });
}

void DemoFolder::writePNG(const QImage& picture, const QString& path) { picture.save(path, "PNG"); }

void DemoFolder::writePDF(const QStringList& lines, const QString& path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(72); // one unit is one point
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the sheet, which the fixed coordinates
    // below count on.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setCreator(QString());
    QPainter p;
    // Fails when the file can't be opened for writing, and then there is nothing to draw on.
    if (!p.begin(&pdf))
        return;
    QFont font {QLatin1String(kSans)};
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::black);
    // The height of A4 in whole points. Line i gets its baseline at 82 + 34 * i, so index 22, at
    // 830, is the last on the sheet. No second page is ever started.
    const double height = 842;
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(60, height - (760 - 34 * i)), lines[i]);
    p.end();
}

QImage DemoFolder::drawLogo()
{
    return bitmap(600, 600, [](QPainter& p) {
        auto up = [](double y) { return 600 - y; };
        p.setPen(Qt::NoPen);
        p.fillRect(QRect(0, 0, 600, 600), rgb(0.07, 0.09, 0.16));
        // A tower tapering from 100 pixels at the base to 40 at the top, centred on x = 300. The
        // lamp below is 70 wide from x = 265, so it shares that centre and rests on the tower's
        // top edge.
        const QPointF tower[] {{250, up(120)}, {350, up(120)}, {320, up(420)}, {280, up(420)}};
        p.setBrush(rgb(0.43, 0.55, 1.0));
        p.drawPolygon(tower, 4, Qt::WindingFill);
        p.setBrush(rgb(1.0, 0.85, 0.3));
        p.drawEllipse(QRectF(265, up(420 + 70), 70, 70));
    });
}

void DemoFolder::writeDocx(const QString& text, const QString& path)
{
    // One paragraph per line, with an empty line becoming an empty paragraph. The sample's meeting
    // notes, a title, a blank line and a sentence, give three.
    QString body;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            body += QStringLiteral("<w:p/>");
        else
            body += QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(escaped(line));
    }
    // The body goes in through a single arg() call, so text that happens to contain a percent sign
    // and a digit isn't mistaken for a placeholder.
    const QByteArray document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>%1</w:body></w:document>")
            .arg(body)
            .toUtf8();
    // The main part is named in three places that must agree: the override here, the relationship
    // target below and the archive member. A reader follows them to find the text.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    ZipArchive::write(path, {{QStringLiteral("[Content_Types].xml"), types}, {QStringLiteral("_rels/.rels"), rels},
                             {QStringLiteral("word/document.xml"), document}},
                     memberTime());
}

// Each string becomes one shared-string item, in the order given. There is no workbook or sheet
// part, so the file holds words but no cells.
void DemoFolder::writeXLSX(const QStringList& strings, const QString& path)
{
    QString shared = QStringLiteral("<?xml version=\"1.0\"?><sst>");
    for (const QString& string : strings)
        shared += QStringLiteral("<si><t>%1</t></si>").arg(escaped(string));
    shared += QStringLiteral("</sst>");
    ZipArchive::write(path, {{QStringLiteral("[Content_Types].xml"), QByteArray("<?xml version=\"1.0\"?><Types/>")},
                             {QStringLiteral("xl/"), QByteArray()},
                             {QStringLiteral("xl/sharedStrings.xml"), shared.toUtf8()}},
                     memberTime());
}

// Both entries use the same constants that the photo table in make() uses, so moving a position
// there moves it here as well.
void DemoFolder::rememberPlaces(PlaceNamer& namer)
{
    namer.remember(DariVado::Place {QStringLiteral("Barcelona"), QStringLiteral("Spain"), QStringLiteral("ES")}, barcelona.lat, barcelona.lon);
    namer.remember(DariVado::Place {QStringLiteral("London"), QStringLiteral("United Kingdom"), QStringLiteral("GB")}, london.lat, london.lon);
}

QString DemoFolder::makeTemporary()
{
    // A private folder rather than a fixed name in the shared temporary folder,
    // which another user could have prepared (a link) before the old one is removed.
    const std::optional<QString> folder = PrivateFolder::make(AppConfig::appName() + QStringLiteral(" Demo"), true);
    if (!folder)
        return {};
    // make() reports nothing back, so the returned path says that a folder was found, not that
    // each sample file was written.
    make(*folder);
    return *folder;
}

void DemoFolder::make(const QString& folder)
{
    QDir dir(folder);
    // Creates the folder itself along with missing parents. The writers below don't create
    // folders, so each mkpath() call in this function has to come before the files that go inside.
    dir.mkpath(QStringLiteral("."));
    auto at = [&](const QString& name) { return dir.filePath(name); };
    const QString apple = QStringLiteral("Apple");

    struct Photo {
        const char* name;
        int seed;
        int width;
        int height;
        double quality;
        // In Exif form, with colons in the date as well as the time.
        const char* date;
        Position where;
    };
    // "IMG_2044 small.jpg" repeats seed 3 and the date of IMG_2044.JPG at 800 x 600 and quality
    // 0.6. Both sizes are 4:3, so it shows the same scene in different bytes: alike to the eye,
    // but not an exact copy.
    const Photo photos[] {
        {"IMG_2041.JPG", 0, 1200, 900, 0.9, "2025:06:12 10:30:00", barcelona},
        {"IMG_2042.JPG", 1, 1200, 900, 0.9, "2025:06:13 11:30:00", barcelona},
        {"IMG_2043.JPG", 2, 1200, 900, 0.9, "2025:06:14 12:30:00", barcelona},
        {"IMG_2044.JPG", 3, 1200, 900, 0.9, "2025:06:15 13:30:00", barcelona},
        {"IMG_2044 small.jpg", 3, 800, 600, 0.6, "2025:06:15 13:30:00", barcelona},
        {"IMG_3110.JPG", 10, 1200, 900, 0.9, "2025:10:04 09:15:00", london},
        {"IMG_3111.JPG", 11, 1200, 900, 0.9, "2025:10:05 09:15:00", london},
    };
    for (const Photo& photo : photos)
        writeJPEG(drawPhoto(photo.seed, photo.width, photo.height), at(QLatin1String(photo.name)), QLatin1String(photo.date),
                  photo.where, apple, photo.quality);

    writePNG(drawWords(linesA()), at(QStringLiteral("Screenshot 2025-10-02 at 10.14.22.png")));
    writePNG(drawWords({QStringLiteral("Gemini"), QStringLiteral("Hello, how can I help you today?"), QString(),
                        QStringLiteral("Write a short poem about autumn leaves"), QStringLiteral("Golden leaves drift down slowly"),
                        QStringLiteral("Whispering of colder days"), QString(), QStringLiteral("Gemini can make mistakes, so double-check it")}),
             at(QStringLiteral("Screenshot 2025-10-03 at 18.02.10.png")));
    writePNG(drawWords({QStringLiteral("https://www.bbc.co.uk/news/technology"), QStringLiteral("Home   News   Sport   Weather   Menu"),
                        QStringLiteral("Sign in"), QStringLiteral("Tech firms unveil new on-device features"), QStringLiteral("Search BBC"),
                        QStringLiteral("Privacy Policy   Cookies")}),
             at(QStringLiteral("Screenshot 2025-10-04 at 09.41.55.png")));
    writePNG(drawWords({QStringLiteral("import Foundation"), QString(), QStringLiteral("func tidy(_ folder: URL) -> Int {"),
                        QStringLiteral("    let files = scan(folder);"), QStringLiteral("    return files.count;"), QStringLiteral("}"), QString(),
                        QStringLiteral("let count = tidy(downloads);")},
                       true),
             at(QStringLiteral("Screenshot 2025-10-05 at 14.20.03.png")));
    writePNG(drawWords({QStringLiteral("Terms of the tenancy agreement"),
                        QStringLiteral("The tenant agrees to keep the property in good condition and to report"),
                        QStringLiteral("any repairs needed to the landlord within a reasonable time. The rent is due on the first"),
                        QStringLiteral("day of each month and must be paid by bank transfer to the account given below."),
                        QStringLiteral("Either party may end this agreement by giving two months notice in writing to the"),
                        QStringLiteral("other party at the address shown at the top of this document. Pets are allowed only"),
                        QStringLiteral("with written permission. The deposit is held in a government approved scheme.")}),
             at(QStringLiteral("Screenshot 2025-10-06 at 11.05.40.png")));

    // The amounts add up: 350.00 plus 20% VAT of 70.00 is 420.00.
    writePDF({QStringLiteral("INVOICE"), QStringLiteral("Invoice number INV-1043"), QStringLiteral("Bill to: Joram Quillan"),
              QStringLiteral("Website design, 3 pages"), QStringLiteral("Subtotal £350.00"), QStringLiteral("VAT £70.00"),
              QStringLiteral("Amount due £420.00")},
             at(QStringLiteral("INV-1043.pdf")));
    // Copied rather than written a second time, because a PDF records when it was created and two
    // separately written ones could differ. The original must already exist, and QFile::copy never
    // overwrites a file at the target.
    QFile::copy(at(QStringLiteral("INV-1043.pdf")), at(QStringLiteral("INV-1043 (1).pdf")));
    writePDF({QStringLiteral("Receipt"), QStringLiteral("Order number 112-4432"), QStringLiteral("Thank you for your order"),
              QStringLiteral("Total £18.99"), QStringLiteral("Payment received")},
             at(QStringLiteral("Order 112-4432.pdf")));
    writePDF({QStringLiteral("Lighthouse"), QStringLiteral("A calmer way to plan your week"), QStringLiteral("Why now"),
              QStringLiteral("The plan"), QStringLiteral("The team")},
             at(QStringLiteral("Lighthouse pitch.pdf")));
    writeText(at(QStringLiteral("lighthouse-roadmap.md")), QStringLiteral("# Lighthouse roadmap\n\n- Beta in March\n- Launch in May\n"));
    writeText(at(QStringLiteral("Lighthouse budget.csv")), QStringLiteral("Item,Cost\nDesign,1200\nHosting,240\n"));
    writePNG(drawLogo(), at(QStringLiteral("LighthouseLogo.png")));
    writeText(at(QStringLiteral("Shopping list.txt")), QStringLiteral("Milk\nEggs\nBread\nCoffee\n"));
    writeDocx(QStringLiteral("Meeting notes\n\nWe agreed to move the launch to May and hire a designer."), at(QStringLiteral("Meeting notes.docx")));
    writeXLSX({QStringLiteral("Quarter"), QStringLiteral("Revenue"), QStringLiteral("Costs")}, at(QStringLiteral("Quarter figures.xlsx")));
    // Filler bytes rather than real audio: only the name says what kind of file it is. The disk
    // images below are made the same way.
    writeBytes(at(QStringLiteral("Holiday playlist.mp3")), QByteArray(40000, char(7)));
    writeBytes(at(QStringLiteral("Setup.dmg")), QByteArray(20000, char(1)));
    writeBytes(at(QStringLiteral("Old photos.zip")), QByteArray("\x50\x4B\x05\x06", 4) + QByteArray(18, char(0)));

    // One call creates the whole chain of folders, so Contents is ready for the empty plist
    // written next.
    dir.mkpath(QStringLiteral("Tool.app/Contents/MacOS"));
    writeBytes(at(QStringLiteral("Tool.app/Contents/Info.plist")), QByteArray());
    dir.mkpath(QStringLiteral("website/.git"));
    writeText(at(QStringLiteral("website/index.html")), QStringLiteral("<h1>Hi</h1>"));

    // The second, nested layer of mess, with its own screenshots, invoice, note and installer.
    dir.mkpath(QStringLiteral("Old stuff"));
    writePNG(drawWords({QStringLiteral("ChatGPT"), QStringLiteral("What is the best way to start learning Python?"),
                        QStringLiteral("Start with the basics."), QStringLiteral("ChatGPT can make mistakes.")}),
             at(QStringLiteral("Old stuff/Screenshot 2025-09-01 at 09.00.00.png")));
    writePNG(drawWords({QStringLiteral("https://www.apple.com/mac"), QStringLiteral("Mac"), QStringLiteral("Sign in"),
                        QStringLiteral("Shop and Learn"), QStringLiteral("Privacy Policy")}),
             at(QStringLiteral("Old stuff/Screenshot 2025-09-02 at 10.00.00.png")));
    writePDF({QStringLiteral("INVOICE"), QStringLiteral("Invoice number INV-0991"), QStringLiteral("Amount due £99.00"), QStringLiteral("VAT £16.50")},
             at(QStringLiteral("Old stuff/INV-0991.pdf")));
    writeText(at(QStringLiteral("Old stuff/notes.txt")), QStringLiteral("Old notes"));
    writeBytes(at(QStringLiteral("Old stuff/Setup old.dmg")), QByteArray(2000, char(3)));

    dir.mkpath(QStringLiteral("budget-app"));
    writeText(at(QStringLiteral("budget-app/package.json")), QStringLiteral("{}"));
    writeText(at(QStringLiteral("budget-app/index.js")), QStringLiteral("console.log(1)"));
    // Two folders that stay empty; their parent is made along the way.
    dir.mkpath(QStringLiteral("Family/2024"));
    dir.mkpath(QStringLiteral("Family/2025"));
    writeText(at(QStringLiteral(".hidden-notes")), QStringLiteral("secret"));
    writeBytes(at(QStringLiteral("movie.mp4.crdownload")), QByteArray(1000, char(2)));
}
