// Processes: one template instance of the compiled model with its locations and edges.
#ifndef QUORVA_RUNTIME_PROCESS_H
#define QUORVA_RUNTIME_PROCESS_H

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "runtime/counted.h"
#include "runtime/edge.h"
#include "runtime/location.h"
#include "runtime/model_visitor.h"

/// The clock numbers of the clock variables among a set of variable indices; the runtime
/// system answers it from its variable table.
using ClockCollector = std::function<std::set<int>(const std::set<int>& variables)>;

/// One instance of a template: its locations by local number, its edges, and per location the
/// edges leaving and entering it. The compiler fills it; Process::prepare completes it once
/// before the first search; read-only afterwards.
class Process : public base::Object, public ModelElement
{
public:
    /// locationCount null locations, empty edge lists, number -1, priority 0.
    Process(int locationCount, std::string name);
    ~Process() override;

    /// Its locations in local order, then its edges in order, then visitProcess.
    void accept(ModelVisitor& visitor) override;

    /// Stores location under localNumber (0 to the location count - 1).
    void setLocation(int localNumber, Location* location);
    /// Replaces the edges by these (each edge's source and target are locations of this process).
    void setEdges(const std::vector<Counted<Edge>>& list);
    /// Fields the compiler and the system set directly.
    void setInitial(Location* location) { initial = location; }
    void setNumber(int processNumber) { number = processNumber; }
    void setTemplateName(const std::string& text) { templateName = text; }
    /// One (parameter name, argument text) pair per template parameter, in order.
    void setArguments(const std::vector<std::pair<std::string, std::string>>& list) { arguments = list; }
    void setPriority(int level) { priority = level; }

    /// Completes the process once every location, edge and channel exists: edge indexes, urgent
    /// channel data, loop-entry marks and extrapolation bounds propagated backwards along edges
    /// (stopped by the clocks an edge resets; collectClocks names them).
    void prepare(const ClockCollector& collectClocks);

    /// Every edge, in the order the compiler added them.
    const std::vector<Counted<Edge>>& getEdges() const { return edges; }
    /// The edges leaving the location of localNumber, in edge order.
    const std::vector<Counted<Edge>>& outgoingEdges(int localNumber) const { return outgoing[localNumber]; }
    /// The edges entering the location of localNumber, in edge order.
    const std::vector<Counted<Edge>>& incomingEdges(int localNumber) const { return incoming[localNumber]; }
    /// The locations by local number.
    const std::vector<Location*>& getLocations() const { return locations; }
    /// Readers of the fields above.
    Location* getInitial() const { return initial; }
    int getNumber() const { return number; }
    const std::string& getName() const { return name; }
    const std::string& getTemplateName() const { return templateName; }
    const std::vector<std::pair<std::string, std::string>>& getArguments() const { return arguments; }
    int getPriority() const { return priority; }

private:
    void indexEdges();
    void classifyUrgentEdge(const Counted<Edge>& edge);
    void markLoopEntries();
    void collectBounds();
    void propagateBounds(const ClockCollector& collectClocks);

    Location* initial = nullptr;
    std::vector<Location*> locations;
    std::vector<std::vector<Counted<Edge>>> outgoing;
    std::vector<std::vector<Counted<Edge>>> incoming;
    std::vector<Counted<Edge>> edges;
    int number = -1;
    std::string name;
    std::string templateName;
    std::vector<std::pair<std::string, std::string>> arguments;
    int priority = 0;
};

#endif
