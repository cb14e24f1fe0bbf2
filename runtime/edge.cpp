// Edges: the compiled transitions of one process.
#include "runtime/edge.h"

#include <cstdint>
#include <utility>

#include "runtime/process.h"

namespace {
// An absent expression adds no variables.
void addReads(std::set<int>& into, const Counted<Expression>& e)
{
    if (e) into.insert(e->getReadVariables().begin(), e->getReadVariables().end());
}
}  // namespace

Edge::Edge() = default;

Edge::~Edge() = default;

void Edge::accept(ModelVisitor& visitor) { visitor.visitEdge(this); }

void Edge::setGuard(Counted<Expression> discrete, Counted<Expression> clock, const std::string& text)
{
    discreteGuard = std::move(discrete);
    clockGuard = std::move(clock);
    guardText = text;
}

void Edge::setUpdate(Counted<Expression> expression, const std::string& text)
{
    update = std::move(expression);
    updateText = text;
}

void Edge::setSync(Counted<Expression> expression, const std::set<int>& channelValues,
                   const std::string& text)
{
    sync = std::move(expression);
    syncValues = channelValues;
    syncText = text;
}

// Both guard evaluations dereference the expression, so the guard must have been set by setGuard.
bool Edge::evaluateDiscreteGuard(PublicState* state) const { return discreteGuard->evaluate(state) != 0; }

bool Edge::evaluateClockGuard(PublicState* state) const { return clockGuard->evaluate(state) != 0; }

std::set<int> Edge::changedVariables() const
{
    // Without an update the edge writes nothing.
    return update ? update->getChangedVariables() : std::set<int>();
}

std::set<int> Edge::collectReadVariables() const
{
    // The four read sets are merged into one set, so a variable read in several parts appears
    // once.
    std::set<int> reads;
    addReads(reads, clockGuard);
    addReads(reads, discreteGuard);
    addReads(reads, sync);
    addReads(reads, update);
    return reads;
}

void Edge::printRef(std::ostream& out) const
{
    // Widening to int64_t keeps number + 1 from overflowing; edge 0 prints as 1.
    out << process->getNumber() << " " << int64_t{number} + 1 << " ";
}
