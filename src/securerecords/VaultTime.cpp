#include "securerecords/VaultTime.h"

#include <algorithm>
#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceMilliseconds = 978307200000;

} // namespace

VaultTime VaultTime::fromDateTime(const QDateTime& moment)
{
    return {double(moment.toMSecsSinceEpoch() - referenceMilliseconds) / 1000.0};
}

VaultTime VaultTime::now()
{
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

QDateTime VaultTime::toDateTime() const
{
    // Far beyond any calendar a date can show: held at the ends.
    const double milliseconds = std::clamp(seconds * 1000.0, -1e16, 1e16);
    return QDateTime::fromMSecsSinceEpoch(referenceMilliseconds + qint64(std::llround(milliseconds)), Qt::UTC);
}
