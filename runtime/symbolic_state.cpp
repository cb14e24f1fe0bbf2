// Symbolic states: locations, integer and meta vectors and a federation of zones.
#include "runtime/symbolic_state.h"

#include <algorithm>
#include <ostream>

#include "base/bit_string.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/small_buffer.h"
#include "runtime/system.h"

namespace {
// Shared by every state in the program. relation calls it directly only after checking it is not
// null; traceMeasure returns 0 when it is null.
TraceMeasure traceMeasureHook = nullptr;
// -1 means there is no hidden clock. The state writer treats this value, and any number that names
// no proper clock of the zone, as absent.
int hiddenClockNumber = -1;

// Stopped-clock words kept inline by delay: two halves of four words cover 128 clocks.
constexpr size_t inlineStopWords = 8;
}  // namespace

void setTraceMeasure(TraceMeasure measure) { traceMeasureHook = measure; }

int traceMeasure(const SymbolicState& state) { return traceMeasureHook ? traceMeasureHook(state) : 0; }

void setHiddenClock(int clock) { hiddenClockNumber = clock; }

int hiddenClock() { return hiddenClockNumber; }

void IntArray::init(int n)
{
    // A negative n is treated as 0, so count never goes below zero, and copyFrom and equals then
    // touch no ints.
    data.reset(new int32_t[n > 0 ? n : 0]);
    count = n > 0 ? n : 0;
}

void IntArray::release()
{
    data.reset();
    count = 0;
}

// Uses this array's count, not other's: with count 3 and other.count 5, only the first three ints
// are copied.
void IntArray::copyFrom(const IntArray& other) { std::copy_n(other.data.get(), count, data.get()); }

bool IntArray::equals(const IntArray& other) const
{
    return std::equal(data.get(), data.get() + count, other.data.get());
}

SymbolicState::SymbolicState(System* system)
    : SymbolicState(system->processCount(), system->dimension(), system->getIntegerCount(),
                    system->getMetaCount())
{
    this->system = system;
}

// system stays null here. release, clone, cloneDiscrete and print all go through system; delay
// checks for null and falls back to a plain delay.
SymbolicState::SymbolicState(int processCount, cindex_t dimension, int integerCount, int metaCount)
    : processCount(processCount), locations(new const Location*[processCount > 0 ? processCount : 0]),
      zone(dimension)
{
    integers.init(integerCount);
    meta.init(metaCount);
}

bool SymbolicState::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    return zone.constrainN(constraints, static_cast<size_t>(n));
}

void SymbolicState::release() { system->returnState(this); }

SymbolicState* SymbolicState::clone() const
{
    SymbolicState* copy = cloneDiscrete();
    // The federation is assigned after cloneDiscrete because the pooled object's zone still holds
    // whatever it held before.
    copy->zone = zone;
    return copy;
}

SymbolicState* SymbolicState::cloneDiscrete() const
{
    SymbolicState* copy = system->takeState();
    std::copy_n(locations.get(), processCount, copy->locations.get());
    copy->integers.copyFrom(integers);
    copy->meta.copyFrom(meta);
    copy->storeFlag = storeFlag;
    copy->traceId = traceId;
    return copy;
}

bool SymbolicState::equalDiscrete(const SymbolicState& other) const
{
    // Locations are compared by pointer. Meta, store flag and trace identifier play no part, so
    // states that differ only in those count as equal.
    return std::equal(locations.get(), locations.get() + processCount, other.locations.get()) &&
           integers.equals(other.integers);
}

dbm::Relation SymbolicState::relation(const SymbolicState& other) const
{
    if (!equalDiscrete(other)) return dbm::Different;
    const int zones = zone.relation(other.zone);
    // Only the four values from Different up to Equal are accepted; any other result of the
    // federation comparison is a Bug.
    if (zones < dbm::Different || zones > dbm::Equal) throw Bug("Strange result from relation");
    // With no hook, or with unrelated zones, the plain zone relation stands and no measure is
    // computed.
    if (traceMeasureHook == nullptr || zones == dbm::Different) return dbm::Relation(zones);
    // With a measure (smaller is better) a zone covers another only when its measure is no worse.
    const int mine = traceMeasureHook(*this);
    const int theirs = traceMeasureHook(other);
    // Superset survives only if the other's measure is at least ours: mine 4 and theirs 6 keep
    // Superset, while mine 6 and theirs 4 give Different. Subset survives unless ours is smaller.
    // For equal zones, mine 6 and theirs 4 give Subset, mine 4 and theirs 6 give Superset, and
    // equal measures give Equal.
    switch (zones) {
    case dbm::Superset:
        return theirs >= mine ? dbm::Superset : dbm::Different;
    case dbm::Subset:
        return mine < theirs ? dbm::Different : dbm::Subset;
    default:
        return mine > theirs ? dbm::Subset : mine < theirs ? dbm::Superset : dbm::Equal;
    }
}

bool SymbolicState::isCommitted() const
{
    // Stops at the first committed location. With no process it returns false.
    return std::any_of(locations.get(), locations.get() + processCount,
                       [](const Location* location) { return location->isCommitted(); });
}

bool SymbolicState::isUrgentOrCommitted() const
{
    return std::any_of(locations.get(), locations.get() + processCount, [](const Location* location) {
        return location->isUrgent() || location->isCommitted();
    });
}

bool SymbolicState::hasEnabledUrgentEdge() { return hasEnabledUrgentSynchronisation(this, processCount); }

bool SymbolicState::edgesAvoidMarkedLocations(EdgeTuple edges) const
{
    // An empty tuple starts with its null terminator, and it yields false just as a null tuple
    // does.
    if (edges == nullptr || edges[0] == nullptr) return false;
    // The process number of each edge indexes this state's locations, so every edge must belong to
    // a process of the same system.
    for (EdgeTuple edge = edges; *edge != nullptr; ++edge)
        if (locations[(*edge)->getProcess()->getNumber()]->isLoopEntry()) return false;
    return true;
}

void SymbolicState::delay()
{
    // A state built from sizes has no system; it, and any system without stopwatches, takes the
    // plain delay below.
    if (system != nullptr && system->getHasStopWatches()) {
        // Sized by the system's clock count, as getStoppedClocks writes it.
        const size_t words = base::bitWords(system->dimension());
        SmallBuffer<uint32_t, inlineStopWords> bits;
        // Both halves are sized alike from the system's dimension. Up to 128 clocks the bits stay
        // inline; beyond that they move to the heap.
        bits.resize(2 * words);
        // When getStoppedClocks returns false, the plain up below runs instead, and
        // markStopWatchUsed is not called.
        if (system->getStoppedClocks(this, bits.data())) {
            system->markStopWatchUsed();
            zone.upStop(bits.data());
            return;
        }
    }
    zone.up();
}

namespace {
// One constraint of the readable form, or nothing for a diagonal entry or a plain x >= 0.
// Returns whether something was written.
bool printConstraint(std::ostream& out, const System& system, cindex_t i, cindex_t j, raw_t raw,
                     bool separate)
{
    const int32_t bound = dbm::rawToBound(raw);
    const bool strict = dbm::rawIsStrict(raw);
    // Diagonal entries and x >= 0 (row 0, bound 0, non-strict) say nothing and are skipped. Row 0
    // holds lower bounds stored negated.
    if (i == j || (i == 0 && bound == 0 && !strict)) return false;
    const auto clockName = [&system](cindex_t k) {
        return system.getVariable(system.getClocks()[k])->getName();
    };
    if (separate) out << ", ";
    if (i == 0) {
        // Row 0 holds 0 - x_j, so a non-strict raw bound of -3 prints as x>=3.
        out << clockName(j) << (strict ? ">" : ">=") << -bound;
    } else {
        out << clockName(i);
        // Column 0 is the reference clock, so x_i - 0 prints as a plain upper bound on x_i.
        if (j > 0) out << '-' << clockName(j);
        out << (strict ? "<" : "<=") << bound;
    }
    return true;
}
}  // namespace

void SymbolicState::print(std::ostream& out) const
{
    auto* self = const_cast<SymbolicState*>(this);  // the printers read through PublicState
    out << "\n( ";
    system->printLocations(out, self);
    out << ")\n";
    // An empty federation prints no constraints, but the locations and values still appear.
    if (!zone.isEmpty()) {
        const dbm::dbm_t& first = *zone.begin();
        const cindex_t n = first.getDimension();
        bool written = false;
        // The written flag goes in as separate, so the first constraint printed gets no leading
        // comma. Infinite entries are never printed.
        for (cindex_t i = 0; i < n; ++i)
            for (cindex_t j = 0; j < n; ++j)
                if (dbm::rawIsFinite(first(i, j)))
                    written |= printConstraint(out, *system, i, j, first(i, j), written);
    }
    out << ' ';
    system->printValues(out, self);
    out << '\n';
}
