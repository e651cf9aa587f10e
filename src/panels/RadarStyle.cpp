/*
 * Turns the radar's styles into stored words and shown texts, and reads and writes the two choices
 * in the defaults. A style travels as its raw word: setChosen writes it and then signals, and
 * listeners call chosen to read it back.
 */
#include "panels/RadarStyle.h"

#include "core/Defaults.h"
#include "core/L.h"

QString RadarStyle::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::sonar:
        return QStringLiteral("sonar");
    case Kind::orbits:
        return QStringLiteral("orbits");
    case Kind::galaxy:
        return QStringLiteral("galaxy");
    }
    return QStringLiteral("sonar");
}

std::optional<RadarStyle::Kind> RadarStyle::fromRaw(const QString& raw)
{
    // Compares against rawValue itself, so reading and writing share one list of words. The match
    // is exact, case included.
    for (Kind kind : allCases)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QString RadarStyle::words(Kind kind)
{
    switch (kind) {
    case Kind::sonar:
        return L::t(QStringLiteral("Sonar"), QStringLiteral("سونار"));
    case Kind::orbits:
        return L::t(QStringLiteral("Orbits"), QStringLiteral("مدارات"));
    case Kind::galaxy:
        return L::t(QStringLiteral("Galaxy"), QStringLiteral("مجرّة"));
    }
    return {};
}

QString RadarStyle::help(Kind kind)
{
    switch (kind) {
    case Kind::sonar:
        return L::t(QStringLiteral("A sweep finds each file and draws it into its folder."),
            QStringLiteral("مسحٌ دوّار يجد كل ملف ويسحبه إلى مجلده."));
    case Kind::orbits:
        return L::t(QStringLiteral("Files circle on their kind's ring, then drop into their folder."),
            QStringLiteral("تدور الملفات على حلقة نوعها، ثم تسقط في مجلدها."));
    case Kind::galaxy:
        return L::t(QStringLiteral("Files spiral out of the middle into their folder."),
            QStringLiteral("تلتف الملفات خارجةً من المركز إلى مجلدها."));
    }
    return {};
}

RadarStyle::Kind RadarStyle::chosen()
{
    // Both a missing entry and a word that names no style end as sonar.
    return fromRaw(Defaults::standard().string(styleKey).value_or(QString())).value_or(Kind::sonar);
}

void RadarStyle::setChosen(Kind kind)
{
    // Stored before the signal, because RadarView reads chosen again inside its slot.
    Defaults::standard().setString(styleKey, rawValue(kind));
    Q_EMIT notices().changed();
}

bool RadarStyle::showsPictures() { return Defaults::standard().boolean(picturesKey).value_or(true); }

// No signal here: RadarView reads this when a survey brings new samples, so a change shows from
// the next survey on.
void RadarStyle::setShowsPictures(bool on) { Defaults::standard().set(picturesKey, on); }

const std::vector<VKColor>& RadarStyle::kindColours()
{
    // The position is the group number a flying file carries, so the order must match the counts
    // in RadarView's addMotes.
    static const std::vector<VKColor> colours {
        VK::accent(),
        VK::either(VK::rgb(0xE0683F), VK::rgb(0xF08A66)),
        VK::either(VK::rgb(0x0F9C9C), VK::rgb(0x3CC4C4)),
        VK::either(VK::rgb(0x8B4CF0), VK::rgb(0xB58AFF)),
        VK::text3(),
    };
    return colours;
}

RadarStyle& RadarStyle::notices()
{
    // Made on first use and never deleted, so it outlasts its listeners at exit.
    static RadarStyle* hub = new RadarStyle;
    return *hub;
}
