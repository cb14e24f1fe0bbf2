// The protocol's text form of a symbolic state's data: locations, one zone, values.
#ifndef QUORVA_RUNTIME_STATE_WRITER_H
#define QUORVA_RUNTIME_STATE_WRITER_H

#include <iosfwd>

class SymbolicState;

/// Writes the local location numbers, the first zone of the federation (every finite entry,
/// or with minimalGraph only those of its minimal constraint graph; bounds with the lowest
/// bit inverted) and the values of the state variables and of the meta variables not named
/// "#...", leaving out the hidden clock. The federation must hold at least one zone.
void writeSymbolicStateData(const SymbolicState& state, std::ostream& out, bool minimalGraph);

#endif
