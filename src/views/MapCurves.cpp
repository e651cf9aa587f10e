/*
 * Computes easing, spring and key-frame values without keeping any state. easeIn() and easeInOut()
 * share the clamping and search of bezier(), while the spring is solved in closed form, so a
 * moment can be asked for without the ones before it.
 */
#include "views/MapCurves.h"

#include <algorithm>
#include <cmath>

namespace MapCurves {

double bezier(double x1, double y1, double x2, double y2, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto at = [](double a, double b, double u) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    // The curve's x grows with its parameter: bisection finds the parameter of t.
    double lo = 0, hi = 1, u = t;
    // Forty halvings narrow the parameter to about 1e-12. This relies on x1 and x2 lying within 0
    // to 1, or x could turn back.
    for (int i = 0; i < 40; ++i) {
        u = (lo + hi) / 2;
        if (at(x1, x2, u) < t)
            lo = u;
        else
            hi = u;
    }
    return at(y1, y2, u);
}

double easeOut(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 1 - std::pow(1 - t, 3);
}

double easeIn(double t) { return bezier(0.42, 0, 1, 1, t); }

double easeInOut(double t) { return bezier(0.42, 0, 0.58, 1, t); }

double spring(double damping, double stiffness, double seconds)
{
    if (seconds <= 0)
        return 0;
    const double w0 = std::sqrt(stiffness);
    const double zeta = damping / (2 * w0);
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * w0 * seconds);
        return 1 - envelope * (std::cos(wd * seconds) + zeta * w0 / wd * std::sin(wd * seconds));
    }
    // At critical damping wd would be 0 and the division above would fail; heavier damping is
    // drawn as critical too, without its slower settling.
    const double envelope = std::exp(-w0 * seconds);
    return 1 - envelope * (1 + w0 * seconds);
}

double springDuration(double damping, double stiffness)
{
    const double w0 = std::sqrt(stiffness);
    // For damping 20 and stiffness 100 the rate is 10 and the result ln(1000) / 10, about 0.69 s;
    // the floor of 0.1 caps it near 69 s.
    const double rate = std::min(damping / 2, w0);
    return std::log(1000.0) / std::max(rate, 0.1);
}

// Needs at least one key frame: the first is read before count is looked at.
double keyframes(const double* values, const double* times, int count, double t)
{
    if (t <= times[0])
        return values[0];
    for (int i = 1; i < count; ++i)
        if (t <= times[i]) {
            const double span = times[i] - times[i - 1];
            const double f = span > 0 ? (t - times[i - 1]) / span : 1;
            return values[i - 1] + (values[i] - values[i - 1]) * f;
        }
    return values[count - 1];
}

} // namespace MapCurves
