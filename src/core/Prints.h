#pragma once

#include <QByteArray>
#include <vector>

// Feature prints (faces, picture looks, project looks): 32-bit floats in machine
// byte order, scaled to length 1 when made, stored as raw bytes. Two prints are
// compared by Euclidean distance; prints of different lengths count as 2 apart.
namespace Prints {

using Vector = std::vector<float>;

Vector vector(const QByteArray& bytes); // a trailing partial float is dropped
QByteArray data(const Vector& values);
Vector normalised(Vector values);       // an all-zero print stays as it is
float distance(const Vector& a, const Vector& b);

} // namespace Prints
