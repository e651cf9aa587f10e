#pragma once

#include "moves/Batch.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <set>
#include <vector>

// What the activity window shows of the journal: which actions are listed,
// what each card says about one action, and the words around a put-back.
// Widget-free, so the window, the main window and the tray word things alike.
namespace ActivityHistory {

inline constexpr int page = 24;      // actions added by each "Show more"
inline constexpr int movesPage = 96; // files added by each "Show more" of a card
inline constexpr int firstMoves = 24;

// Actions that moved a file, made a folder or lined up the Desktop (undone ones too).
bool isListed(const Batch& batch);

struct Listing {
    std::vector<Batch> batches; // after the search, newest first
    bool anyListed = false;     // before the search
    std::set<QUuid> matched;    // found by a non-empty search: their files are shown
};
// `all` newest first. The search is trimmed of blanks and tabs, compared in
// lower case with every move's whole source and target paths.
Listing list(const std::vector<Batch>& all, const QString& search);
QString normalisedSearch(const QString& search);

// The sentence under the page title; `typed` is the search as typed.
QString summary(const Listing& listing, const QString& typed);
// "Every action is kept here with each file it moved. …"
QString keptHere();
QString showMoreActions(int remaining);

// The one date form of the window: "Today, 14:05", "Yesterday", then the date.
QString when(const QDateTime& date);

enum class Tint { tertiary, ok, warn };

struct Card {
    int moved = 0;
    int notMoved = 0;
    QString status;
    Tint tint = Tint::ok;
    QString symbol;
    QString detail;             // date · count · new folders
    bool hasToggle = true;      // icon line-ups list no files
    std::optional<QString> putBack; // "Undo" or "Put the rest back" when something can go back
};
Card card(const Batch& batch);

struct FileRow {
    QString source;
    QString destination;
    bool done = false;
    bool canPutBack = false;
};
FileRow fileRow(const Batch& batch, int index);
// How many files an opened card lists at `limit`, and the words of its button for the rest.
QString showMoreMoves(int remaining);

// "Put back 3 files." and, when some had moved since, how many stayed.
QString toast(int restored, int missing);
// "Put back 3 files", without a full stop; in Arabic none reads "لم يُعد أي ملف".
QString putBackWords(qint64 restored);

} // namespace ActivityHistory
