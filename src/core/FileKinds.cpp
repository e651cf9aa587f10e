/*
 * Sorts files into broad kinds and words their type for a listing, going by the name and the
 * folder flag alone. kindOf() tries a fixed table of extensions first and asks Qt's MIME database
 * only about the rest; the small predicates then test the type found, in an order that decides
 * which kind wins when several fit. typeDescription() makes its own database lookup and falls back
 * on kindOf() for a word in Arabic when that lookup yields no text.
 */
#include "core/DariVado.h"

#include "core/L.h"
#include "platform/TypeDescriptions.h"

#include <QMimeDatabase>
#include <QSet>

namespace {

using Kind = DariVado::Kind;

struct ExtensionList {
    QSet<QString> extensions;
    Kind kind;
};

// The entries must be lower case, since kindOf() lowers the extension before it looks here. A
// match ends the search before the MIME database is asked, which settles extensions with two
// meanings: "ts" is code here, though MIME databases also give it to a video format.
const std::vector<ExtensionList>& extensionLists()
{
    static const std::vector<ExtensionList> lists {
        {{"doc", "docx", "pages", "rtf", "rtfd", "odt"}, Kind::document},
        {{"xls", "xlsx", "numbers", "csv", "tsv", "ods"}, Kind::spreadsheet},
        {{"ppt", "pptx", "key", "odp"}, Kind::presentation},
        // Linux's own package and bundle formats stand beside the disk images.
        {{"dmg", "pkg", "mpkg", "iso", "deb", "rpm", "appimage", "snap", "flatpak", "flatpakref"}, Kind::installer},
        {{"md", "markdown", "txt", "text"}, Kind::text},
        {{"json", "swift", "py", "js", "ts", "tsx", "jsx", "html", "css", "c", "h", "cpp", "m", "rb", "go", "rs",
             "java", "kt", "sh", "yml", "yaml", "xml", "sql"},
            Kind::code},
    };
    return lists;
}

// inherits() accepts the type itself, its aliases and its descendants, so naming a base type
// covers the formats the database derives from it.
bool inheritsAny(const QMimeType& type, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

bool startsAny(const QMimeType& type, const char* prefix)
{
    if (type.name().startsWith(QLatin1String(prefix)))
        return true;
    // allAncestors() leaves out the type itself, hence the separate test of its own name above.
    for (const QString& parent : type.allAncestors())
        if (parent.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// The "rar" exception lets application/vnd.rar past the check on vendor names; without it that
// entry in the list below could not match under its own name.
bool isArchive(const QMimeType& type)
{
    // Office and OpenDocument files are zip inside, but nobody calls them archives.
    if (type.name().startsWith(QLatin1String("application/vnd.")) && !type.name().contains(QLatin1String("rar")))
        return false;
    return inheritsAny(type, {"application/zip", "application/x-tar", "application/gzip", "application/x-7z-compressed",
        "application/vnd.rar", "application/x-rar", "application/x-bzip", "application/x-bzip2", "application/x-xz",
        "application/x-compressed-tar", "application/x-archive", "application/x-cpio", "application/x-lzma",
        "application/zstd"});
}

bool isFont(const QMimeType& type)
{
    return startsAny(type, "font/") || type.name().startsWith(QLatin1String("application/x-font"))
        || inheritsAny(type, {"application/vnd.ms-opentype", "application/x-font-ttf", "application/x-font-otf"});
}

bool isSourceCode(const QMimeType& type)
{
    // The endings catch names such as text/x-csrc and text/x-chdr, and "script" catches
    // application/x-shellscript; the list adds languages whose type names follow neither pattern.
    const QString name = type.name();
    return name.endsWith(QLatin1String("src")) || name.endsWith(QLatin1String("hdr")) || name.contains(QLatin1String("script"))
        || inheritsAny(type, {"text/x-python", "text/x-python3", "text/x-java", "text/x-go", "text/rust", "text/x-kotlin",
            "text/x-perl", "application/x-perl", "text/x-ruby", "application/x-ruby", "text/x-php", "application/x-php",
            "text/x-makefile", "text/x-cmake", "text/x-objcsrc", "text/x-csharp", "text/x-scala", "text/x-lua",
            "text/x-haskell", "text/x-pascal", "text/x-fortran", "text/x-tex"});
}

} // namespace

DariVado::Kind DariVado::kindOf(const QString& path)
{
    // Lowered so that "Report.PDF" and "report.pdf" get the same kind.
    const QString ext = FileName::extension(FileName::lastComponent(path)).toLower();
    for (const ExtensionList& list : extensionLists())
        if (list.extensions.contains(ext))
            return list.kind;
    if (ext.isEmpty())
        return Kind::other;
    // Backs up the database in two cases: when it knows no type for the extension, and when the
    // type it gives is not one isArchive() accepts.
    static const QSet<QString> archiveExtensions {"zip", "rar", "7z", "gz", "tgz", "bz2", "xz", "tar"};
    static thread_local QMimeDatabase database;
    const QList<QMimeType> found = database.mimeTypesForFileName(QStringLiteral("x.") + ext);
    if (found.isEmpty())
        return archiveExtensions.contains(ext) ? Kind::archive : Kind::other;
    // An extension can name several types (".otf" is a font and an OpenDocument
    // template); the media kinds are what people mean by such names.
    QMimeType type = found.first();
    for (const QMimeType& candidate : found)
        if (candidate.inherits(QStringLiteral("application/pdf")) || startsAny(candidate, "image/")
            || startsAny(candidate, "video/") || startsAny(candidate, "audio/") || isFont(candidate)) {
            // The first media candidate wins; with none, the database's first answer stands.
            type = candidate;
            break;
        }
    if (type.inherits(QStringLiteral("application/pdf")))
        return Kind::pdf;
    if (startsAny(type, "image/"))
        return Kind::image;
    if (startsAny(type, "video/"))
        return Kind::video;
    if (startsAny(type, "audio/"))
        return Kind::audio;
    if (isArchive(type) || archiveExtensions.contains(ext))
        return Kind::archive;
    if (isFont(type))
        return Kind::font;
    if (isSourceCode(type))
        return Kind::code;
    // Has to come after isSourceCode(), because source types commonly descend from text/plain:
    // ".lua" gives text/x-lua, which would otherwise end here as text.
    if (type.inherits(QStringLiteral("text/plain")))
        return Kind::text;
    return Kind::other;
}

QString DariVado::typeDescription(const QString& path, bool isFolder)
{
    if (isFolder)
        return L::t(QStringLiteral("Folder"), QStringLiteral("مجلد"));
    // By name only: opening every file to sniff it would make a large folder crawl.
    static thread_local QMimeDatabase database;
    // A name that matches no pattern yields the default type, application/octet-stream, which the
    // next test turns away so that the fallbacks below apply.
    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) {
        QString description = TypeDescriptions::description(type.name(), L::isArabic() ? QStringLiteral("ar") : QStringLiteral("en"));
        // An alias ("application/x-pdf") has no file of its own; Qt's comment is the English one.
        if (description.isEmpty() && !L::isArabic())
            description = type.comment();
        // The system's Arabic words carry Western digits ("مستند ورد 2007").
        if (!description.isEmpty())
            return L::digits(description);
    }
    // Types the system leaves undescribed in Arabic still get a word in Arabic.
    if (L::isArabic() && kindOf(path) != Kind::other)
        return shownLabel(kindOf(path));
    // Reached in English when no description was found, and in Arabic when, besides, the kind is
    // `other`.
    return L::t(QStringLiteral("Document"), QStringLiteral("مستند"));
}
