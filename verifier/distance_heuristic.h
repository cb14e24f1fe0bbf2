// The closest-to-target heuristic: static distances of locations to a property and "#dist" updates.
#ifndef QUORVA_VERIFIER_DISTANCE_HEURISTIC_H
#define QUORVA_VERIFIER_DISTANCE_HEURISTIC_H

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/expression.h"
#include "runtime/system.h"

class Edge;
class FilterConfiguration;
class Process;
class Variable;

/// Distances are unsigned 32-bit words; noDistance (the -1 of a fresh location) is larger
/// than every real one. All arithmetic on them wraps.
constexpr uint32_t noDistance = 0xffffffffu;

/// The integer setting name from the environment: fallback when it is not defined. A value
/// that is not a decimal 32-bit integer (optional blanks and sign, nothing after the digits
/// but blanks) is noted on standard error and also gives fallback.
int32_t readDistanceSetting(const char* name, int32_t fallback);

/// The backward analysis of a model from the variables and locations a property reads: every
/// location gets a weighted number of steps to the target, across processes through shared
/// variables and channels. The distances are written into the System's location records.
class DistanceAnalysis
{
public:
    /// Indexes the writers of every variable and the senders on every channel of system, with
    /// the weights read from QUORVA_DIST_EDGE, _PROC, _PROCL, _PROCE and _CLOCKS.
    explicit DistanceAnalysis(System* system);

    /// Lowers the distance of every location from which property's variables or locations
    /// can be reached (a relaxation that only revisits a location for a smaller distance).
    void computeDistances(const Expression& property);

    /// Writes the dependency graph of the relevant processes in the DOT graph format.
    void writeGraph(std::ostream& out) const;

private:
    /// Ordered by address, as the graph lists them.
    using EdgeSet = std::set<const Edge*>;

    /// One pending visit of the relaxation: the edge and the distance offered to its source.
    struct Visit
    {
        const Edge* edge;
        uint32_t distance;
    };

    bool counts(const Variable* variable) const;
    uint32_t penalty(const Process& process) const;
    void relax(std::vector<Visit>& pending);
    void addVisits(const Edge& edge, uint32_t distance, std::vector<Visit>& into) const;
    const EdgeSet* writersOf(const Variable* variable) const;

    std::map<const Variable*, EdgeSet> writers;
    std::map<int, EdgeSet> channels;
    uint32_t edgeWeight;
    uint32_t processWeight;
    uint32_t processLocationWeight;
    uint32_t processEdgeWeight;
    bool clocks;
    Counted<System> system;
};

/// Writes analysis's graph into the file at path. The file is opened without following a
/// link and is truncated only when it is a regular file; any other kind of target is left
/// alone. A failure is noted on standard error; answers whether the graph was written.
bool writeDistanceMap(const DistanceAnalysis& analysis, const char* path);

/// The "distance-filter" component: folds the smallest distance of the locations a transition
/// enters into the successor's "#dist", when the search is ordered closest-to-target first.
class DistanceFilter : public pipeline::AbstractFilter<Successor, Successor>
{
public:
    /// With "verifier:TARGET_ORDER": analyses the model for the kept property, reads COST and
    /// XCOST and writes the graph when QUORVA_DIST_MAP names a file. Otherwise nothing.
    void init() override;
    /// Keeps "verifier:SYSTEM" and "verifier:EXPRESSION"; notes "verifier:TARGET_ORDER".
    void setProperty(const char* key, void* value) override;
    /// Updates "#dist" of the successor's state and answers the next stage's answer.
    bool put(Successor* successor) override;

private:
    bool targetOrder = false;
    std::unique_ptr<DistanceAnalysis> analysis;
    Counted<System> system;
    Counted<Expression> property;
    Variable* distance = nullptr;
    uint32_t cost = 0;
    uint32_t costFactor = 1;
};

/// A new DistanceFilter, owned by the caller (the factory of "distance-filter").
pipeline::Connectable* makeDistanceFilter(FilterConfiguration* configuration, const char* name);

#endif
