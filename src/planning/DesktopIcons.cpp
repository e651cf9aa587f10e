/*
 * Arranges the Desktop's icons by writing a position into each file's metadata. lineUp() reads the
 * present positions, stops if icons were moved by hand since its last layout, plans a new grid and
 * writes it. It then stores the resulting layout in the defaults for the next comparison and puts
 * the earlier positions in a journal batch. installRestore() registers restore(), which writes
 * such saved positions back.
 */
#include "planning/DesktopIcons.h"

#include "core/DariVado.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "moves/DesktopIconRestore.h"
#include "moves/Journal.h"
#include "platform/FileMetadata.h"
#include "platform/FileSystem.h"
#include "platform/SessionBus.h"
#include "platform/Path.h"

#include <QCollator>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>

namespace DesktopIcons {

namespace {

const QString positionKey = QStringLiteral("nautilus-icon-position");
const QString menuBarApp = QStringLiteral("com.varnok.pember");

// The Desktop's visible items, as the file manager shows them.
QStringList desktopNames()
{
    QStringList names;
    if (const auto entries = FileSystem::entries(desktopFolder()))
        for (const QString& name : *entries)
            if (!name.startsWith(QLatin1Char('.')))
                names << name;
    return names;
}

// The order a file manager shows names in: letter case ignored, numbers by value.
QStringList inShownOrder(QStringList names)
{
    // A fixed locale gives the same order whatever the system language. Numeric mode puts "scan2"
    // before "scan10".
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedKingdom));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

bool isFolderOnDesktop(const QString& name) { return FileSystem::isFolder(desktopFolder() + QLatin1Char('/') + name); }

Positions grid(const QStringList& ordered, int height, int columnStep)
{
    // At least one row and a step of at least 1, so a tiny height or a zero step cannot cause a
    // division by zero.
    const int rows = std::max(1, (height - keptFree) / std::max(1, columnStep));
    Positions placed;
    // Fills each column from top to bottom, then moves one step right. With 450 left after
    // keptFree and a step of 100 there are 4 rows, so k = 6 lands in column 1, row 2, both counted
    // from 0.
    for (int k = 0; k < ordered.size(); ++k)
        placed[ordered[k]] = {firstCentre + (k / rows) * columnStep, firstCentre + (k % rows) * columnStep};
    return placed;
}

std::optional<Positions> fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    Positions read;
    for (const auto& [name, value] : json.items()) {
        // One value that is not an array rejects the whole record, and lineUp() then goes on as if
        // no layout had been saved.
        if (!value.is_array())
            return std::nullopt;
        std::vector<int> numbers;
        // Entries that are not integers are skipped, so a place can end up with fewer than two
        // numbers. place() and movedSince() check the size for that reason.
        for (const auto& number : value)
            if (number.is_number_integer())
                numbers.push_back(number.get<int>());
        read[QString::fromStdString(name)] = numbers;
    }
    return read;
}

nlohmann::json toJson(const Positions& positions)
{
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [name, place] : positions)
        json[name.toStdString()] = place;
    return json;
}

// Writes every place it can; the number written.
int place(const Positions& positions)
{
    int written = 0;
    for (const auto& [name, where] : positions) {
        if (where.size() < 2) // only a damaged record holds fewer
            continue;
        const QString path = desktopFolder() + QLatin1Char('/') + name;
        // Files that have gone since the positions were taken are skipped and not counted. The
        // text is "x,y", the form parsePosition() reads.
        if (FileSystem::exists(path)
            && FileMetadata::setString(path, positionKey, QStringLiteral("%1,%2").arg(where[0]).arg(where[1])))
            ++written;
    }
    return written;
}

} // namespace

bool isEnabled() { return Defaults::standard().isOn(enabledKey); }
void setEnabled(bool on) { Defaults::standard().set(enabledKey, on); }

QString desktopFolder()
{
    const QStringList paths = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    return paths.isEmpty() ? QString() : Path::clean(paths.first());
}

bool isDesktop(const QString& folder)
{
    // The empty case is refused first, because desktopFolder() is itself empty when the system
    // names no Desktop.
    return !folder.isEmpty() && Path::clean(folder) == desktopFolder();
}

// Pieces that are not numbers are dropped before the count: "120,80" and "120,80,x" both give 120
// and 80, while "120" and "1,2,3" give none.
std::optional<std::vector<int>> parsePosition(const QString& text)
{
    std::vector<int> numbers;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        if (ok)
            numbers.push_back(value);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return numbers;
}

// Reads one icon per line, as name, tab, "x,y". Lines in another form are skipped, and when a name
// comes twice the later line wins.
Positions parse(const QString& text)
{
    Positions read;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        if (const auto numbers = parsePosition(pieces[1]))
            read[pieces[0]] = *numbers;
    }
    return read;
}

Positions positions()
{
    Positions read;
    for (const QString& name : desktopNames())
        if (const auto value = FileMetadata::string(desktopFolder() + QLatin1Char('/') + name, positionKey))
            if (const auto numbers = parsePosition(*value))
                read[name] = *numbers;
    return read;
}

// Compares only icons found in both layouts, so adding or removing a file does not count as a
// move. A shift of exactly movedBeyond is still tolerated.
bool movedSince(const Positions& saved, const Positions& now)
{
    for (const auto& [name, where] : now) {
        const auto it = saved.find(name);
        if (it == saved.end() || where.size() < 2 || it->second.size() < 2)
            continue;
        if (std::abs(where[0] - it->second[0]) > movedBeyond || std::abs(where[1] - it->second[1]) > movedBeyond)
            return true;
    }
    return false;
}

bool barIsOnRight()
{
    Defaults* shared = Defaults::shared();
    // A missing shared store or an unset value counts as off. The setting alone is not enough,
    // since it can stay on while the app is not running.
    if (!shared || !shared->boolean(QStringLiteral("pember.on")).value_or(false))
        return false;
    // The menu-bar app owns its name on the session bus while it runs.
    return SessionBus::isRunning(menuBarApp);
}

int screenHeight()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? noScreenHeight : screens.first()->geometry().height();
}

Positions leftColumns(const QStringList& names, int height, int columnStep)
{
    QStringList folders, others;
    for (const QString& name : names)
        (isFolderOnDesktop(name) ? folders : others) << name;
    // Folders first, then everything else, each part sorted by itself.
    return grid(inShownOrder(folders) + inShownOrder(others), height, columnStep);
}

Positions byKind(const QStringList& names, int height, int columnStep)
{
    QStringList folders;
    // An ordered map, so the groups follow the numeric order of DariVado's kinds, whatever order
    // the files come in.
    std::map<int, QStringList> kinds;
    for (const QString& name : names) {
        if (isFolderOnDesktop(name))
            folders << name;
        else
            kinds[int(DariVado::kindOf(name))] << name;
    }
    QStringList ordered = inShownOrder(folders);
    for (const auto& [kind, group] : kinds)
        ordered += inShownOrder(group);
    return grid(ordered, height, columnStep);
}

bool lineUp(const Journal& journal)
{
    if (!FileMetadata::isAvailable(desktopFolder()))
        return false;
    // Read before anything is written: it is both the layout checked for moves by hand and the one
    // the journal keeps.
    const Positions before = positions();
    if (const auto saved = fromJson(Defaults::standard().value(linedUpKey)); saved && movedSince(*saved, before))
        return false; // arranged by hand since the last line-up: left alone

    const QStringList names = desktopNames();
    const Positions planned = barIsOnRight() ? leftColumns(names) : byKind(names);
    // If no position could be written, the saved layout and the journal stay untouched. An empty
    // Desktop is not a failure.
    if (!names.isEmpty() && place(planned) == 0)
        return false;

    // Stores what the files now hold, not what was planned. An icon whose write failed would
    // otherwise look moved by hand next time.
    Defaults::standard().set(linedUpKey, toJson(positions()));
    // With no earlier positions there is nothing to put back, so no batch is saved.
    if (!before.empty()) {
        Batch batch = Batch::make(L::t(QStringLiteral("Lined up the Desktop icons"), QStringLiteral("رُتّبت أيقونات سطح المكتب")),
                                  desktopFolder());
        batch.iconPositions = before;
        journal.save(batch);
    }
    return true;
}

// Icons without an entry in positions stay where they are, so those that had no position before a
// line-up keep their new one.
void restore(const Positions& positions) { place(positions); }

void installRestore() { DesktopIconRestore::setHandler([](const DesktopIconRestore::Positions& saved) { restore(saved); }); }

} // namespace DesktopIcons
