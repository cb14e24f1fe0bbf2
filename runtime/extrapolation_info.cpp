// Extrapolation bounds: per-clock maximal lower and upper constants and difference constraints.
#include "runtime/extrapolation_info.h"

#include <algorithm>

#include "runtime/clock_expression.h"
#include "runtime/edge.h"
#include "runtime/location.h"

namespace {
// Sets bounds[clock] to value when that is larger than the bound there (noBound when
// absent); true when it was.
bool raise(std::map<cindex_t, int32_t>& bounds, cindex_t clock, int32_t value)
{
    // An absent clock counts as noBound, so any larger value is stored. With bounds {0: 0},
    // raise(bounds, 2, 5) stores 5 and returns true; a later raise(bounds, 2, 3) keeps 5 and
    // returns false.
    auto entry = bounds.find(clock);
    int32_t current = entry == bounds.end() ? ExtrapolationInfo::noBound : entry->second;
    if (current >= value) return false;
    if (entry == bounds.end())
        bounds.emplace(clock, value);
    else
        entry->second = value;
    return true;
}

// Raises bounds to each entry of from whose clock is not in excluded, and is true when at least
// one of those raises stored a value.
bool raiseAllExcept(std::map<cindex_t, int32_t>& bounds, const std::map<cindex_t, int32_t>& from,
                    const std::set<int>& excluded)
{
    bool changed = false;
    for (const auto& [clock, value] : from)
        if (excluded.count(static_cast<int>(clock)) == 0) changed |= raise(bounds, clock, value);
    return changed;
}

// A bound range value of the model cut to what the zone library accepts: values beyond can
// never be evaluated (the clock expression refuses them), and keeping them would overflow
// both the negation -INT32_MIN and the raw bounds 2k + 1 below.
int32_t clampToClockRange(int32_t v) { return std::clamp(v, -maxClockConstant, maxClockConstant); }

cindex_t clockIndex(int clock) { return static_cast<cindex_t>(clock); }
}  // namespace

ExtrapolationInfo::ExtrapolationInfo() : lowerBounds{{0, 0}}, upperBounds{{0, 0}} {}

void ExtrapolationInfo::visitLocation(Location* location)
{
    if (location->getInvariant()) location->getInvariant()->accept(*this);
}

void ExtrapolationInfo::visitEdge(Edge* edge)
{
    if (edge->getClockGuard()) edge->getClockGuard()->accept(*this);
    if (edge->getUpdate()) edge->getUpdate()->accept(*this);
}

void ExtrapolationInfo::visitClockExpr(const ClockExpr& expression)
{
    for (const ClockTerm& term : expression.getTerms()) {
        const std::set<int>& I = term.possibleClocksI;
        const std::set<int>& J = term.possibleClocksJ;
        const int32_t lo = clampToClockRange(term.boundMin);
        const int32_t hi = clampToClockRange(term.boundMax);
        // lo and hi may come in either order, so mn and mx order them for the bounds. The
        // constraint loops below still run from lo to hi and add nothing when lo > hi.
        const int32_t mn = std::min(lo, hi);
        const int32_t mx = std::max(lo, hi);
        // Take I = {1}, J = {2}, lo = -2, hi = 3. mx = 3 raises both bounds of clock 1 to 3 and
        // adds six (1, 2) constraints, for k = -2 .. 3. mn = -2 raises both bounds of clock 2 to 2
        // and adds six (2, 1) constraints with -k.
        if (!I.empty() && !J.empty()) {
            // k counts in 64 bits, so no range end can make a loop wrap around.
            if (mx >= 0) {
                for (int x : I) {
                    raise(lowerBounds, clockIndex(x), mx);
                    raise(upperBounds, clockIndex(x), mx);
                }
                for (int p : I)
                    for (int q : J)
                        for (int64_t k = lo; k <= hi; ++k)
                            differenceConstraints.insert(
                                {clockIndex(p), clockIndex(q),
                                 dbm::boundToRaw(static_cast<int32_t>(k), !term.strict)});
            }
            // The mirrored constraints on q - p use -k and pass the opposite strictness flag, so
            // each constraint is collected together with its negation.
            if (mn <= 0) {
                for (int y : J) {
                    raise(lowerBounds, clockIndex(y), -mn);
                    raise(upperBounds, clockIndex(y), -mn);
                }
                for (int p : I)
                    for (int q : J)
                        for (int64_t k = lo; k <= hi; ++k)
                            differenceConstraints.insert(
                                {clockIndex(q), clockIndex(p),
                                 dbm::boundToRaw(static_cast<int32_t>(-k), term.strict)});
            }
        } else if (!I.empty()) {
            for (int x : I) raise(upperBounds, clockIndex(x), mx);
        } else {
            // With only J clocks, each lower bound is raised to -mn; the range -4 .. -1 gives 4. A
            // term with both sets empty adds nothing.
            for (int y : J) raise(lowerBounds, clockIndex(y), -mn);
        }
    }
}

bool ExtrapolationInfo::addUpperBound(cindex_t clock, int32_t bound)
{
    return raise(upperBounds, clock, bound);
}

bool ExtrapolationInfo::addLowerBound(cindex_t clock, int32_t bound)
{
    return raise(lowerBounds, clock, bound);
}

bool ExtrapolationInfo::merge(const ExtrapolationInfo& other) { return mergeExcept(other, {}); }

bool ExtrapolationInfo::mergeExcept(const ExtrapolationInfo& other, const std::set<int>& excluded)
{
    // Merging an object with itself changes nothing. Returning here also keeps insert from reading
    // and writing the same set.
    if (&other == this) return false;
    bool changed = raiseAllExcept(lowerBounds, other.lowerBounds, excluded);
    changed |= raiseAllExcept(upperBounds, other.upperBounds, excluded);
    // Both sets use one ordering, so std::includes checks in one linear pass whether all of
    // other's constraints are present. Only when some are missing are they inserted, and the
    // result is then true.
    if (std::includes(differenceConstraints.begin(), differenceConstraints.end(),
                      other.differenceConstraints.begin(), other.differenceConstraints.end()))
        return changed;
    differenceConstraints.insert(other.differenceConstraints.begin(), other.differenceConstraints.end());
    return true;
}

bool ExtrapolationInfo::compare(const ExtrapolationInfo& other) const
{
    return lowerBounds == other.lowerBounds && upperBounds == other.upperBounds &&
           differenceConstraints == other.differenceConstraints;
}

int32_t ExtrapolationInfo::getLowerBound(cindex_t clock) const
{
    auto entry = lowerBounds.find(clock);
    // An absent clock reads noBound, the same value raise treats it as.
    return entry == lowerBounds.end() ? noBound : entry->second;
}

int32_t ExtrapolationInfo::getUpperBound(cindex_t clock) const
{
    auto entry = upperBounds.find(clock);
    return entry == upperBounds.end() ? noBound : entry->second;
}
