#pragma once

// Timing curves of the map's motion, as plain functions of progress so the
// drawing at any moment follows from the clock alone.
namespace MapCurves {

// The cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1) at
// time fraction t (0…1).
double bezier(double x1, double y1, double x2, double y2, double t);
// Glide of moving hubs: quick start, long soft landing.
inline double glide(double t) { return bezier(0.2, 0.9, 0.25, 1.0, t); }
double easeOut(double t);   // cubic ease-out
double easeInOut(double t); // ease in and out, as the toolkit's default curve
double easeIn(double t);

// A damped spring from 0 to 1 (mass 1) at `seconds` after it starts; may overshoot.
double spring(double damping, double stiffness, double seconds);
// How long the spring takes to settle within a thousandth of its travel.
double springDuration(double damping, double stiffness);

// The value of key frames `values` at `times` (both ascending, same length) at t.
double keyframes(const double* values, const double* times, int count, double t);

} // namespace MapCurves
