/*
 * Runs RemoteCatalog against a local server that plays Google Drive. Typically a test fills
 * server.items, scans the account and then looks at what the scan returned and recorded. Later
 * calls such as folderID, entry and preview depend on that scan, because they look up by path what
 * it stored. failureOf wraps calls that may fail and gives the failure, or nothing when there was
 * none. The helpers at the top build the served files and their previews, among them a BMP with
 * huge dimensions and a PDF that unpacks to far more than its size.
 */
#include "DriveFixture.h"
#include "cloud/GoogleDrive.h"
#include "cloud/RemoteCatalog.h"
#include "common/GoogleDriveServer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace {

using Catalog = DriveFixture<GoogleDriveServer, GoogleDrive>;

// The size must stay the length of the content, 10 bytes. The hash comes from the id, so files
// with different ids get different cached previews.
ServedItem catalogFile(const QString& id, const QString& name, const QString& parent = QStringLiteral("root"))
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    item.size = 10;
    item.hash = QStringLiteral("hash-") + id;
    item.content = "0123456789";
    return item;
}

ServedItem catalogFolder(const QString& id, const QString& name, const QString& parent = QStringLiteral("root"))
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    item.folder = true;
    return item;
}

QByteArray pngOf(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QByteArray pdfPage()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Invoice"));
    // Ending the painter makes the writer finish the document; without it the bytes would be
    // returned with no cross-reference table or trailer.
    painter.end();
    return bytes;
}

// A one-page PDF whose few kilobytes unpack into the given page content.
QByteArray packedPdf(const QByteArray& content)
{
    // qCompress puts four bytes with the unpacked length ahead of the zlib data; they are no part
    // of the stream a PDF reader expects.
    const QByteArray packed = qCompress(content, 9).mid(4); // a zlib stream, as FlateDecode wants
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream",
    };
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header is 9 bytes long, so the first offset is 9, written below as 0000000009.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, 5 for 4, since entry 0 heads the list
    // of free objects. Each entry must be exactly 20 bytes, hence the padding to 10 digits and the
    // space before the line break.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A BMP head that declares a picture of 100,000 × 100,000 pixels.
QByteArray enormousBitmap()
{
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together.
    // Zeroing them leaves the fields not set below at 0, which for the compression field means
    // none.
    QByteArray head(54, '\0');
    // BMP fields are little-endian, lowest byte first: 100000 is 0x186A0 and is stored as A0 86 01
    // 00.
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((value >> (8 * i)) & 0xff);
    };
    head[0] = 'B';
    head[1] = 'M';
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    head[26] = 1;
    // At 24 bits a pixel the declared picture would need 100,000 × 100,000 × 3 bytes, 30 GB, while
    // only 64 bytes follow the head.
    head[28] = 24;
    return head + QByteArray(64, '\x7f');
}

TEST_F(Catalog, ScansOneLevelInNameOrderWithItsReasons)
{
    ServedItem locked = catalogFile(QStringLiteral("l"), QStringLiteral("Shared.pdf"));
    locked.extra = {{"ownedByMe", false}};
    ServedItem photo = catalogFile(QStringLiteral("p"), QStringLiteral("scan"));
    photo.mime = QStringLiteral("image/heic");
    photo.extra = {{"imageMediaMetadata", {{"time", "2023-07-01T09:00:00Z"}, {"location", {{"latitude", 1.5}, {"longitude", 2.5}}}}}};
    // Served out of order: File9 must still come before file10, so names are compared without
    // regard to case and with digits read as numbers. The file deeper.txt lies in Trips and must
    // not show up in a scan of the top level.
    server.items = {catalogFile(QStringLiteral("f10"), QStringLiteral("file10")), catalogFile(QStringLiteral("f9"), QStringLiteral("File9")),
                    catalogFolder(QStringLiteral("g"), QStringLiteral(".git")), catalogFolder(QStringLiteral("t"), QStringLiteral("Trips")),
                    catalogFile(QStringLiteral("h"), QStringLiteral(".hidden")), locked, photo,
                    catalogFile(QStringLiteral("inner"), QStringLiteral("deeper.txt"), QStringLiteral("t"))};
    RemoteCatalog::Listing listing;
    EXPECT_FALSE(failureOf([&] { listing = RemoteCatalog::scan(account); }));
    const QString root = account.root();

    QStringList names;
    for (const DariVado& item : listing.items)
        names << item.name();
    EXPECT_EQ(names, (QStringList {QStringLiteral("File9"), QStringLiteral("file10"), QStringLiteral("scan")}));
    const DariVado& scanned = listing.items.back();
    EXPECT_EQ(scanned.url, root + QStringLiteral("/scan"));
    EXPECT_TRUE(scanned.isCloudOnly);
    // Despite the field's name this is the drive's own hash with an md5: prefix, not a SHA-256 of
    // the content.
    EXPECT_EQ(*scanned.findings().sha256, QStringLiteral("md5:hash-p"));
    EXPECT_EQ(scanned.kind, DariVado::Kind::image);
    EXPECT_EQ(scanned.size, 10);
    EXPECT_EQ(scanned.findings().latitude, 1.5);
    EXPECT_TRUE(scanned.findings().photoDate);

    using S = RemoteCatalog::Skip;
    const std::vector<std::pair<QString, S>> skipped {
        {root + QStringLiteral("/.git"), S::hidden}, {root + QStringLiteral("/.hidden"), S::hidden},
        {root + QStringLiteral("/Shared.pdf"), S::locked}, {root + QStringLiteral("/Trips"), S::folder}};
    EXPECT_EQ(listing.skipped, skipped);

    // Folders, hidden ones too, are recorded; a locked file is not.
    EXPECT_EQ(RemoteCatalog::folderID(root + QStringLiteral("/.git"), account), QStringLiteral("g"));
    // Lookups clean the path first: the trailing slash here, and /./ and /Trips/../ below, lead to
    // the recorded entries.
    EXPECT_EQ(RemoteCatalog::folderID(root + QStringLiteral("/Trips/"), account), QStringLiteral("t"));
    EXPECT_FALSE(RemoteCatalog::entry(root + QStringLiteral("/Shared.pdf")));
    ASSERT_TRUE(RemoteCatalog::entry(root + QStringLiteral("/./File9")));
    EXPECT_EQ(RemoteCatalog::entry(root + QStringLiteral("/Trips/../File9"))->id, QStringLiteral("f9"));
    EXPECT_EQ(RemoteCatalog::accountOf(root + QStringLiteral("/File9")), account.id);

    // A recorded folder is scanned by its id, one level only.
    EXPECT_FALSE(failureOf([&] { listing = RemoteCatalog::scan(account, root + QStringLiteral("/Trips")); }));
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].url, root + QStringLiteral("/Trips/deeper.txt"));
}

TEST_F(Catalog, AFolderNeverSeenCannotBeScanned)
{
    const auto failure = failureOf([&] { RemoteCatalog::scan(account, account.root() + QStringLiteral("/Archive")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Archive can't be found in Google Drive any more. Open it again from Browse."));
    EXPECT_EQ(failure->status, 0);
    // The refusal comes before any request is sent, so there is no HTTP status to report and the
    // failure carries 0.
    EXPECT_TRUE(server.calls().empty());
}

TEST_F(Catalog, UnsafeNamesAreLeftOutAsLocked)
{
    server.items = {catalogFile(QStringLiteral("u1"), QStringLiteral("../../escape.txt")), catalogFile(QStringLiteral("u2"), QStringLiteral("a/b")),
                    catalogFolder(QStringLiteral("u3"), QStringLiteral("..")), catalogFile(QStringLiteral("u4"), QStringLiteral(".")),
                    catalogFile(QStringLiteral("u5"), QStringLiteral("bell\x07.txt")), catalogFile(QStringLiteral("ok"), QStringLiteral("fine.txt"))};
    RemoteCatalog::Listing listing;
    EXPECT_FALSE(failureOf([&] { listing = RemoteCatalog::scan(account); }));
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].name(), QStringLiteral("fine.txt"));
    ASSERT_EQ(listing.skipped.size(), 5u);
    const QString root = account.root();
    for (const auto& [path, reason] : listing.skipped) {
        EXPECT_EQ(reason, RemoteCatalog::Skip::locked);
        // A skipped path must name a direct child of the account's folder, even for
        // ../../escape.txt, so the listing itself does not point outside.
        EXPECT_EQ(QFileInfo(path).path(), root) << path.toStdString();
        EXPECT_FALSE(RemoteCatalog::entry(path));
    }
    EXPECT_FALSE(RemoteCatalog::entry(root + QStringLiteral("/a/b")));
    EXPECT_FALSE(RemoteCatalog::folderID(root + QStringLiteral("/.."), account));
    // Nothing is recorded outside an account's folder, however asked.
    RemoteEntry stray;
    stray.id = QStringLiteral("s");
    stray.name = QStringLiteral("x");
    RemoteCatalog::set(stray, account.id, root + QStringLiteral("/../../x"));
    RemoteCatalog::setFolder(QStringLiteral("s"), QStringLiteral("/tmp/elsewhere"));
    EXPECT_FALSE(RemoteCatalog::entry(root + QStringLiteral("/../../x")));
    EXPECT_FALSE(RemoteCatalog::folderID(QStringLiteral("/tmp/elsewhere"), account));
}

TEST_F(Catalog, KindsAndPreviewNames)
{
    auto entryOf = [](const char* name, std::optional<QString> mime) {
        RemoteEntry entry;
        entry.name = QString::fromUtf8(name);
        entry.mime = std::move(mime);
        return entry;
    };
    using K = DariVado::Kind;
    const struct {
        RemoteEntry entry;
        K kind;
    } kinds[] {
        {entryOf("Plan", QStringLiteral("application/vnd.google-apps.document")), K::document},
        {entryOf("Sums", QStringLiteral("application/vnd.google-apps.spreadsheet")), K::spreadsheet},
        {entryOf("Talk", QStringLiteral("application/vnd.google-apps.presentation")), K::presentation},
        {entryOf("scan", QStringLiteral("image/heic")), K::image},
        {entryOf("photo.jpg", QStringLiteral("image/jpeg")), DariVado::kindOf(QStringLiteral("/x/photo.jpg"))},
        {entryOf("notes.txt", std::nullopt), K::text},
        {entryOf("blob", std::nullopt), K::other},
    };
    for (const auto& each : kinds)
        EXPECT_EQ(RemoteCatalog::kind(each.entry, QStringLiteral("/x/") + each.entry.name), each.kind) << each.entry.name.toStdString();

    RemoteEntry plain;
    plain.id = QStringLiteral("a/b");
    // Without a hash the name is the id and the modification time in whole seconds, 0 when
    // unknown. 1,700,000,000,900 ms gives 1700000000, cut and not rounded. A hash takes the place
    // of both, and slashes and colons become underscores so the name stays a single file name.
    EXPECT_EQ(RemoteCatalog::previewName(plain), QStringLiteral("a_b-0"));
    plain.modified = QDateTime::fromMSecsSinceEpoch(1'700'000'000'900, Qt::UTC);
    EXPECT_EQ(RemoteCatalog::previewName(plain), QStringLiteral("a_b-1700000000"));
    plain.hash = QStringLiteral("dbx:1/2");
    EXPECT_EQ(RemoteCatalog::previewName(plain), QStringLiteral("dbx_1_2"));
}

TEST_F(Catalog, PreviewsAreCachedAndDrawnSmall)
{
    ServedItem picture = catalogFile(QStringLiteral("p"), QStringLiteral("wide.png"));
    picture.preview = pngOf({1600, 800});
    ServedItem document = catalogFile(QStringLiteral("d"), QStringLiteral("invoice.pdf"));
    document.preview = pdfPage();
    server.items = {picture, document};
    EXPECT_FALSE(failureOf([&] { RemoteCatalog::scan(account); }));
    const QString root = account.root();

    std::optional<QImage> first, second, page;
    EXPECT_FALSE(failureOf([&] {
        first = RemoteCatalog::preview(root + QStringLiteral("/wide.png"), 400);
        second = RemoteCatalog::preview(root + QStringLiteral("/wide.png"), 400);
        page = RemoteCatalog::preview(root + QStringLiteral("/invoice.pdf"), 300);
    }));
    ASSERT_TRUE(first);
    // The longer side is fitted to the limit: 1600 × 800 at 400 is scaled by a quarter.
    EXPECT_EQ(first->size(), QSize(400, 200));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), QSize(400, 200));
    ASSERT_TRUE(page);
    EXPECT_EQ(std::max(page->width(), page->height()), 300);
    int thumbnailCalls = 0;
    for (const auto& call : server.calls())
        thumbnailCalls += call.path.startsWith("/thumbnail/p") ? 1 : 0;
    EXPECT_EQ(thumbnailCalls, 1); // the second came from the cache
    EXPECT_TRUE(QFile::exists(RemoteCatalog::previewFolder() + QStringLiteral("/md5_hash-p")));
    EXPECT_FALSE(RemoteCatalog::preview(QStringLiteral("/not/in/the/catalog.png"), 400));
}

TEST_F(Catalog, BadPreviewsGiveNoPicture)
{
    struct Case {
        const char* what;
        LoopbackHttpServer::Response answer;
    };
    // The last body is 21,000,000 bytes, above 20 MB whether a megabyte is counted as 1,000,000
    // bytes or as 1,048,576 (20,971,520 in all).
    const std::vector<Case> cases {
        {"an error page", {500, "<html><body>Oops</body></html>", "text/html"}},
        {"a page that says 200", {200, "<html><body>Sign in</body></html>", "text/html"}},
        {"a cut answer", {200, pngOf({300, 300}), "image/png", {}, true}},
        {"a truncated picture", {200, pngOf({300, 300}).left(200), "image/png"}},
        {"enormous declared dimensions", {200, enormousBitmap(), "image/bmp"}},
        {"a broken PDF", {200, "%PDF-1.7\nnothing more", "application/pdf"}},
        {"an answer over 20 MB", {200, QByteArray(21'000'000, 'x'), "image/jpeg"}},
    };
    int n = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh id gives a fresh hash and so a cache name of its own; with a shared one, an
        // earlier round could decide a later result. The check after the loop relies on the
        // oversized case being the seventh.
        const QString id = QStringLiteral("bad%1").arg(++n);
        ServedItem item = catalogFile(id, id + QStringLiteral(".png"));
        item.preview = "placeholder";
        server.items = {item};
        // Replaces the thumbnail answers alone; returning no value leaves the scan's requests to
        // the server.
        server.intercept = [&](const LoopbackHttpServer::Request& request) -> std::optional<LoopbackHttpServer::Response> {
            if (request.path.startsWith("/thumbnail/"))
                return each.answer;
            return std::nullopt;
        };
        std::optional<QImage> picture;
        // A bad preview is no failure to the caller: preview gives no picture and throws nothing.
        EXPECT_FALSE(failureOf([&] {
            RemoteCatalog::scan(account);
            picture = RemoteCatalog::preview(account.root() + QLatin1Char('/') + item.name, 400);
        }));
        EXPECT_FALSE(picture);
    }
    // The answer over the limit was not kept either.
    EXPECT_FALSE(QFile::exists(RemoteCatalog::previewFolder() + QStringLiteral("/md5_hash-bad7")));
}

} // namespace

namespace {

TEST_F(Catalog, APdfBuiltToExhaustTheRendererCostsBoundedTime)
{
    // In a PDF, q saves the graphics state, and no Q here restores it, so the saved states nest
    // 3,000,000 deep. The 6 MB of repeated text pack down to a few kilobytes.
    QByteArray saves;
    for (int i = 0; i < 3'000'000; ++i)
        saves += "q ";
    ServedItem item = catalogFile(QStringLiteral("bomb"), QStringLiteral("bomb.pdf"));
    item.preview = packedPdf(saves);
    server.items = {item};
    QElapsedTimer timer;
    std::optional<QImage> picture;
    EXPECT_FALSE(failureOf([&] {
        RemoteCatalog::scan(account);
        // Started after the scan, so the limit covers fetching and drawing the preview alone.
        timer.start();
        picture = RemoteCatalog::preview(account.root() + QStringLiteral("/bomb.pdf"), 400);
    }));
    // The worker that draws it is stopped by its limits; the program goes on.
    EXPECT_LT(timer.elapsed(), 20'000);
}

} // namespace
