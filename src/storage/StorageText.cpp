#include "storage/StorageText.h"

#include <QLocale>
#include <cmath>

namespace {

// bytes ÷ unit in tenths, the last one rounded half to even, in whole-number
// arithmetic so that no binary fraction tips a half either way.
qint64 tenthsOf(qint64 bytes, qint64 unit)
{
    const qint64 tenth = unit / 10;
    qint64 tenths = bytes / tenth;
    const qint64 rest = bytes % tenth;
    if (rest * 2 > tenth || (rest * 2 == tenth && tenths % 2 != 0))
        ++tenths;
    return tenths;
}

QString grouped(qint64 number, QChar mark)
{
    QString digits = QString::number(number);
    const qsizetype first = number < 0 ? 1 : 0;
    for (qsizetype at = digits.size() - 3; at > first; at -= 3)
        digits.insert(at, mark);
    return digits;
}

QString oneDecimal(qint64 tenths) { return grouped(tenths / 10, QLatin1Char(',')) + QLatin1Char('.') + QString::number(tenths % 10); }

} // namespace

QString StorageText::gb(qint64 bytes)
{
    constexpr qint64 gigabyte = 1'000'000'000;
    constexpr qint64 terabyte = 1'000'000'000'000;
    if (bytes <= 0)
        return QStringLiteral("0 GB");
    if (bytes < 50'000'000)
        return QStringLiteral("<0.1 GB");
    if (bytes < 999'950'000'000)
        return oneDecimal(tenthsOf(bytes, gigabyte)) + QStringLiteral(" GB");
    const qint64 tenths = tenthsOf(bytes, terabyte);
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + QStringLiteral(" TB");
}

QString StorageText::percent(qint64 part, qint64 whole)
{
    if (whole < 1 || part < 1)
        return QStringLiteral("0%");
    const double share = double(part) / double(whole) * 100.0;
    if (share < 1.0)
        return QStringLiteral("<1%");
    return QString::number(qint64(std::round(share))) + QLatin1Char('%');
}

QString StorageText::exact(qint64 bytes)
{
    // The locale's grouping mark, but always the digits 0 to 9: these texts
    // stay English whatever the interface language.
    const QString mark = QLocale::system().groupSeparator();
    const bool groups = !(QLocale::system().numberOptions() & QLocale::OmitGroupSeparator) && mark.size() == 1;
    return (groups ? grouped(bytes, mark[0]) : QString::number(bytes)) + QStringLiteral(" bytes");
}
