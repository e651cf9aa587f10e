/*
 * Makes the line that tells where a record came from, joining a shortened application name, the
 * site and a local date.
 */
#include "securerecords/VaultSavedFrom.h"

#include <QLocale>

QString VaultSavedFrom::appName() const
{
    static const struct {
        const char* app;
        const char* shortName;
    } names[] = {
        {"Google Chrome", "Chrome"}, {"Google Chrome Beta", "Chrome"}, {"Google Chrome Canary", "Chrome"},
        {"Chromium", "Chrome"},      {"Brave Browser", "Brave"},       {"Microsoft Edge", "Edge"},
    };
    // Names match whole and with case; one not listed, such as "Firefox", is shown unchanged.
    for (const auto& name : names) {
        if (app == QLatin1StringView(name.app))
            return QString::fromLatin1(name.shortName);
    }
    return app;
}

QString VaultSavedFrom::line(Unicode::DateStyle style, const QString& localeId) const
{
    const QString locale = localeId.isEmpty() ? QLocale().name() : localeId;
    const QString separator = QStringLiteral(" \u00b7 ");
    // The day is the viewer's: 23:30 UTC on 4 March shows as 5 March at UTC+1.
    return QStringLiteral("Saved from ") + appName() + separator + site + separator
        + Unicode::date(at.toDateTime().toLocalTime(), style, locale);
}
