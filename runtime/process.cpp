// Processes: one template instance of the compiled model with its locations and edges.
#include "runtime/process.h"

#include <cstdint>

#include "runtime/channel_table.h"
#include "runtime/extrapolation_info.h"

Process::Process(int locationCount, std::string name)
    : locations(static_cast<size_t>(locationCount), nullptr), outgoing(static_cast<size_t>(locationCount)),
      incoming(static_cast<size_t>(locationCount)), name(std::move(name))
{}

Process::~Process() = default;

// Children come first: every location, then every edge, then the process itself. Every location
// slot must have been filled by setLocation, since each one is dereferenced.
void Process::accept(ModelVisitor& visitor)
{
    for (Location* location : locations) location->accept(visitor);
    for (const Counted<Edge>& edge : edges) edge->accept(visitor);
    visitor.visitProcess(this);
}

void Process::setLocation(int localNumber, Location* location)
{
    locations[static_cast<size_t>(localNumber)] = location;
}

// Copies the handles; the indexes built from them are only filled in by prepare.
void Process::setEdges(const std::vector<Counted<Edge>>& list) { edges = list; }

// The order matters: channel sets are cleared before indexEdges marks urgent channels on them,
// markLoopEntries and collectBounds read the outgoing lists that indexEdges fills, and
// propagateBounds spreads the bounds that collectBounds merged.
void Process::prepare(const ClockCollector& collectClocks)
{
    for (Location* location : locations) location->resetChannelSets();
    indexEdges();
    markLoopEntries();
    collectBounds();
    propagateBounds(collectClocks);
}

void Process::indexEdges()
{
    for (const Counted<Edge>& edge : edges) {
        edge->setProcess(this);
        outgoing[static_cast<size_t>(edge->getSource()->getLocalNumber())].push_back(edge);
        incoming[static_cast<size_t>(edge->getTarget()->getLocalNumber())].push_back(edge);
        classifyUrgentEdge(edge);
    }
}

// Each urgent channel that is not broadcast is marked on the source location. An edge with no
// urgent value stops here. With no broadcast value it becomes an urgent edge. Otherwise it is
// added only when its smallest sync value is positive: for values {-3, 5}, the -3 excludes it.
void Process::classifyUrgentEdge(const Counted<Edge>& edge)
{
    const std::set<int>& values = edge->getSyncValues();
    bool anyUrgent = false;
    bool anyBroadcast = false;
    for (int c : values) {
        const bool urgent = ChannelTable::isUrgent(c);
        const bool broadcast = ChannelTable::isBroadcast(c);
        anyUrgent |= urgent;
        anyBroadcast |= broadcast;
        if (urgent && !broadcast) edge->getSource()->getUrgentChannels().set(c);
    }
    if (!anyUrgent) return;
    if (!anyBroadcast)
        edge->getSource()->addUrgentEdge(edge);
    else if (*values.begin() > 0)
        edge->getSource()->addUrgentBroadcastSender(edge);
}

// Only locations reachable from initial are searched. A target that is still on the path closes a
// cycle and becomes a loop entry. A finished target does not, since it was reached by a path that
// has already closed.
void Process::markLoopEntries()
{
    // Depth-first search from the initial location with an explicit stack: a process may have
    // up to 65535 locations, and a path through all of them must not become call depth.
    enum Colour : uint8_t
    {
        unvisited,
        onPath,
        finished
    };
    if (initial == nullptr) return;
    std::vector<Colour> colour(locations.size(), unvisited);
    struct Visit
    {
        int location;
        size_t nextEdge;
    };
    std::vector<Visit> path;
    auto enter = [&](int location) {
        colour[static_cast<size_t>(location)] = onPath;
        path.push_back({location, 0});
    };
    enter(initial->getLocalNumber());
    while (!path.empty()) {
        // top is not used after enter, because the push_back in enter may move path's elements.
        Visit& top = path.back();
        const auto& leaving = outgoing[static_cast<size_t>(top.location)];
        if (top.nextEdge == leaving.size()) {
            colour[static_cast<size_t>(top.location)] = finished;
            path.pop_back();
            continue;
        }
        Location* target = leaving[top.nextEdge++]->getTarget();
        Colour seen = colour[static_cast<size_t>(target->getLocalNumber())];
        if (seen == unvisited)
            enter(target->getLocalNumber());
        else if (seen == onPath)
            target->setLoopEntry(true);
    }
}

// The location and its outgoing edges fill a fresh ExtrapolationInfo, which is then merged into
// what the location already holds.
void Process::collectBounds()
{
    for (size_t local = 0; local < locations.size(); ++local) {
        ExtrapolationInfo fresh;
        locations[local]->accept(fresh);
        for (const Counted<Edge>& edge : outgoing[local]) edge->accept(fresh);
        locations[local]->getExtrapolation().merge(fresh);
    }
}

void Process::propagateBounds(const ClockCollector& collectClocks)
{
    // The clocks each edge resets, computed once for all passes.
    std::vector<std::set<int>> resets;
    resets.reserve(edges.size());
    for (const Counted<Edge>& edge : edges) resets.push_back(collectClocks(edge->changedVariables()));
    // Runs to a fixpoint: each source takes its target's bounds except for the clocks the edge
    // resets. Passes repeat until mergeExcept reports no change for any edge.
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t k = 0; k < edges.size(); ++k) {
            ExtrapolationInfo& source = edges[k]->getSource()->getExtrapolation();
            changed |= source.mergeExcept(edges[k]->getTarget()->getExtrapolation(), resets[k]);
        }
    }
}
