#pragma once

#include "design/VK.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The picture styles of the home radar, their words, the colours files are
// painted in by group, and the two remembered radar choices. Main thread.
class RadarStyle : public QObject {
    Q_OBJECT
public:
    enum class Kind { sonar, orbits, galaxy };
    static constexpr std::array<Kind, 3> allCases {Kind::sonar, Kind::orbits, Kind::galaxy};
    inline static const QString styleKey = QStringLiteral("radarStyle");
    inline static const QString picturesKey = QStringLiteral("radarPictures");
    inline static const QString changedName = QStringLiteral("VarnokDossa.radarStyleChanged");

    static QString rawValue(Kind kind);
    // Exactly the three raw values; anything else is no style.
    static std::optional<Kind> fromRaw(const QString& raw);
    static QString words(Kind kind);
    static QString help(Kind kind);

    // Sonar unless the stored word is exactly one of the others.
    static Kind chosen();
    // Stores the choice and always tells every radar, even when it is unchanged.
    static void setChosen(Kind kind);
    // True unless a Boolean false is stored.
    static bool showsPictures();
    static void setShowsPictures(bool on);

    // Screenshots, pictures, documents, installers, everything else.
    static const std::vector<VKColor>& kindColours();

    // Where radars hear of a style change.
    static RadarStyle& notices();

Q_SIGNALS:
    void changed();

private:
    RadarStyle() = default;
};
