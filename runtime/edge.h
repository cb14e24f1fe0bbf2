// Edges: the compiled transitions of one process.
#ifndef QUORVA_RUNTIME_EDGE_H
#define QUORVA_RUNTIME_EDGE_H

#include <ostream>
#include <set>
#include <string>

#include "base/object.h"
#include "runtime/counted.h"
#include "runtime/expression.h"
#include "runtime/model_visitor.h"

class Location;
class Process;
class PublicState;

/// One compiled edge of one process: source and target, a guard split into a discrete part
/// and a clock part, a synchronisation, an update and the model texts of the labels. The
/// compiler fills it once; after Process::prepare it is read-only and its address is stable.
class Edge : public base::Object, public ModelElement
{
public:
    /// An empty edge: empty texts, no locations, no expressions, no channel values.
    Edge();
    ~Edge() override;

    /// Calls visitEdge.
    void accept(ModelVisitor& visitor) override;

    /// Replaces both guard expressions (trivial discrete, clock part) and the guard text.
    void setGuard(Counted<Expression> discrete, Counted<Expression> clock, const std::string& text);
    /// Replaces the update and its text.
    void setUpdate(Counted<Expression> update, const std::string& text);
    /// Replaces the synchronisation (trivial; yields +n to send on channel n, -n to receive,
    /// 0 for none), the set of values it can take and its text ("tau" for none).
    void setSync(Counted<Expression> sync, const std::set<int>& channelValues, const std::string& text);

    /// Setters the compiler calls once while building the edge (the process: Process::prepare).
    void setSource(Location* location) { source = location; }
    void setTarget(Location* location) { target = location; }
    void setProcess(Process* owner) { process = owner; }
    /// The position of the model edge in its template's edge list, from 0.
    void setNumber(int position) { number = position; }
    void setControllable(bool flag) { controllable = flag; }

    /// True when the discrete guard is non-zero on state. Fails only with
    /// CannotEvaluateExpression.
    bool evaluateDiscreteGuard(PublicState* state) const;
    /// The clock guard on state: restricts a symbolic zone in place (false when it became
    /// empty), tests a concrete valuation. Fails only with CannotEvaluateExpression.
    bool evaluateClockGuard(PublicState* state) const;

    /// A copy of the variables the update writes.
    std::set<int> changedVariables() const;
    /// The variables read by the clock guard, the discrete guard, the synchronisation and the
    /// update.
    std::set<int> collectReadVariables() const;
    /// Writes the process number, " ", the edge number plus 1, " " (the protocol counts edges
    /// from 1). The edge must belong to a process.
    void printRef(std::ostream& out) const;

    /// Readers of the parts above; the four expressions are set once the compiler has finished.
    Location* getSource() const { return source; }
    Location* getTarget() const { return target; }
    Process* getProcess() const { return process; }
    int getNumber() const { return number; }
    bool isControllable() const { return controllable; }
    const Counted<Expression>& getSync() const { return sync; }
    const Counted<Expression>& getClockGuard() const { return clockGuard; }
    const Counted<Expression>& getDiscreteGuard() const { return discreteGuard; }
    const Counted<Expression>& getUpdate() const { return update; }
    /// Every signed channel number the synchronisation can take; empty without one.
    const std::set<int>& getSyncValues() const { return syncValues; }
    const std::string& getGuardText() const { return guardText; }
    const std::string& getSyncText() const { return syncText; }
    const std::string& getUpdateText() const { return updateText; }

private:
    std::string guardText;
    std::string syncText;
    std::string updateText;
    Location* source = nullptr;
    Location* target = nullptr;
    Process* process = nullptr;
    int number = 0;
    bool controllable = false;
    Counted<Expression> sync;
    Counted<Expression> clockGuard;
    Counted<Expression> discreteGuard;
    Counted<Expression> update;
    std::set<int> syncValues;
};

#endif
