#ifndef QUORVA_BASE_DOUBLES_H
#define QUORVA_BASE_DOUBLES_H

// Stepping doubles by tolerances, for delays on real-valued clock valuations.

/// The first x + step * 2^k (k >= 0) above x; an infinite x is returned as it is.
/// step must be positive and finite (std::invalid_argument otherwise).
double base_nextDouble(double x, double step);

/// The first x - step * 2^k (k >= 0) below x; an infinite x is returned as it is.
/// step must be positive and finite (std::invalid_argument otherwise).
double base_previousDouble(double x, double step);

#endif
