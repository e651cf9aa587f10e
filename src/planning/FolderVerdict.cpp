/*
 * Judges a folder from one listing of its direct entries, condensed into Contents, and a fixed
 * chain of checks in inspect() where the first match wins: reasons to leave it alone, then earlier
 * tidies, then the counts. Moving a check can therefore change verdicts. inspectAll() reads the
 * journal once and hands the set of made folders to walk(), which calls inspect() on each child
 * and uses that verdict to decide whether to go deeper.
 */
#include "planning/FolderVerdict.h"

#include "cloud/CloudDrives.h"
#include "core/AppConfig.h"
#include "core/DariVado.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "planning/Scanner.h"
#include "platform/PosixFiles.h"
#include "platform/Path.h"

#include <QDir>

namespace {

const QString codeSymbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
const QString librarySymbol = QStringLiteral("books.vertical.fill");

// A package is a directory shown as one file. contentsOf() counts it as a loose file and
// childrenOf() leaves it out, so both must use this same test.
bool isPackageName(const QString& name)
{
    const QString ext = FileName::extension(name).toLower();
    return ext == QLatin1String("app") || Scanner::packageExtensions().contains(ext);
}

struct Contents {
    QStringList names; // every entry, hidden ones too
    int looseFiles = 0;
    int folders = 0;
    qint64 bytes = 0;
    QSet<QString> extensions;
};

Contents contentsOf(const QString& folder)
{
    Contents contents;
    const std::optional<std::vector<PosixFiles::Entry>> entries = PosixFiles::list(folder);
    if (!entries)
        return contents;
    for (const PosixFiles::Entry& entry : *entries) {
        // Recorded before the hidden test, or inspect() would never find ".git" or ".venv".
        contents.names << entry.name;
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        // A link to a directory counts as a folder here, though childrenOf() does not return it,
        // so `folders` can exceed the number of children walked.
        const bool directory = entry.stat && (entry.stat->isDirectory || entry.stat->linksToDirectory);
        if (directory && !isPackageName(entry.name)) {
            ++contents.folders;
            continue;
        }
        ++contents.looseFiles;
        // A package directory adds no bytes, because a directory's own size says nothing about
        // what it holds.
        if (entry.stat && !entry.stat->isDirectory)
            contents.bytes += entry.stat->size;
        contents.extensions.insert(FileName::extension(entry.name).toLower());
    }
    return contents;
}

FolderVerdict verdict(const QString& folder, FolderVerdict::Kind kind, const QString& reason, const QString& shown,
                      const QString& symbol, const Contents& contents)
{
    // Filled by position, so this list must follow the field order of FolderVerdict. The 1 is
    // `depth`, which walk() overwrites.
    return FolderVerdict {folder, kind, reason, symbol, contents.looseFiles, contents.folders, contents.bytes, 1, shown};
}

bool anyEndsWith(const QStringList& names, std::initializer_list<const char*> endings)
{
    for (const QString& name : names)
        for (const char* ending : endings)
            if (name.endsWith(QLatin1String(ending)))
                return true;
    return false;
}

// Visible real sub-folders, in the order a file manager shows them.
QStringList childrenOf(const QString& folder)
{
    QStringList children;
    const std::optional<std::vector<PosixFiles::Entry>> entries = PosixFiles::list(folder);
    if (!entries)
        return children;
    // Links are left out, so a link to a parent folder cannot lead the walk round in a circle.
    for (const PosixFiles::Entry& entry : *entries)
        if (!entry.name.startsWith(QLatin1Char('.')) && entry.stat && entry.stat->isDirectory
            && !isPackageName(entry.name))
            children << entry.name;
    return Scanner::inFinderOrder(children);
}

void walk(const QString& folder, int level, int maxDepth, int limit, const QSet<QString>& made,
          std::vector<FolderVerdict>& result)
{
    if (level > maxDepth)
        return;
    for (const QString& name : childrenOf(folder)) {
        // `result` is shared by the whole recursion, so the limit caps the walk as a whole rather
        // than one level.
        if (int(result.size()) >= limit)
            return;
        FolderVerdict child = FolderInspector::inspect(folder + QLatin1Char('/') + name, made);
        child.depth = level;
        result.push_back(child);
        if (!child.isLocked() && child.folders > 0)
            walk(child.url, level + 1, maxDepth, limit, made, result);
    }
}

} // namespace

QString FolderVerdict::name() const { return FileName::lastComponent(url); }

namespace FolderInspector {

const QStringList& codeMarkers()
{
    // Matched as exact entry names in this order, and the first one found appears in the reason: a
    // folder with "go.mod" and "Makefile" reads "Code project (go.mod)".
    static const QStringList markers {
        ".git", "package.json", "Package.swift", "Cargo.toml", "go.mod", "pyproject.toml", "requirements.txt",
        "setup.py", "Gemfile", "pom.xml", "build.gradle", "settings.gradle", "Makefile", "CMakeLists.txt",
        "composer.json", "Podfile", "pubspec.yaml", "deno.json", "tsconfig.json", "vite.config.ts",
        "next.config.js", ".xcode-version", "node_modules", ".venv", "venv"};
    return markers;
}

const QStringList& appFolderNames()
{
    // Compared with the name as written, so "build" matches and "Build" does not.
    static const QStringList names {"node_modules", "dist", "build", "DerivedData", ".build", "Pods",
                                    "vendor", "__pycache__", "target"};
    return names;
}

const QStringList& syncedNames()
{
    // Entries must be lower case, since inspect() compares them with the lowered name.
    static const QStringList names {"dropbox", "google drive", "googledrive", "onedrive", "creative cloud files",
                                    "box", "box sync", "mega", "pcloud drive", "sync"};
    return names;
}

const QStringList& appExtensions()
{
    // Lower case and without a dot, to match the folder's own lowered extension.
    static const QStringList extensions {"photoslibrary", "lrlibrary", "lrdata", "fcpbundle", "logicx", "band",
                                         "imovielibrary", "tvlibrary", "musiclibrary", "xcodeproj",
                                         "xcworkspace", "app"};
    return extensions;
}

FolderVerdict inspect(const QString& folderPath, const QSet<QString>& madeBySort)
{
    using Kind = FolderVerdict::Kind;
    // madeBySort() cleans its paths too; without the same form on both sides the lookup further
    // down could miss.
    const QString folder = Path::clean(folderPath);
    const Contents contents = contentsOf(folder);
    const QString name = FileName::lastComponent(folder);
    const QString lowerName = name.toLower();
    // The English reason is what callers test against; the shown one is in the interface language.
    const auto make = [&](Kind kind, const QString& reason, const QString& arabic, const QString& symbol) {
        return verdict(folder, kind, reason, L::t(reason, arabic), symbol, contents);
    };

    if (contents.names.contains(QStringLiteral(".git")))
        return make(Kind::leaveAlone, QStringLiteral("Code project (Git)"), QStringLiteral("مشروع برمجي (Git)"), codeSymbol);
    for (const QString& marker : codeMarkers())
        if (contents.names.contains(marker))
            return make(Kind::leaveAlone, QStringLiteral("Code project (") + marker + QLatin1Char(')'),
                        QStringLiteral("مشروع برمجي (") + L::name(marker) + QLatin1Char(')'), codeSymbol);
    if (anyEndsWith(contents.names, {".xcodeproj", ".xcworkspace", ".sln"}))
        return make(Kind::leaveAlone, QStringLiteral("App project"), QStringLiteral("مشروع تطبيق"), QStringLiteral("hammer.fill"));
    if (appFolderNames().contains(name))
        return make(Kind::leaveAlone, QStringLiteral("Made by an app"), QStringLiteral("أنشأه تطبيق"),
                    QStringLiteral("gearshape.2.fill"));
    if (appExtensions().contains(FileName::extension(name).toLower()))
        return make(Kind::leaveAlone, QStringLiteral("App library"), QStringLiteral("مكتبة تطبيق"), librarySymbol);
    if (anyEndsWith(contents.names, {".lrcat"}))
        return make(Kind::leaveAlone, QStringLiteral("App library"), QStringLiteral("مكتبة تطبيق"), librarySymbol);
    // The name alone is not enough: a folder of that name outside a drive goes on to the next
    // checks.
    if (CloudDrives::sharedNames().contains(lowerName) && CloudDrives::isInDrive(folder))
        return make(Kind::leaveAlone, QStringLiteral("Shared with other people"), QStringLiteral("مشارَك مع آخرين"),
                    QStringLiteral("person.2.fill"));
    if (syncedNames().contains(lowerName))
        return make(Kind::leaveAlone, QStringLiteral("Synced by another app"), QStringLiteral("يزامنه تطبيق آخر"),
                    QStringLiteral("arrow.triangle.2.circlepath"));
    if (Scanner::isProtected(folder))
        return make(Kind::leaveAlone, QStringLiteral("System folder"), QStringLiteral("مجلد نظام"), QStringLiteral("lock.fill"));
    // Placed after the checks for leaving alone, so a made folder that now holds "package.json"
    // stays locked, and before the counts, so one with 40 loose files still reads as organised.
    if (madeBySort.contains(folder))
        return make(Kind::organised, QStringLiteral("Sorted by ") + AppConfig::appName() + QStringLiteral(" before"),
                    QStringLiteral("رتّبه ") + AppConfig::appName() + QStringLiteral(" من قبل"),
                    QStringLiteral("checkmark.seal.fill"));
    if (contents.looseFiles == 0 && contents.folders == 0)
        return make(Kind::empty, QStringLiteral("Empty"), QStringLiteral("فارغ"), QStringLiteral("folder"));
    // Sub-folders do not matter here: 4 loose files beside 10 folders are worth tidying, while 3
    // loose files fall through to the checks below.
    if (contents.looseFiles > 3) {
        QString reason = QString::number(contents.looseFiles) + QStringLiteral(" loose files");
        // The count is at least 4, so the Arabic forms for one and two are left empty.
        QString arabic = L::count(contents.looseFiles, {}, {}, {}, {}, QStringLiteral("ملفات متفرقة"),
                                  QStringLiteral("ملفًا متفرقًا"));
        if (contents.extensions.size() >= 3) {
            reason += QStringLiteral(", mixed types");
            arabic += QStringLiteral("، من أنواع مختلفة");
        }
        return make(Kind::tidy, reason, arabic, QStringLiteral("sparkles"));
    }
    if (contents.folders > 0)
        return make(Kind::organised, QStringLiteral("Already organised in folders"), QStringLiteral("منظّم في مجلدات بالفعل"),
                    QStringLiteral("checkmark.circle.fill"));
    return make(Kind::organised, QStringLiteral("Only a few files"), QStringLiteral("ملفات قليلة فقط"),
                QStringLiteral("checkmark.circle.fill"));
}

QSet<QString> madeBySort(const Journal& journal)
{
    QSet<QString> made;
    // Folders of an undone batch are passed over, so one that still exists is judged by its
    // contents.
    for (const Batch& batch : journal.all())
        if (!batch.undone)
            for (const QString& folder : batch.createdFolders)
                made.insert(Path::clean(folder));
    return made;
}

std::vector<FolderVerdict> inspectAll(const Journal& journal, const QString& folder, int maxDepth, int limit)
{
    std::vector<FolderVerdict> result;
    // The starting folder gets no verdict of its own; its children are level 1.
    walk(Path::clean(folder), 1, maxDepth, limit, madeBySort(journal), result);
    return result;
}

} // namespace FolderInspector
