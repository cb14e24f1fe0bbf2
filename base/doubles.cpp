/*
 * Steps a finite double to a strictly larger or smaller neighbour, doubling the step until the
 * addition actually changes the value.
 */
#include "base/doubles.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace {
void requireUsableStep(double step)
{
    // A zero, negative or non-finite step would never leave x.
    if (!(step > 0.0) || !std::isfinite(step)) {
        throw std::invalid_argument("base_nextDouble/base_previousDouble: step must be positive and finite");
    }
}

// NaN compares false on both sides, so a NaN x goes on and comes back as NaN from the loop.
bool isInfinite(double x) { return x < -DBL_MAX || x > DBL_MAX; }
}

double base_nextDouble(double x, double step)
{
    requireUsableStep(step);
    if (isInfinite(x)) {
        return x;
    }
    double result = x + step;
    // For example, x = 2^53 with step 1 rounds back to x, so the step doubles to 2 and gives 2^53
    // + 2.
    while (result <= x) {
        step += step;
        result = x + step;
    }
    return result;
}

double base_previousDouble(double x, double step)
{
    requireUsableStep(step);
    if (isInfinite(x)) {
        return x;
    }
    double result = x - step;
    while (result >= x) {
        step += step;
        result = x - step;
    }
    return result;
}
