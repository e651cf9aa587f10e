#pragma once

#include <QString>
#include <QStringList>

// Real photos that Debian packages ship, for everything that finds or compares
// faces: dlib's example portraits (five men called John, eleven photos each, and
// group photos) and scikit-image's sample pictures, most of which show no one.
namespace FaceFixtures {

// A portrait of one of the Johns: `person` 0 to 4, `shot` 0 to 10.
QString portrait(int person, int shot);
// Portraits with exactly one face each: the Johns, an astronaut and an actor.
QStringList portraits();
// A group photo of two dozen men in hats, every face large and frontal.
QString crowd();
// Real photos and scans that show nobody: animals, cars, textures, landscapes
// of the sky, food, coins, text pages, a microscope slide and more.
QStringList nonFaces();

} // namespace FaceFixtures
