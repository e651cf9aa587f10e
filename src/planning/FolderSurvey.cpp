#include "planning/FolderSurvey.h"

#include "core/L.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "reading/FileNamer.h"

#include <QStringList>
#include <algorithm>

std::optional<FolderSurvey> FolderSurvey::take(const QString& folder)
{
    // The listing below gives an empty result for a folder it cannot open;
    // only a readable folder may read as "Already tidy".
    if (!FileSystem::entries(folder))
        return std::nullopt;
    const std::vector<DariVado> items = Scanner::scan(folder).items;

    using K = DariVado::Kind;
    FolderSurvey survey;
    survey.files = int(items.size());
    for (const DariVado& item : items) {
        survey.bytes += item.size;
        const QString name = item.name().toLower();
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

double FolderSurvey::mess() const { return std::min(double(files) / 120.0, 1.0); }

QString FolderSurvey::summary() const
{
    if (files < 1)
        return L::t(QStringLiteral("Already tidy"), QStringLiteral("مرتّب بالفعل"));
    QStringList parts;
    auto add = [&](int count, const char* one, const char* many) {
        if (count == 1)
            parts << QStringLiteral("1 ") + QLatin1String(one);
        else if (count > 1)
            parts << QString::number(count) + QLatin1Char(' ') + QLatin1String(many);
    };
    add(screenshots, "screenshot", "screenshots");
    add(pictures, "picture", "pictures");
    add(documents, "document", "documents");
    add(installers, "installer", "installers");
    return parts.mid(0, 3).join(QStringLiteral(" · "));
}
