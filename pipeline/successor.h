// The item that flows through the successor-generation chain: a state and the transition to it.
#ifndef QUORVA_PIPELINE_SUCCESSOR_H
#define QUORVA_PIPELINE_SUCCESSOR_H

#include "runtime/counted.h"
#include "runtime/edge_tuple.h"
#include "runtime/expression.h"

class SymbolicState;

/// One successor: the receiver of a put owns state; transition is interned or transient (valid
/// only during the put); condition is the priority filter's clock condition, or null.
class Successor
{
public:
    SymbolicState* state = nullptr;
    EdgeTuple transition = emptyEdgeTuple;
    Counted<Expression> condition;
};

#endif
