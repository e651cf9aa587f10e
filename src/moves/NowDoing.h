#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The words and the counter of the line that says what a sort or a put-back
// is doing right now. Widget-free: the line's view styles the pieces.
namespace NowDoing {

enum class Style { plain, strong, newName };

struct Piece {
    QString text;
    Style style = Style::plain;
    bool operator==(const Piece&) const = default;
};

// "Moving a.pdf to Docs", "Renaming a.pdf to b.pdf in Docs" or "Putting back
// a.pdf from Docs"; the names are inserted as they are.
std::vector<Piece> words(const QString& file, const QString& folder, const std::optional<QString>& newName, bool back);
QString plainText(const std::vector<Piece>& pieces);

// "Sorting 1 file", "Sorting 12 files": the count reads the same in both languages.
QString heading(const QString& verb, qint64 total);
// "3 of 12"
QString counter(qint64 shown, qint64 total);

// The counter's smooth climb: 0.4 s with a cubic ease-out. Steps of one,
// falls and still motion jump at once.
class CounterEase {
public:
    static constexpr qint64 durationMs = 400;
    static constexpr qint64 tickMs = 1000 / 30;

    static bool eases(qint64 from, qint64 target, bool still) { return !still && from + 1 < target; }

    CounterEase(qint64 from, qint64 target, qint64 startMs)
        : from_(from)
        , target_(target)
        , startMs_(startMs)
    {
    }
    qint64 value(qint64 nowMs) const;
    bool isOver(qint64 nowMs) const { return nowMs - startMs_ >= durationMs; }
    qint64 target() const { return target_; }

private:
    qint64 from_;
    qint64 target_;
    qint64 startMs_;
};

} // namespace NowDoing
