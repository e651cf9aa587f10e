/*
 * Builds absolute paths to photos under two fixed data folders, listing the portrait folders from
 * disk and spelling out the other names in code. Portraits are picked by position in name order,
 * so a pair of numbers keeps meaning the same photo while the folders are unchanged. A portrait
 * that isn't there gives an empty string, which the full list drops; the other paths are returned
 * without a look at the disk.
 */
#include "common/FaceFixtures.h"

#include <QDir>

namespace {

const QString dlibExamples = QStringLiteral("/usr/share/doc/libdlib19.1/examples");
const QString skimageData = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data");

QStringList johns()
{
    return QDir(dlibExamples + QStringLiteral("/johns")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QString FaceFixtures::portrait(int person, int shot)
{
    const QStringList people = johns();
    // A missing folder lists as empty, so every index then ends here too.
    if (person < 0 || person >= people.size())
        return {};
    const QDir folder(dlibExamples + QStringLiteral("/johns/") + people.at(person));
    const QStringList shots = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    return shot >= 0 && shot < shots.size() ? folder.filePath(shots.at(shot)) : QString();
}

QStringList FaceFixtures::portraits()
{
    QStringList all;
    for (int person = 0; person < johns().size(); ++person)
        for (int shot = 0; shot < 11; ++shot)
            all << portrait(person, shot);
    all << skimageData + QStringLiteral("/astronaut.png") << dlibExamples + QStringLiteral("/faces/Tom_Cruise_avp_2014_4.jpg");
    all.removeAll(QString());
    return all;
}

QString FaceFixtures::crowd() { return dlibExamples + QStringLiteral("/faces/bald_guys.jpg"); }

QStringList FaceFixtures::nonFaces()
{
    QStringList all {dlibExamples + QStringLiteral("/faces/dogs.jpg"), dlibExamples + QStringLiteral("/mmod_cars_test_image.jpg"),
                     dlibExamples + QStringLiteral("/mmod_cars_test_image2.jpg")};
    // Frames 100, 150, 200 and 250, padded to six digits: 100 gives frame_000100.jpg.
    for (int frame = 100; frame <= 250; frame += 50)
        all << dlibExamples + QStringLiteral("/video_frames/frame_%1.jpg").arg(frame, 6, 10, QLatin1Char('0'));
    for (const char* name : {"brick.png", "chelsea.png", "coffee.png", "coins.png", "grass.png", "gravel.png", "horse.png",
             "ihc.png", "moon.png", "motorcycle_left.png", "motorcycle_right.png", "page.png", "text.png", "clock_motion.png",
             "cell.png", "color.png", "logo.png", "hubble_deep_field.jpg", "retina.jpg", "rocket.jpg"})
        all << skimageData + QLatin1Char('/') + QLatin1String(name);
    return all;
}
