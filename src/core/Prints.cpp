/*
 * Turns float vectors into raw bytes and back by plain copying, scales them to length 1 and
 * measures the distance between two. Sums are kept in double to limit rounding.
 */
#include "core/Prints.h"

#include <cmath>
#include <cstring>

namespace Prints {

Vector vector(const QByteArray& bytes)
{
    Vector values(size_t(bytes.size()) / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
    return values;
}

QByteArray data(const Vector& values)
{
    return QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(float)));
}

Vector normalised(Vector values)
{
    double sum = 0;
    for (float value : values)
        sum += double(value) * value;
    // Avoids dividing by zero below. Otherwise (3, 4) has sum 25 and length 5, and becomes (0.6,
    // 0.8).
    if (values.empty() || sum <= 0)
        return values;
    const double length = std::sqrt(sum);
    for (float& value : values)
        value = float(value / length);
    return values;
}

float distance(const Vector& a, const Vector& b)
{
    // Two vectors of length 1 are at most 2 apart, as (1, 0) and (-1, 0) are.
    if (a.empty() || b.empty() || a.size() != b.size())
        return 2.0f;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - b[i];
        sum += d * d;
    }
    return float(std::sqrt(sum));
}

} // namespace Prints
