#pragma once

// A big folder of real-format files as a person's Downloads holds them:
// pictures with text, photos from a camera, PDFs, web pages, icons, sounds
// and office documents. Drawn by the sample folder's painters or copied from
// what Debian keeps in /usr/share, then repeated under new names with a few
// bytes of their own, so no two files are exact copies and every one is read.
#include "demo/DemoFolder.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace MixedFolder {

// One kind of file and the few originals it is repeated from.
struct Template {
    QString kind;      // "text-picture", "photo", "pdf", "page", "icon", "sound", "document"
    QString extension;
    QByteArray bytes;
    bool takesTrailer = true; // the format ignores bytes after its end
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Up to `count` files of /usr/share under `folder` whose names end in
// `suffix`, between `smallest` and `largest` bytes, in a fixed order.
inline QStringList systemFiles(const QString& folder, const QString& suffix, qint64 smallest, qint64 largest, int count)
{
    QStringList found;
    QDirIterator walk(folder, {QStringLiteral("*") + suffix}, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        if (info.size() >= smallest && info.size() <= largest && !info.isSymLink())
            found << info.absoluteFilePath();
    }
    found.sort();
    if (found.size() <= count)
        return found;
    QStringList spread;
    for (int i = 0; i < count; ++i)
        spread << found[qsizetype(i) * found.size() / count];
    return spread;
}

// A few seconds of a two-note chime, 16-bit mono PCM in a WAV file.
inline QByteArray chime(int seed, double seconds)
{
    constexpr int rate = 22050;
    const int samples = int(seconds * rate);
    QByteArray data;
    data.reserve(samples * 2);
    const double first = 330.0 + 40.0 * (seed % 7);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double tone = t < seconds / 2 ? first : first * 1.5;
        const auto value = qint16(9000.0 * std::sin(2 * M_PI * tone * t) * std::exp(-2.0 * std::fmod(t, seconds / 2)));
        data.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return wav;
}

inline QByteArray drawn(const std::function<void(const QString&)>& write, const QString& scratch, const QString& name)
{
    const QString path = scratch + QLatin1Char('/') + name;
    write(path);
    return readAll(path);
}

inline std::vector<Template> templates(const QString& scratch)
{
    std::vector<Template> all;
    QDir().mkpath(scratch);
    const QStringList words[] = {
        {QStringLiteral("ChatGPT"), QStringLiteral("How do I make my Downloads folder tidy?"), QStringLiteral("Sort files by type and date.")},
        {QStringLiteral("INVOICE"), QStringLiteral("Invoice number INV-2201"), QStringLiteral("Amount due 420.00"), QStringLiteral("VAT 70.00")},
        {QStringLiteral("Boarding pass"), QStringLiteral("Flight BA 478 London to Barcelona"), QStringLiteral("Gate 22  Seat 14C"),
            QStringLiteral("Boarding 07:40"), QStringLiteral("Please be at the gate on time"), QStringLiteral("Have a good flight")},
        {QStringLiteral("Terms of the tenancy agreement"), QStringLiteral("The rent is due on the first day of each month"),
            QStringLiteral("The deposit is held in a government approved scheme"), QStringLiteral("Pets only with written permission")},
    };
    int seed = 0;
    for (const QStringList& lines : words) {
        const QString name = QStringLiteral("words%1.png").arg(seed++);
        all.push_back({QStringLiteral("text-picture"), QStringLiteral("png"),
            drawn([&](const QString& path) { DemoFolder::writePNG(DemoFolder::drawWords(lines), path); }, scratch, name)});
    }
    // Camera-sized photos with a date, a maker and a place, as a phone writes them.
    const QSize sizes[] = {{4032, 3024}, {3024, 4032}, {2048, 1536}, {1200, 900}};
    for (int i = 0; i < 4; ++i)
        all.push_back({QStringLiteral("photo"), QStringLiteral("jpg"),
            drawn([&](const QString& path) {
                DemoFolder::writeJPEG(DemoFolder::drawPhoto(20 + i, sizes[i].width(), sizes[i].height()), path,
                    QStringLiteral("2024:0%1:1%1 10:30:00").arg(i + 1), DemoFolder::barcelona, QStringLiteral("Apple"));
            }, scratch, QStringLiteral("photo%1.jpg").arg(i))});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share"), QStringLiteral(".jpg"), 40000, 4000000, 4))
        all.push_back({QStringLiteral("photo"), QStringLiteral("jpg"), readAll(path)});
    all.push_back({QStringLiteral("pdf"), QStringLiteral("pdf"),
        drawn([&](const QString& path) {
            DemoFolder::writePDF({QStringLiteral("Receipt"), QStringLiteral("Order number 112-4432"), QStringLiteral("Total 18.99")}, path);
        }, scratch, QStringLiteral("receipt.pdf"))});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share"), QStringLiteral(".pdf"), 2000, 3000000, 5))
        all.push_back({QStringLiteral("pdf"), QStringLiteral("pdf"), readAll(path)});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share/doc"), QStringLiteral(".html"), 2000, 200000, 8))
        all.push_back({QStringLiteral("page"), QStringLiteral("html"), readAll(path)});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share/icons"), QStringLiteral(".png"), 500, 400000, 8))
        all.push_back({QStringLiteral("icon"), QStringLiteral("png"), readAll(path)});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share/icons"), QStringLiteral(".png"), 200, 3000, 8))
        all.push_back({QStringLiteral("small-icon"), QStringLiteral("png"), readAll(path)});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share/icons"), QStringLiteral(".svg"), 500, 100000, 4))
        all.push_back({QStringLiteral("icon"), QStringLiteral("svg"), readAll(path)});
    for (int i = 0; i < 3; ++i)
        all.push_back({QStringLiteral("sound"), QStringLiteral("wav"), chime(i, 2.0 + i)});
    all.push_back({QStringLiteral("document"), QStringLiteral("docx"),
        drawn([&](const QString& path) {
            DemoFolder::writeDocx(QStringLiteral("Meeting notes\n\nWe agreed to move the launch to May and hire a designer."), path);
        }, scratch, QStringLiteral("notes.docx")), false});
    for (const QString& path : systemFiles(QStringLiteral("/usr/share/doc"), QStringLiteral(".txt"), 500, 100000, 4))
        all.push_back({QStringLiteral("document"), QStringLiteral("txt"), readAll(path)});
    all.push_back({QStringLiteral("document"), QStringLiteral("csv"), QByteArray("Item,Cost\nDesign,1200\nHosting,240\n")});
    all.erase(std::remove_if(all.begin(), all.end(), [](const Template& each) { return each.bytes.isEmpty(); }), all.end());
    return all;
}

// How many of every 100 files are of each kind: mostly light files, with
// enough pictures, photos and sounds to weigh on memory as they would.
inline const std::vector<std::pair<QString, int>>& mix()
{
    static const std::vector<std::pair<QString, int>> shares {
        {QStringLiteral("text-picture"), 8}, {QStringLiteral("photo"), 10}, {QStringLiteral("pdf"), 12}, {QStringLiteral("page"), 20},
        {QStringLiteral("icon"), 32}, {QStringLiteral("sound"), 3}, {QStringLiteral("document"), 15}};
    return shares;
}

// Small files only, as a folder of notes, pages and icons holds them.
inline const std::vector<std::pair<QString, int>>& smallMix()
{
    static const std::vector<std::pair<QString, int>> shares {
        {QStringLiteral("page"), 30}, {QStringLiteral("document"), 40}, {QStringLiteral("small-icon"), 30}};
    return shares;
}

// Fills `folder` with `count` files of the mix; answers how many of each kind it wrote.
inline std::map<QString, int> make(const QString& folder, int count, const std::vector<std::pair<QString, int>>& shares = mix())
{
    QDir().mkpath(folder);
    const QString scratch = folder + QStringLiteral("/.templates");
    const std::vector<Template> all = templates(scratch);
    QDir(scratch).removeRecursively();
    std::map<QString, std::vector<const Template*>> byKind;
    for (const Template& each : all)
        byKind[each.kind].push_back(&each);
    std::vector<QString> order;
    for (const auto& [kind, share] : shares)
        for (int i = 0; i < share; ++i)
            order.push_back(kind);
    std::map<QString, int> made;
    for (int i = 0; i < count; ++i) {
        const QString& kind = order[size_t(i) % order.size()];
        const std::vector<const Template*>& choices = byKind[kind];
        if (choices.empty())
            continue;
        const Template& chosen = *choices[size_t(i / int(order.size())) % choices.size()];
        QByteArray bytes = chosen.bytes;
        // A zip must end with its directory, so documents of that kind repeat as they are.
        if (chosen.takesTrailer)
            bytes += chosen.extension == QLatin1String("svg") ? "<!-- " + QByteArray::number(i) + " -->\n"
                                                               : QByteArray::number(i).rightJustified(8, ' ');
        const QString name = kind == QLatin1String("text-picture") && i % 2 == 0
            ? QStringLiteral("Screenshot 2025-%1-%2 at 10.%3.png").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i)
            : QStringLiteral("%1 %2.%3").arg(kind).arg(i, 5, 10, QLatin1Char('0')).arg(chosen.extension);
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            ++made[kind];
    }
    return made;
}

} // namespace MixedFolder
