// The protocol's text forms of a symbolic state's data (locations, one zone, values) and of a transition.
#ifndef QUORVA_RUNTIME_STATE_WRITER_H
#define QUORVA_RUNTIME_STATE_WRITER_H

#include <iosfwd>
#include <vector>

#include "runtime/edge_tuple.h"
#include "runtime/index_runs.h"

class SymbolicState;
class System;

/// The variables a client sees, in the order the protocol lists them: every state variable, then
/// the meta variables whose names do not start with "#" (those are internal).
IndexRuns clientVariables(const System& system);

/// Writes the local location numbers, the first zone of the federation (every finite entry,
/// or with minimalGraph only those of its minimal constraint graph; bounds with the lowest
/// bit inverted) and the values of the client's variables (clientVariables), leaving out the
/// hidden clock. The federation must hold at least one zone.
void writeSymbolicStateData(const SymbolicState& state, std::ostream& out, bool minimalGraph);

/// Writes a transition as its edge count and each edge's process and edge number, then ".".
void writeTransition(std::ostream& out, EdgeTuple transition);

#endif
