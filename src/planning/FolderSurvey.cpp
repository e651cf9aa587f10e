/*
 * Counts one folder's files into groups by name and kind. take() gets the items from a drive
 * listing or from a local scan, and both roads feed the same loop; mess() and summary() then work
 * from the stored counts and do not go back to the folder.
 */
#include "planning/FolderSurvey.h"

#include "cloud/RemoteAccounts.h"
#include "core/L.h"
#include "planning/DriveListing.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "reading/FileNamer.h"

#include <QStringList>
#include <algorithm>
#include <array>

std::optional<FolderSurvey> FolderSurvey::take(const QString& folder)
{
    std::vector<DariVado> items;
    if (const std::optional<RemoteAccount> account = RemoteAccounts::account(folder)) {
        // A drive folder is surveyed from its listing; one that cannot be listed has no survey.
        QString failure;
        std::optional<Scanner::Result> listed = DriveListing::list(*account, folder, failure);
        // The failure text is dropped here, so callers learn that there is no survey but not why.
        if (!listed)
            return std::nullopt;
        items = std::move(listed->items);
    } else {
        // The listing below gives an empty result for a folder it cannot open;
        // only a readable folder may read as "Already tidy".
        if (!FileSystem::entries(folder))
            return std::nullopt;
        items = Scanner::scan(folder).items;
    }

    using K = DariVado::Kind;
    FolderSurvey survey;
    survey.files = int(items.size());
    for (const DariVado& item : items) {
        survey.bytes += item.size;
        const QString name = item.name().toLower();
        // The name is tested before the kind, so "Screenshot 1.png" counts as a screenshot and not
        // as a picture as well. An item outside the four groups still adds to `files` and `bytes`.
        if (name.contains(QLatin1String("screenshot")) || name.contains(QLatin1String("screen shot"))
            || name.contains(QLatin1String("cleanshot")))
            ++survey.screenshots;
        else if (DariVado::isPicture(item.kind))
            ++survey.pictures;
        else if (item.kind == K::pdf || item.kind == K::document || item.kind == K::text || item.kind == K::spreadsheet
                 || item.kind == K::presentation)
            ++survey.documents;
        else if (item.kind == K::installer)
            ++survey.installers;
        if (FileNamer::isVague(item.stem()))
            ++survey.unclearNames;
    }
    survey.samples = RadarSample::pick(items);
    return survey;
}

// 30 files give 0.25, while 120 and 500 both give 1.
double FolderSurvey::mess() const { return std::min(double(files) / 120.0, 1.0); }

QString FolderSurvey::summary() const
{
    if (files < 1)
        return L::t(QStringLiteral("Already tidy"), QStringLiteral("مرتّب بالفعل"));
    QStringList parts;
    // Arabic forms for one, two, three to ten, and eleven on.
    auto add = [&](int count, const char* one, const char* many, std::array<const char*, 4> arabic) {
        if (count < 1)
            return;
        const QString english = count == 1 ? QStringLiteral("1 ") + QLatin1String(one)
                                           : QString::number(count) + QLatin1Char(' ') + QLatin1String(many);
        // The English forms are passed empty because `english` already holds that text.
        parts << L::t(english, L::count(count, {}, {}, QString::fromUtf8(arabic[0]), QString::fromUtf8(arabic[1]),
                                   QString::fromUtf8(arabic[2]), QString::fromUtf8(arabic[3])));
    };
    add(screenshots, "screenshot", "screenshots", {"لقطة شاشة واحدة", "لقطتا شاشة", "لقطات شاشة", "لقطة شاشة"});
    add(pictures, "picture", "pictures", {"صورة واحدة", "صورتان", "صور", "صورة"});
    add(documents, "document", "documents", {"مستند واحد", "مستندان", "مستندات", "مستندًا"});
    add(installers, "installer", "installers", {"حزمة تثبيت واحدة", "حزمتا تثبيت", "حزم تثبيت", "حزمة تثبيت"});
    // The order of the calls above decides what is dropped: with all four groups present,
    // installers go.
    return parts.mid(0, 3).join(L::dot());
}
