#pragma once

#include "core/DariVado.h"

#include <QDateTime>
#include <QTimeZone>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Hand-made found-file records for the planning tests.
namespace PlanningRecords {

inline const QString folder = QStringLiteral("/home/user/Downloads");

inline DariVado record(const QString& name, DariVado::Kind kind, const QString& in = folder)
{
    return DariVado(in + QLatin1Char('/') + name, kind, 1000, std::nullopt, std::nullopt);
}

// A local date and time, as reading stores it (UTC).
inline QDateTime local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toUTC();
}

inline DariVado photo(const QString& name, const QDateTime& taken, std::optional<DariVado::Place> place = std::nullopt)
{
    DariVado file = record(name, DariVado::Kind::photo);
    file.editFindings().photoDate = taken;
    file.editFindings().place = std::move(place);
    return file;
}

inline DariVado::Place place(const QString& country, const QString& code, std::optional<QString> city = std::nullopt)
{
    return DariVado::Place {std::move(city), country, code};
}

inline std::vector<QUuid> ids(const std::vector<DariVado>& files)
{
    std::vector<QUuid> out;
    for (const DariVado& file : files)
        out.push_back(file.id);
    return out;
}

} // namespace PlanningRecords
