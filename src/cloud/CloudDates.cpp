/*
 * Turns provider date texts into QDateTime values, or nothing when a text does not fit. precise()
 * and plain() share one pattern and one parser and differ only in whether a fraction must be
 * present; read() tries them in turn and then the camera form.
 */
#include "cloud/CloudDates.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Date, "T", time, an optional fraction, then "Z" or an offset.
const QRegularExpression& internetDate()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?([Zz]|([+-])(\d{2}):(\d{2}))$)"));
    return pattern;
}

std::optional<QDateTime> internet(const QString& text, bool withFraction)
{
    const QRegularExpressionMatch match = internetDate().match(text);
    // Group 7 is set only when there is a fraction, so a text fits precise() or plain(), never
    // both.
    if (!match.hasMatch() || match.hasCaptured(7) != withFraction)
        return std::nullopt;
    const auto part = [&](int n) { return match.captured(n).toInt(); };
    const QDate date(part(1), part(2), part(3));
    int ms = 0;
    // Rounding can give a full 1000: ".9996" becomes 1000 ms. It is therefore added with addMSecs
    // below, which carries into the next second, where a QTime would be invalid.
    if (withFraction)
        ms = int(std::lround((QStringLiteral("0.") + match.captured(7)).toDouble() * 1000.0));
    // Second 60 is let through for leap seconds; QTime cannot hold it, so it is lowered to 59
    // below.
    if (!date.isValid() || part(4) > 23 || part(5) > 59 || part(6) > 60)
        return std::nullopt;
    int offset = 0;
    if (match.hasCaptured(9)) {
        offset = (part(10) * 60 + part(11)) * 60;
        if (match.captured(9) == QLatin1String("-"))
            offset = -offset;
    }
    const QDateTime local(date, QTime(part(4), part(5), std::min(part(6), 59)), Qt::UTC);
    // The offset is subtracted to reach UTC: 10:20:30+02:00 has offset 7200 and becomes 08:20:30.
    return local.addSecs(-offset).addMSecs(ms);
}

} // namespace

namespace CloudDates {

std::optional<QDateTime> precise(const QString& text) { return internet(text, true); }

std::optional<QDateTime> plain(const QString& text) { return internet(text, false); }

std::optional<QDateTime> camera(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}:\d{2}:\d{2} \d{2}:\d{2}:\d{2}$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; a month 13 passes it and is caught by isValid().
    const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> read(const QString& text)
{
    if (auto date = precise(text))
        return date;
    if (auto date = plain(text))
        return date;
    return camera(text);
}

std::optional<QDateTime> read(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return read(QString::fromStdString(value.get<std::string>()));
}

} // namespace CloudDates
