// Edge tuples: the null-terminated edge arrays that name transitions, interned process-wide.
#ifndef QUORVA_RUNTIME_EDGE_TUPLE_H
#define QUORVA_RUNTIME_EDGE_TUPLE_H

#include <cstddef>

class Edge;

/// The participating edges of one transition, one per process, followed by a null pointer.
using EdgeTuple = const Edge* const*;

/// The shared empty tuple (a lone terminator): "no transition". Never interned, never freed.
extern const EdgeTuple emptyEdgeTuple;

/// The process-wide table of interned tuples: equal tuples intern to one address, so two
/// transitions are equal exactly when their interned tuples are.
class EdgeTupleTable
{
public:
    /// The interned tuple equal to tuple (same edges in the same order), made when absent; the
    /// given array is only read. The empty tuple answers emptyEdgeTuple.
    static EdgeTuple intern(EdgeTuple tuple);
    /// Frees every interned tuple; the bucket array keeps its size. Tuples interned before
    /// must not be used afterwards.
    static void clear();
    /// The number of interned tuples.
    static size_t size();
};

/// The number of entries of tuple including the terminating null.
int nullTerminatedLength(EdgeTuple tuple);

/// True when a and b are one address, or hold the same edges in the same order.
bool edgeTupleEquals(EdgeTuple a, EdgeTuple b);

/// True when every edge of tuple is controllable (true for the empty tuple).
bool allEdgesControllable(EdgeTuple tuple);

#endif
