// Locations: the compiled locations of one process, with their urgency data and bounds.
#include "runtime/location.h"

#include <cstdint>

#include "runtime/channel_table.h"
#include "runtime/public_state.h"
#include "runtime/small_buffer.h"

Location::Location(int index, int processNumber, int localNumber, std::string name, bool committed,
                   bool urgent)
    : index(index), localNumber(localNumber), committed(committed), urgent(urgent), name(std::move(name)),
      processNumber(processNumber)
{}

void Location::accept(ModelVisitor& visitor) { visitor.visitLocation(this); }

void Location::setInvariant(Counted<Expression> expression, const std::string& text)
{
    invariant = std::move(expression);
    invariantText = text;
}

void Location::setCostRate(Counted<Expression> rate) { costRate = std::move(rate); }

void Location::addRate(Counted<Expression> clock, Counted<Expression> rate)
{
    rates.emplace_back(std::move(clock), std::move(rate));
}

void Location::resetChannelSets() { urgentChannels.reset(static_cast<size_t>(ChannelTable::size())); }

void Location::addUrgentEdge(Counted<Edge> edge) { urgentEdges.push_back(std::move(edge)); }

void Location::addUrgentBroadcastSender(Counted<Edge> edge)
{
    urgentBroadcastSenders.push_back(std::move(edge));
}

namespace {
// Processes held inline while candidates for an urgent pair are collected.
constexpr size_t inlineProcesses = 32;

// True when an edge of p's list and one of q's list synchronise (values summing to 0) with
// both discrete guards true. Each of p's values is computed before its guard is tested.
bool pairEnabled(PublicState* state, const Location* p, const Location* q)
{
    for (const Counted<Edge>& e1 : p->getUrgentEdges()) {
        int64_t s1 = e1->getSync()->evaluate(state);
        if (!e1->evaluateDiscreteGuard(state)) continue;
        for (const Counted<Edge>& e2 : q->getUrgentEdges())
            if (s1 + e2->getSync()->evaluate(state) == 0 && e2->evaluateDiscreteGuard(state)) return true;
    }
    return false;
}
}  // namespace

bool hasEnabledUrgentSynchronisation(PublicState* state, int processCount)
{
    if (ChannelTable::urgentCount() == 0) return false;
    SmallBuffer<const Location*, inlineProcesses> candidates;
    for (int p = 0; p < processCount; ++p) {
        const Location* location = state->getLocation(p);
        for (const Counted<Edge>& e : location->getUrgentBroadcastSenders())
            if (e->evaluateDiscreteGuard(state)) return true;
        if (location->getUrgentChannels().any()) candidates.push_back(location);
    }
    for (size_t a = 0; a < candidates.size(); ++a)
        for (size_t b = a + 1; b < candidates.size(); ++b)
            if (candidates[a]->getUrgentChannels().canSynchronise(candidates[b]->getUrgentChannels()) &&
                pairEnabled(state, candidates[a], candidates[b]))
                return true;
    return false;
}
