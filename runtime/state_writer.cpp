// The protocol's text forms of a symbolic state's data (locations, one zone, values) and of a transition.
#include "runtime/state_writer.h"

#include <algorithm>
#include <ostream>

#include "base/bit_string.h"
#include "dbm/mingraph.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/small_buffer.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "runtime/variable.h"

namespace {
// Bit-matrix words kept inline: a minimal graph of up to 45 clocks (45 * 45 bits).
constexpr size_t inlineGraphWords = 64;
// Stands for "no hidden clock": above every clock index.
constexpr cindex_t noClock = ~cindex_t{0};

// Writes one zone entry: the clocks unsigned, the raw bound with its strictness bit inverted.
void writeEntry(std::ostream& out, cindex_t i, cindex_t j, raw_t raw)
{
    out << i << ' ' << j << ' ' << (raw ^ 1) << "\n.\n";
}

void writeFullZone(std::ostream& out, const dbm::dbm_t& zone, cindex_t hidden)
{
    const cindex_t n = zone.getDimension();
    for (cindex_t i = 0; i < n; ++i) {
        if (i == hidden) continue;
        for (cindex_t j = 0; j < n; ++j)
            if (j != hidden && dbm::rawIsFinite(zone(i, j))) writeEntry(out, i, j, zone(i, j));
    }
}

// The hidden clock is freed first, so that the graph keeps no constraint through it.
void writeMinimalZone(std::ostream& out, dbm::dbm_t zone, cindex_t hidden)
{
    const cindex_t n = zone.getDimension();
    if (hidden != noClock) zone.freeClock(hidden);
    SmallBuffer<uint32_t, inlineGraphWords> bits;
    bits.resize(base::bitWords(size_t{n} * n));
    std::fill_n(bits.data(), bits.size(), 0u);
    dbm_minimalGraph(zone.getMatrix(), n, bits.data());
    for (cindex_t i = 0; i < n; ++i) {
        if (i == hidden) continue;
        for (cindex_t j = 0; j < n; ++j) {
            const size_t bit = size_t{i} * n + j;
            if (j != hidden && base::testBit(bits.data(), bit)) writeEntry(out, i, j, zone(i, j));
        }
    }
}
}  // namespace

IndexRuns clientVariables(const System& system)
{
    IndexRuns visible = system.getStateVariables();
    for (int index : system.getMetaVariables()) {
        if (!system.getVariables()[static_cast<size_t>(index)]->isInternal()) visible.append(index);
    }
    return visible;
}

void writeSymbolicStateData(const SymbolicState& state, std::ostream& out, bool minimalGraph)
{
    if (state.zone.isEmpty()) throw Bug("writeSymbolicStateData: the state has no zone");
    const System& system = *state.system;
    auto* readable = const_cast<SymbolicState*>(&state);  // values are read through PublicState

    for (int p = 0; p < state.processCount; ++p)
        out << static_cast<unsigned>(state.locations[p]->getLocalNumber()) << ' ';
    out << "\n.\n";

    const dbm::dbm_t& zone = *state.zone.begin();
    // No hidden clock (-1, or a number that names no proper clock) becomes an index no zone reaches.
    const int h = hiddenClock();
    const cindex_t hidden =
        h > 0 && static_cast<cindex_t>(h) < zone.getDimension() ? static_cast<cindex_t>(h) : noClock;
    if (minimalGraph) {
        writeMinimalZone(out, zone, hidden);
    } else {
        writeFullZone(out, zone, hidden);
    }
    out << ".\n";

    for (int index : clientVariables(system)) out << system.valueOf(static_cast<size_t>(index), readable) << ' ';
    out << "\n.\n";
}

void writeTransition(std::ostream& out, EdgeTuple transition)
{
    out << nullTerminatedLength(transition) - 1 << ' ';
    for (EdgeTuple edge = transition; *edge != nullptr; ++edge) (*edge)->printRef(out);
    out << "\n.\n";
}
