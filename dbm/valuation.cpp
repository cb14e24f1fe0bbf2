// Real-valued clock valuations: choosing a point of a zone, testing points, and the delays
// that bring a valuation into a federation and keep it there.
//
// Delaying a valuation v by t is done by lowering v[0] by t, which changes every difference
// x_i - x_0 as a delay would; the caller's v[0] is restored before returning.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/doubles.h"
#include "dbm/fed_internal.h"
#include "dbm/scratch.h"

namespace dbm {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The bound value of a raw bound as a double (0x3fffffff for infinity).
double value(raw_t r) { return double(r >> 1); }

// Tolerances tried in turn to step back below a strict upper bound.
constexpr double backSteps[] = {2e-6, 2e-7, 2e-8, 2e-9, 2e-10, 2e-11, 2e-12, 2e-13, 2e-14};
constexpr double lastBackStep = 2e-15;

// The remaining slack below a strict bound, stepped back by the largest tolerance that keeps
// it non-negative.
double stepBelowStrict(double slack)
{
    for (double step : backSteps) {
        double stepped = base_previousDouble(slack, step);
        if (stepped >= 0) return stepped;
    }
    return base_previousDouble(slack, lastBackStep);
}

// How long v may still be delayed inside the zone d of dimension n: the least slack over the
// finite upper bounds, with the bound's strictness and the exact remaining time measured from
// the caller's reference value x0. Infinite when no clock has an upper bound.
struct Stay
{
    double slack = inf;
    bool strict = false;
    double exact = inf;
};

Stay remainingStay(const raw_t* d, cindex_t n, const double* v, double x0)
{
    Stay best;
    for (cindex_t i = 1; i < n; ++i) {
        raw_t upper = d[i * n];
        if (!rawIsFinite(upper)) continue;
        double c = value(upper);
        double slack = c - (v[i] - v[0]);
        bool strict = rawIsStrict(upper);
        double stepped = strict ? stepBelowStrict(slack) : slack;
        if (stepped < best.slack) {
            best.slack = stepped;
            best.strict = strict;
            best.exact = c - (v[i] - x0);
        }
    }
    return best;
}

// The first zone from node on, other than skip, that contains v.
const FedNode* findContaining(const FedNode* node, const FedNode* skip, const double* v, cindex_t n)
{
    for (; node; node = node->next)
        if (node != skip && dbm_containsRealPoint(v, node->dbm.getMatrix(), n)) return node;
    return nullptr;
}

}  // namespace

// ---- Valuations -------------------------------------------------------------------------------

bool dbm_t::chooseValuation(double* v, bool* freeClocks) const
{
    if (isEmpty()) return false;
    cindex_t n = getDimension();
    const raw_t* d = getMatrix();
    v[0] = 0;
    for (cindex_t i = 1; i < n; ++i)
        if (freeClocks[i]) v[i] = 0;
    for (cindex_t i = 1; i < n; ++i) {
        if (!freeClocks[i]) continue;
        double lower = -value(d[i]);
        bool lowerStrict = rawIsStrict(d[i]);
        double upper = value(d[i * n]);
        bool upperStrict = rawIsStrict(d[i * n]);
        // Tighten through the clocks whose values are already fixed; on equal values the strict
        // bound wins.
        for (cindex_t k = 1; k < n; ++k) {
            if (freeClocks[k]) continue;
            double up = value(d[i * n + k]) + v[k];
            if (up < upper || (up == upper && !upperStrict)) {
                upper = up;
                upperStrict = rawIsStrict(d[i * n + k]);
            }
            double low = v[k] - value(d[k * n + i]);
            if (low > lower || (low == lower && !lowerStrict)) {
                lower = low;
                lowerStrict = rawIsStrict(d[k * n + i]);
            }
        }
        double above = std::floor(lower + 1);
        if (!lowerStrict && lower == std::floor(lower))
            v[i] = lower;
        else if (above < upper || (above == upper && !upperStrict))
            v[i] = above;
        else if (!upperStrict)
            v[i] = upper;
        else
            v[i] = (lower + upper) * 0.5;
        freeClocks[i] = false;
    }
    return dbm_containsRealPoint(v, d, n);
}

double* dbm_t::getValuation(double* valuation, bool* freeClocks) const
{
    if (isEmpty()) throw std::out_of_range("No clock valuation for empty DBMs");
    cindex_t n = getDimension();
    ClockScratch<bool> all(n);
    if (!freeClocks) {
        for (cindex_t i = 0; i < n; ++i) all[i] = true;
        freeClocks = all.data();
    }
    if (!chooseValuation(valuation, freeClocks)) throw std::out_of_range("Clock valuation");
    return valuation;
}

double* fed_t::getValuation(double* valuation, bool* freeClocks) const
{
    if (isEmpty()) throw std::out_of_range("No clock valuation for empty federations");
    return begin()->getValuation(valuation, freeClocks);
}

bool fed_t::containsReal(const double* valuation, cindex_t n) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(n));
    for (const dbm_t& zone : *this)
        if (dbm_containsRealPoint(valuation, zone.getMatrix(), n)) return true;
    return false;
}

// ---- Delays ------------------------------------------------------------------------------------

bool dbm_t::getEntryDelay(double* v, cindex_t n, double* delay, double* bound, bool* strict) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || n == getDimension());
    bool exact = bound && strict;
    if (isEmpty()) {
        *delay = inf;
        if (exact) {
            *bound = inf;
            *strict = true;
        }
        return false;
    }
    const raw_t* d = getMatrix();
    if (dbm_containsRealPoint(v, d, n)) {
        *delay = 0;
        if (exact) {
            *bound = 0;
            *strict = false;
        }
        return true;
    }
    *delay = inf;
    double x0 = v[0];
    for (cindex_t i = 1; i < n; ++i) {
        // The delay after which x_i reaches its lower bound.
        double reach = (v[0] - v[i]) - value(d[i]);
        if (reach < 0) continue;
        bool isStrict = rawIsStrict(d[i]);
        double t = isStrict ? base_nextDouble(reach, 2e-6) : reach;
        if (!(t < *delay)) continue;
        double u = isStrict ? base_nextDouble(reach, 2e-12) : reach;
        v[0] = x0 - u;
        bool inside = dbm_containsRealPoint(v, d, n);
        if (inside) {
            v[0] = x0 - t;
            if (dbm_containsRealPoint(v, d, n)) {
                *delay = t;
                if (exact) {
                    *bound = reach;
                    *strict = isStrict;
                }
            }
        }
        v[0] = x0;
    }
    return *delay <= std::numeric_limits<double>::max();
}

bool fed_t::getEntryDelay(double* v, cindex_t n, double* delay, double* bound, bool* strict) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(n));
    bool exact = bound && strict;
    if (n == 1 && !isEmpty()) {
        *delay = 0;
        if (exact) {
            *bound = 0;
            *strict = false;
        }
        return true;
    }
    *delay = inf;
    if (exact) {
        *bound = inf;
        *strict = true;
    }
    for (const dbm_t& zone : *this) {
        double zoneDelay, zoneBound;
        bool zoneStrict;
        zone.getEntryDelay(v, n, &zoneDelay, exact ? &zoneBound : nullptr, exact ? &zoneStrict : nullptr);
        if (zoneDelay < *delay) {
            *delay = zoneDelay;
            if (exact) {
                *bound = zoneBound;
                *strict = zoneStrict;
            }
        }
    }
    return *delay <= std::numeric_limits<double>::max();
}

bool fed_t::getDelay(double* v, cindex_t n, double* entry, double* exit, double* entryBound,
                     bool* entryStrict, double* exitBound, bool* exitStrict) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(n));
    bool entryPair = entryBound && entryStrict;
    bool exitPair = exitBound && exitStrict;
    if (!getEntryDelay(v, n, entry, entryBound, entryStrict)) {
        *exit = 0;
        if (exitPair) {
            *exitBound = 0;
            *exitStrict = false;
        }
        return false;
    }
    *exit = *entry;
    if (exitPair) {
        *exitBound = *entry;
        *exitStrict = false;
        if (entryPair) {
            *exitBound = *entryStrict ? base_nextDouble(*entryBound, 2e-6) : *entryBound;
            *exitStrict = *entryStrict;
        }
    }
    bool maintained = entryPair && exitPair;
    double last = entryPair ? *entryBound : *entry;
    auto unbounded = [&]() {
        *exit = inf;
        if (maintained) {
            *exitBound = inf;
            *exitStrict = true;
        }
    };

    double x0 = v[0];
    v[0] = x0 - *entry;
    const FedNode* prev = nullptr;
    const FedNode* from = ifed->head;
    while (const FedNode* zone = findContaining(from, prev, v, n)) {
        if (n <= 1) {
            unbounded();
            break;
        }
        Stay stay = remainingStay(zone->dbm.getMatrix(), n, v, x0);
        if (stay.slack == inf) {
            unbounded();
            break;
        }
        double end = (x0 - v[0]) + stay.slack;
        if (end >= *exit) {
            if (maintained && stay.exact >= last) {
                *exitBound = stay.exact;
                *exitStrict = stay.strict;
                last = stay.exact;
            }
        }
        if (end > *exit) {
            // Moved on: the valuation now sits at the new exit; search again from the start.
            *exit = end;
            v[0] = x0 - end;
            prev = zone;
            from = ifed->head;
        } else {
            // A zone that does not move the exit further (a duplicate or a zone ending at the
            // same point) must not restart the search, or two such zones would alternate for
            // ever; the search goes on after it.
            from = zone->next;
        }
    }
    v[0] = x0;
    return true;
}

bool dbm_t::getMaxBackDelay(double* v, cindex_t n, double* result, double cap) const
{
    QUORVA_DBM_REQUIRE(isEmpty() || n == getDimension());
    if (isEmpty()) {
        *result = inf;
        return false;
    }
    if (n == 1) {
        *result = cap;
        return true;
    }
    const raw_t* d = getMatrix();
    *result = 0;
    double x0 = v[0];
    for (cindex_t i = 1; i < n; ++i) {
        // How far back x_i can go before it leaves its lower bound.
        double back = (value(d[i]) - v[0]) + v[i];
        if (back < 0) continue;
        if (rawIsStrict(d[i])) back = base_previousDouble(back, 2e-6);
        if (back > *result) {
            v[0] = x0 + back;
            if (dbm_containsRealPoint(v, d, n)) *result = back;
            v[0] = x0;
        }
    }
    if (cap < *result) *result = cap;
    return *result > 0;
}

bool fed_t::getMaxBackDelay(double* v, cindex_t n, double* result, double cap) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(n));
    *result = 0;
    for (const dbm_t& zone : *this) {
        double back;
        zone.getMaxBackDelay(v, n, &back, cap);
        if (back > *result) *result = back;
    }
    return *result > 0;
}

double fed_t::getPastExtent(const double* v, cindex_t n) const
{
    QUORVA_DBM_REQUIRE(fitsDimension(n));
    if (n <= 1) return 0;
    const FedNode* zone = findContaining(ifed->head, nullptr, v, n);
    if (!zone) return 0;
    double acc = 0;
    for (;;) {
        const raw_t* m = zone->dbm.getMatrix();
        double reach = inf;
        for (cindex_t j = 1; j < n; ++j) {
            double r = (v[j] - acc) + value(m[j]) - (rawIsStrict(m[j]) ? 0.5 : 0);
            if (r < reach) reach = r;
        }
        if (!(reach > acc)) return acc;
        // A zone whose upper bounds meet this zone's lower bounds, through which the past
        // goes on.
        const FedNode* next = nullptr;
        for (const FedNode* other = ifed->head; other && !next; other = other->next) {
            if (other == zone) continue;
            const raw_t* o = other->dbm.getMatrix();
            bool joins = true;
            for (cindex_t j = 2; j < n && joins; ++j)
                joins = int64_t(m[j]) + o[j * n] >= 1 && v[j] <= value(o[j * n]) + 0.5;
            if (joins) next = other;
        }
        if (!next) return reach;
        zone = next;
        acc = reach;
    }
}

}  // namespace dbm
