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

/// The integer setting name from the environment: fallback when it is not defined. The number
/// is read up to the first character that is not a digit ("3km" is 3, no digits is 0); a number
/// beyond 32 bits is noted on standard error and gives fallback.
int32_t readDistanceSetting(const char* name, int32_t fallback);

/// The tuning of the distance heuristic, read from the environment at each analysis.
struct DistanceSettings
{
    uint32_t edgeWeight = 3;             ///< QUORVA_DIST_EDGE: one edge step
    uint32_t processWeight = 1;          ///< QUORVA_DIST_PROC: entering another process
    uint32_t processLocationWeight = 0;  ///< QUORVA_DIST_PROCL: per location of that process
    uint32_t processEdgeWeight = 0;      ///< QUORVA_DIST_PROCE: per edge of that process
    bool clocks = false;                 ///< QUORVA_DIST_CLOCKS defined: clock resets count as writes
    uint32_t cost = 0;                   ///< QUORVA_DIST_COST: the cost of a step
    uint32_t costFactor = 1;             ///< QUORVA_DIST_XCOST: the factor of the distance
    const char* mapPath = nullptr;       ///< QUORVA_DIST_MAP: where to write the graph, or null
};

/// The settings as the environment defines them now, each out-of-range value noted on standard
/// error in the order above.
DistanceSettings distanceSettingsFromEnvironment();

/// The backward analysis of a model from the variables and locations a property reads: every
/// location gets a weighted number of steps to the target, across processes through shared
/// variables and channels. The distances are written into the System's location records.
class DistanceAnalysis
{
public:
    /// Indexes the writers of every variable and the senders on every channel of system, with
    /// the weights of settings.
    DistanceAnalysis(System* system, const DistanceSettings& settings);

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
    DistanceSettings settings;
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
    /// With "verifier:TARGET_ORDER": reads the settings, analyses the model for the kept
    /// property and writes the graph when QUORVA_DIST_MAP names a file. Otherwise nothing.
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
