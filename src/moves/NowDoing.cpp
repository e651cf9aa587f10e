/*
 * Builds the line that tells which file is being moved, renamed or put back, and works out the
 * number its counter shows. words picks one of three sentence shapes and returns styled pieces,
 * which plainText joins into one string. CounterEase turns a time passed in by the caller into a
 * count between its start and its target, so nothing here reads a clock.
 */
#include "moves/NowDoing.h"

#include "core/L.h"

#include <algorithm>
#include <cmath>

namespace NowDoing {

std::vector<Piece> words(const QString& fileName, const QString& folderName, const std::optional<QString>& newName, bool back)
{
    // The pieces are shown as one line, so each name is isolated from its neighbours.
    const QString file = L::name(fileName);
    const QString folder = L::name(folderName);
    // Tested first, so a new name passed along with a put-back is ignored.
    if (back)
        return {{L::t(QStringLiteral("Putting back "), QStringLiteral("إرجاع ")), Style::plain},
            {file, Style::strong}, {L::t(QStringLiteral(" from "), QStringLiteral(" من ")) + folder, Style::plain}};
    // A new name equal to the old one reads as a plain move.
    if (newName && *newName != fileName)
        return {{L::t(QStringLiteral("Renaming "), QStringLiteral("إعادة تسمية ")), Style::plain}, {file, Style::strong},
            {L::t(QStringLiteral(" to "), QStringLiteral(" إلى ")), Style::plain}, {L::name(*newName), Style::newName},
            {L::t(QStringLiteral(" in "), QStringLiteral(" في ")) + folder, Style::plain}};
    return {{L::t(QStringLiteral("Moving "), QStringLiteral("نقل ")), Style::plain}, {file, Style::strong},
        {L::t(QStringLiteral(" to "), QStringLiteral(" إلى ")) + folder, Style::plain}};
}

QString plainText(const std::vector<Piece>& pieces)
{
    QString text;
    for (const Piece& piece : pieces)
        text += piece.text;
    return text;
}

QString heading(const QString& verb, qint64 total) { return verb + QLatin1Char(' ') + L::files(total); }

QString counter(qint64 shown, qint64 total)
{
    return L::n(shown) + L::t(QStringLiteral(" of "), QStringLiteral(" من ")) + L::n(total);
}

qint64 CounterEase::value(qint64 nowMs) const
{
    // Capped at 1, so a late reading stays on the target.
    const double t = std::min(1.0, double(nowMs - startMs_) / double(durationMs));
    // From 0 to 100 after 200 ms, t is 0.5 and eased is 0.875, which shows 88.
    const double eased = 1.0 - std::pow(1.0 - t, 3);
    // std::llround rounds halves away from zero.
    return from_ + std::llround(double(target_ - from_) * eased);
}

} // namespace NowDoing
