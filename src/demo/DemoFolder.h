#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PlaceNamer;

// The sample folder: a made-up messy folder (photos of two trips with camera
// dates and positions, a look-alike and an exact copy, screenshots of AI chats,
// a web page, code and a contract, invoices, a small project, documents and the
// entries the lister leaves alone) on which the whole tidy can be tried without
// touching anybody's files. The contents are fixed and the pictures drawn from
// fixed seeds, so every sample folder is the same apart from file-system dates.
// Nothing here reports failure: what cannot be written is left out.
namespace DemoFolder {

struct Position {
    double lat = 0; // degrees, north positive
    double lon = 0; // degrees, east positive
};

inline constexpr Position barcelona {41.387, 2.17};
inline constexpr Position london {51.507, -0.128};

// Removes any earlier sample folder and makes a fresh one in a folder private to
// this user ("Varnok Dossa Demo"); returns its path (empty when no private place exists).
QString makeTemporary();
// Fills `folder` (made with its parents when missing) with the sample entries.
void make(const QString& folder);
// Tells the shared place namer the two places of the sample photos (memory only),
// so naming them needs no lookup whether or not place naming is on. Callers do
// this just before makeTemporary().
void rememberPlaces(PlaceNamer& namer);

// A seeded beach scene; the same seed and size always give the same picture.
QImage drawPhoto(int seed, int width, int height);
// A JPEG with a camera date ("yyyy:MM:dd HH:mm:ss"), maker, model "iPhone" and position.
void writeJPEG(const QImage& picture, const QString& path, const QString& date, std::optional<Position> gps,
               const QString& make, double quality = 0.9);
// A 1600 x 1000 screenshot-like picture of the lines, top to bottom.
QImage drawWords(const QStringList& lines, bool mono = false);
void writePNG(const QImage& picture, const QString& path);
// A one-page A4 PDF of the lines.
void writePDF(const QStringList& lines, const QString& path);
// The 600 x 600 lighthouse logo.
QImage drawLogo();
// A word-processing document (docx) whose paragraphs are the text's lines.
void writeDocx(const QString& text, const QString& path);
// A zip holding a spreadsheet's shared strings: all the program's reader needs.
void writeXLSX(const QStringList& strings, const QString& path);
// A transparent RGBA bitmap handed to `draw`, then returned.
QImage bitmap(int width, int height, const std::function<void(QPainter&)>& draw);

} // namespace DemoFolder
