// Symmetry reduction over scalarsets: sorting each scalarset's elements and permuting the state.
#include "verifier/symmetry_filter.h"

#include <iostream>
#include <utility>

#include "base/start_up_switches.h"
#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"

namespace {
// -1, 0 or +1 as a is above, equal to or below b: the smaller value comes first.
int compareValues(int32_t a, int32_t b) { return a < b ? 1 : (a > b ? -1 : 0); }

// +1 when value names x, -1 when it names y, else 0: an element pointed at by a variable of
// smaller index comes first.
int comparePointer(int32_t value, const ScalarsetElementInfo& x, const ScalarsetElementInfo& y)
{
    // With x.id 3 and y.id 5, a value of 3 gives +1, a value of 5 gives -1, and any other value
    // gives 0.
    return value == x.id ? 1 : (value == y.id ? -1 : 0);
}

int32_t localNumber(SymbolicState* state, int32_t process)
{
    // The state's location for the process, given as its local number within that process.
    return state->locations[process]->getLocalNumber();
}

void swapValues(SymbolicState* state, Variable* v, Variable* w)
{
    const int32_t a = v->getValue(state);
    const int32_t b = w->getValue(state);
    v->setValue(state, b);
    w->setValue(state, a);
}

// Pointers at x become pointers at y and the other way round.
void swapPointers(SymbolicState* state, const std::vector<Variable*>& pointers, int32_t x, int32_t y)
{
    // A pointer holding neither x nor y keeps its value.
    for (Variable* pointer : pointers) {
        const int32_t value = pointer->getValue(state);
        if (value == x) {
            pointer->setValue(state, y);
        } else if (value == y) {
            pointer->setValue(state, x);
        }
    }
}

template <typename T>
void printList(std::ostream& out, const std::vector<T>& entries)
{
    out << '{';
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out << ',';
        // Pointer entries print their names; any other entries print their values.
        if constexpr (std::is_pointer_v<T>) {
            out << entries[i]->getName();
        } else {
            out << entries[i];
        }
    }
    out << '}';
}
}  // namespace

SymmetryFilter::~SymmetryFilter() = default;

void SymmetryFilter::setProperty(const char* key, void* value)
{
    // The scalarset list is replaced as a whole, and a null info leaves it empty.
    if (key == pipeline::scalarsetInfoKey) {
        const ScalarsetInfo* info = pipeline::scalarsetInfoKey.unwrap(value);
        scalarsets.clear();
        if (info != nullptr) scalarsets.assign(info->getScalarsets().begin(), info->getScalarsets().end());
    } else if (key == pipeline::systemKey) {
        system = Counted<System>(pipeline::systemKey.unwrap(value));
    }
}

// A record is usable when every element has the same shape as the first. That means the same
// counts of locations, clocks, variables and meta variables; processes in range whose location
// counts match position by position; and clock indices from 1 up to one below the clock count. A
// record with no elements passes.
bool SymmetryFilter::usable(const ScalarsetRecord& record) const
{
    if (record.elements.empty()) return true;
    const ScalarsetElementInfo& first = record.elements.front();
    const auto& processes = system->getProcesses();
    const size_t clockCount = system->getClocks().size();
    for (const ScalarsetElementInfo& element : record.elements) {
        if (element.locations.size() != first.locations.size() ||
            element.clocks.size() != first.clocks.size() ||
            element.variables.size() != first.variables.size() ||
            element.metaVariables.size() != first.metaVariables.size()) {
            return false;
        }
        for (size_t t = 0; t < element.locations.size(); ++t) {
            const auto p = static_cast<size_t>(element.locations[t]);
            const auto q = static_cast<size_t>(first.locations[t]);
            if (p >= processes.size() || q >= processes.size() ||
                processes[p]->getLocations().size() != processes[q]->getLocations().size()) {
                return false;
            }
        }
        for (int32_t clock : element.clocks) {
            // Index 0 is excluded because it is the DBM's reference clock.
            if (clock < 1 || static_cast<size_t>(clock) >= clockCount) return false;
        }
    }
    return true;
}

void SymmetryFilter::init()
{
    // A missing system is an error only when there are scalarsets to permute.
    if (!scalarsets.empty() && !system) throw Bug("The symmetry filter has no system");
    // Not permuting a scalarset is always sound; permuting one whose elements do not pair up
    // would read and write outside the state.
    std::vector<ScalarsetRecord> kept;
    // Unusable records are dropped without a message; the records that are kept keep their order.
    for (ScalarsetRecord& record : scalarsets) {
        if (usable(record)) kept.push_back(std::move(record));
    }
    scalarsets = std::move(kept);
    permutations.clear();
    // Each kept record gets an identity permutation. canonicalize sorts it and applyPermutation
    // returns it to the identity, so it serves as scratch space for every state.
    for (const ScalarsetRecord& record : scalarsets) {
        std::vector<int32_t>& identity = permutations.emplace_back(record.elements.size());
        for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int32_t>(i);
    }
}

// The one permutation found for a state's zone applies to the whole state. A zone of several DBMs
// is therefore split so that each DBM after the first gets its own canonicalized state, while the
// original keeps only the first DBM.
bool SymmetryFilter::put(Successor* successor)
{
    // The original state goes back to its pool if anything throws before it is handed out below.
    PooledState state(successor->state);
    bool accepted = false;
    if (state->zone.size() > 1) {
        for (auto zone = ++state->zone.begin(); zone != state->zone.end(); ++zone) {
            PooledState split(state->cloneDiscrete());
            split->zone.assignDBM(*zone);
            canonicalize(split.get());
            // A split successor carries the transition but not the condition.
            Successor part;
            part.state = split.handOut();
            part.transition = successor->transition;
            // The next stage is called before the or, so every part is passed on even after an
            // earlier part was accepted.
            accepted = next->put(&part) || accepted;
        }
        const dbm::dbm_t first = *state->zone.begin();
        state->zone.assignDBM(first);
    }
    canonicalize(state.get());
    state.handOut();
    // The answer is true when the original or any split part was accepted.
    return next->put(successor) || accepted;
}

void SymmetryFilter::canonicalize(SymbolicState* state)
{
    for (size_t k = 0; k < scalarsets.size(); ++k) {
        const ScalarsetRecord& record = scalarsets[k];
        std::vector<int32_t>& order = permutations[k];
        const int n = static_cast<int>(order.size());
        // Bidirectional bubble sort of the permutation only; the state is read, not changed.
        for (int j = 1; j < n - j + 1; ++j) {
            bool moved = false;
            for (int pos = j; pos <= n - j; ++pos) {
                if (greater(state, record, order[pos - 1], order[pos])) {
                    std::swap(order[pos - 1], order[pos]);
                    moved = true;
                }
            }
            if (!moved) break;
            for (int pos = n - j - 2; pos >= j - 1; --pos) {
                if (greater(state, record, order[pos], order[pos + 1])) std::swap(order[pos], order[pos + 1]);
            }
        }
        applyPermutation(state, k);
    }
}

// Elements are ordered first by the local numbers of their paired processes, then by their
// variables, then by the clocks in the zone's first DBM. An empty zone orders no elements by
// clock.
bool SymmetryFilter::greater(SymbolicState* state, const ScalarsetRecord& record, int32_t x, int32_t y) const
{
    const ScalarsetElementInfo& ex = record.elements[static_cast<size_t>(x)];
    const ScalarsetElementInfo& ey = record.elements[static_cast<size_t>(y)];
    for (size_t t = 0; t < ex.locations.size(); ++t) {
        const int32_t lx = localNumber(state, ex.locations[t]);
        const int32_t ly = localNumber(state, ey.locations[t]);
        if (lx != ly) return lx > ly;
    }
    const int byVariables = compareVariables(state, record, ex, ey);
    if (byVariables != 0) return byVariables < 0;
    if (state->zone.isEmpty()) return false;
    return compareClocks(*state->zone.begin(), ex, ey) < 0;
}

// Two lists sorted by variable index are merged: the record's pointers into this scalarset and x's
// own variables. A pointer is compared by which of x and y it names, and an own variable by value.
// When both lists hold the same index, the variable belongs to the element and also points into
// the scalarset.
int SymmetryFilter::compareVariables(SymbolicState* state, const ScalarsetRecord& record,
                                     const ScalarsetElementInfo& x, const ScalarsetElementInfo& y)
{
    // Walks the record's data and the element's variables together, by variable index.
    const std::vector<Variable*>& data = record.data;
    const size_t pairs = x.variables.size();
    size_t d = 0;
    size_t t = 0;
    int answer = 0;
    while (answer == 0 && (d < data.size() || t < pairs)) {
        const bool takeData =
            t == pairs || (d < data.size() && data[d]->getIndex() < x.variables[t]->getIndex());
        const bool takePair =
            d == data.size() || (t < pairs && data[d]->getIndex() > x.variables[t]->getIndex());
        if (takeData) {
            answer = comparePointer(data[d++]->getValue(state), x, y);
        } else if (takePair) {
            answer = compareValues(x.variables[t]->getValue(state), y.variables[t]->getValue(state));
            ++t;
        } else {
            // A variable of the element that itself points into this scalarset: compare it with
            // y's counterpart as it reads once x and y are exchanged.
            const int32_t a = x.variables[t]->getValue(state);
            int32_t b = y.variables[t]->getValue(state);
            // With x.id 3 and y.id 5, y's value 3 reads as 5 and 5 reads as 3; any other value is
            // unchanged.
            b = b == x.id ? y.id : (b == y.id ? x.id : b);
            answer = compareValues(a, b);
            ++d;
            ++t;
        }
    }
    return answer;
}

// The answer is -1 at the first clock pair where cx - cy has a positive bound and cy - cx a bound
// of at most 0. It is 1 at the first pair where cx - cy is bounded by at most 0, unless both
// differences are exactly "at most 0", that is, the clocks are equal. Pairs where both bounds are
// positive, and pairs of equal clocks, are skipped.
int SymmetryFilter::compareClocks(const dbm::dbm_t& zone, const ScalarsetElementInfo& x,
                                  const ScalarsetElementInfo& y)
{
    for (size_t t = 0; t < x.clocks.size(); ++t) {
        const auto cx = static_cast<cindex_t>(x.clocks[t]);
        const auto cy = static_cast<cindex_t>(y.clocks[t]);
        const raw_t u = zone(cx, cy);  // bounds x_cx - x_cy
        const raw_t v = zone(cy, cx);
        if (dbm::rawToBound(u) > 0) {
            if (dbm::rawToBound(v) <= 0) return -1;
        } else if (u != dbm::rawLessEqualZero || v != dbm::rawLessEqualZero) {
            return 1;
        }
    }
    return 0;
}

// order[i] names the element that belongs at slot i, and the loop fixes each slot by swapping
// elements in the state. With order {2,0,1}: at i=0 element 2 is swapped with element 0, giving
// {0,2,1}; at i=1 element 2 is swapped with element 1, giving {0,1,2}. The order ends as the
// identity.
void SymmetryFilter::applyPermutation(SymbolicState* state, size_t k)
{
    const ScalarsetRecord& record = scalarsets[k];
    std::vector<int32_t>& order = permutations[k];
    const auto n = static_cast<int32_t>(order.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = order[static_cast<size_t>(i)];
        if (a == i) continue;
        int32_t t = i + 1;
        while (order[static_cast<size_t>(t)] != i) ++t;
        swapElements(state, record, record.elements[static_cast<size_t>(a)],
                     record.elements[static_cast<size_t>(i)]);
        order[static_cast<size_t>(t)] = a;
        order[static_cast<size_t>(i)] = i;
    }
}

// Swapping two elements means swapping every reference and every piece of data each of them
// carries. That covers pointers in the data and metadata, the locations of paired processes,
// values and meta values, and the clocks in the zone.
void SymmetryFilter::swapElements(SymbolicState* state, const ScalarsetRecord& record,
                                  const ScalarsetElementInfo& x, const ScalarsetElementInfo& y) const
{
    swapPointers(state, record.data, x.id, y.id);
    swapPointers(state, record.metadata, x.id, y.id);
    const auto& processes = system->getProcesses();
    for (size_t t = 0; t < x.locations.size(); ++t) {
        const int32_t p = x.locations[t];
        const int32_t q = y.locations[t];
        const int32_t lp = localNumber(state, p);
        const int32_t lq = localNumber(state, q);
        // A local number taken from one process indexes the other's locations, which usable
        // ensured have equal counts.
        state->locations[p] = processes[static_cast<size_t>(p)]->getLocations()[static_cast<size_t>(lq)];
        state->locations[q] = processes[static_cast<size_t>(q)]->getLocations()[static_cast<size_t>(lp)];
    }
    for (size_t t = 0; t < x.variables.size(); ++t) swapValues(state, x.variables[t], y.variables[t]);
    for (size_t t = 0; t < x.metaVariables.size(); ++t)
        swapValues(state, x.metaVariables[t], y.metaVariables[t]);
    for (size_t t = 0; t < x.clocks.size(); ++t) {
        state->zone.swapClocks(static_cast<cindex_t>(x.clocks[t]), static_cast<cindex_t>(y.clocks[t]));
    }
}

void SymmetryFilter::print(std::ostream& out) const
{
    out << "*** Compiled Scalarset Info ***\n"
        << "Number of scalarsets = " << scalarsets.size() << "\n";
    for (size_t i = 0; i < scalarsets.size(); ++i) {
        const ScalarsetRecord& record = scalarsets[i];
        out << i << ":\tsize =     " << record.size << "\n";
        out << "  \ttype =     " << record.type.toString() << "\n";
        out << "  \tdata =     ";
        printList(out, record.data);
        out << "\n  \tmetadata = ";
        printList(out, record.metadata);
        out << "\n  \telement data:\n";
        for (const ScalarsetElementInfo& element : record.elements) {
            out << "  \t\t" << element.id << ":"
                << "  \tlocations: ";
            printList(out, element.locations);
            out << "\n  \t\t\tvariables: ";
            printList(out, element.variables);
            out << "\n  \t\t\tmeta vars: ";
            printList(out, element.metaVariables);
            out << "\n  \t\t\tclocks:    ";
            printList(out, element.clocks);
            out << "\n";
        }
    }
}

pipeline::Connectable* makeSymmetryFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    // When the start-up switch disables symmetry no filter is made, and the null result is
    // returned in its place.
    if (startUpSwitches().disableSymmetry) return nullptr;
    return new SymmetryFilter();
}
