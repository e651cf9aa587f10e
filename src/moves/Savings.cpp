/*
 * Adds up the time and disk space saved and words both in English or Arabic. The file counts are
 * taken afresh from the batches passed in, while the freed bytes are one running figure kept in
 * the defaults, which freed reads and writes back. time and bytes only format the number they are
 * given.
 */
#include "moves/Savings.h"

#include "core/Defaults.h"
#include "core/L.h"

#include <cmath>
#include <limits>

namespace Savings {

namespace {

const QString bytesFreedKey = QStringLiteral("bytesFreed");

// The number with `decimals` places, trailing zeros (and a bare point) dropped.
QString trimmed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Without this check a whole number would lose its own zeros, and "100" would become "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

Totals totals(const std::vector<Batch>& batches)
{
    Totals result;
    result.bytesFreed = bytesFreed();
    for (const Batch& batch : batches)
        for (const Batch::Move& move : batch.moves) {
            // A move that was put back no longer counts, so undoing lowers the saved time.
            if (!move.done)
                continue;
            ++result.files;
            // A renamed file counts in both figures and so is worth 8 + 12 = 20 seconds.
            if (Batch::isRename(move))
                ++result.renamed;
        }
    return result;
}

double seconds(const Batch& batch) { return totals({batch}).seconds(); }

qint64 bytesFreed()
{
    const std::optional<double> stored = Defaults::standard().number(bytesFreedKey);
    // Only an outside edit can store something that is no byte count: read it as nothing freed.
    if (!stored || !std::isfinite(*stored) || *stored < 0 || *stored >= 9.2e18)
        return 0;
    // The limit above lies just under the largest qint64, about 9.22e18, so the cast cannot
    // overflow. A fraction is cut off.
    return qint64(*stored);
}

void setBytesFreed(qint64 bytes) { Defaults::standard().set(bytesFreedKey, double(bytes)); }

void freed(qint64 bytes)
{
    const qint64 total = bytesFreed();
    // Compares against the maximum minus bytes because adding first could overflow. A sum that
    // would not fit leaves the total as it was. The total is written back either way, which
    // replaces an unusable stored value with 0.
    setBytesFreed(bytes >= 1 && total <= std::numeric_limits<qint64>::max() - bytes ? total + bytes : total);
}

namespace {

QString arabicMinutes(qint64 n, L::Case grammaticalCase)
{
    // Only the form for two minutes differs by case here.
    const bool object = grammaticalCase != L::Case::nominative;
    return L::count(n, {}, {}, QStringLiteral("دقيقة واحدة"),
                    object ? QStringLiteral("دقيقتين") : QStringLiteral("دقيقتان"), QStringLiteral("دقائق"),
                    QStringLiteral("دقيقة"));
}

QString arabicHours(qint64 n)
{
    return L::count(n, {}, {}, QStringLiteral("ساعة واحدة"), QStringLiteral("ساعتان"), QStringLiteral("ساعات"),
                    QStringLiteral("ساعة"));
}

} // namespace

QString time(double seconds)
{
    // Rounded before a wording is chosen: 29 seconds give 0 and read "under a minute", 30 give 1,
    // and 3599 give 60 and read "1 h".
    const qint64 minutes = std::llround(seconds / 60.0);
    if (minutes < 1)
        return L::t(QStringLiteral("under a minute"), QStringLiteral("أقل من دقيقة"));
    if (minutes < 60)
        return L::t(QStringLiteral("about %1 min").arg(minutes),
                    QStringLiteral("نحو ") + arabicMinutes(minutes, L::Case::genitive));
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return L::t(QStringLiteral("%1 h").arg(hours), arabicHours(hours));
    return L::t(QStringLiteral("%1 h %2 min").arg(hours).arg(rest),
                arabicHours(hours) + QStringLiteral(" و") + arabicMinutes(rest, L::Case::nominative));
}

QString bytes(qint64 count)
{
    // The smallest qint64 has no positive counterpart, so the largest one stands in for it. The
    // one byte of difference vanishes in the rounding.
    if (count < 0)
        return QStringLiteral("-") + bytes(count == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -count);
    if (count < 1000) {
        if (count == 1)
            return L::t(QStringLiteral("1 byte"), QStringLiteral("بايت واحد"));
        return L::t(QStringLiteral("%1 bytes").arg(count), QStringLiteral("%1 بايت").arg(count));
    }
    struct Unit {
        double size;
        int decimals;
        const char* english;
        const char* arabic;
    };
    static const Unit units[] = {
        {1e3, 0, "KB", "كيلوبايت"},
        {1e6, 1, "MB", "ميغابايت"},
        {1e9, 2, "GB", "غيغابايت"},
        {1e12, 2, "TB", "تيرابايت"},
    };
    const double value = double(count);
    // Pick the unit after rounding, so 999,600 bytes read "1 MB", not "1000 KB".
    size_t index = 0;
    // Stops at the last unit, so terabytes may pass 1000. For 999,960,000 bytes, KB shows 999960
    // and MB rounds to 1000.0, so both are passed over and the result is "1 GB".
    while (index + 1 < std::size(units)) {
        const double scale = std::pow(10.0, units[index].decimals);
        const double shown = std::round(value / units[index].size * scale) / scale;
        if (shown < 1000)
            break;
        ++index;
    }
    const Unit& unit = units[index];
    const QString number = trimmed(value / unit.size, unit.decimals);
    return L::t(number + QLatin1Char(' ') + QLatin1String(unit.english),
                number + QLatin1Char(' ') + QString::fromUtf8(unit.arabic));
}

} // namespace Savings
