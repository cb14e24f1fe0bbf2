// Locations: the compiled locations of one process, with their urgency data and bounds.
#ifndef QUORVA_RUNTIME_LOCATION_H
#define QUORVA_RUNTIME_LOCATION_H

#include <string>
#include <utility>
#include <vector>

#include "runtime/channel_set.h"
#include "runtime/counted.h"
#include "runtime/edge.h"
#include "runtime/expression.h"
#include "runtime/extrapolation_info.h"
#include "runtime/model_visitor.h"

class PublicState;

/// One compiled location of one process. Records live in the system's LocationTable and are
/// referred to by address; the compiler fills them, Process::prepare completes them, and they
/// are read-only afterwards except for the distance estimate.
class Location : public ModelElement
{
public:
    /// A record with the given values: no loop-entry mark, invariant, cost rate or rates,
    /// empty urgent data, empty extrapolation bounds, distance -1.
    Location(int index, int processNumber, int localNumber, std::string name, bool committed, bool urgent);

    /// Calls visitLocation.
    void accept(ModelVisitor& visitor) override;

    /// Replaces the invariant and its model text.
    void setInvariant(Counted<Expression> expression, const std::string& text);
    /// Replaces the cost rate.
    void setCostRate(Counted<Expression> rate);
    /// Appends a clock rate (clock expression, rate expression).
    void addRate(Counted<Expression> clock, Counted<Expression> rate);
    /// Sizes the urgent channel set to the channels of the ChannelTable, all clear.
    void resetChannelSets();
    /// The urgent, non-broadcast channels on which edges leaving here synchronise.
    ChannelSet& getUrgentChannels() { return urgentChannels; }
    const ChannelSet& getUrgentChannels() const { return urgentChannels; }
    /// Appends an edge to the urgent binary-synchronisation edges.
    void addUrgentEdge(Counted<Edge> edge);
    /// Appends an edge to the urgent broadcast-send edges.
    void addUrgentBroadcastSender(Counted<Edge> edge);
    /// Set by Process::prepare and by the distance heuristic respectively.
    void setLoopEntry(bool flag) { loopEntry = flag; }
    void setDistance(int estimate) { distance = estimate; }

    /// Global location number: the record's position in the LocationTable.
    int getIndex() const { return index; }
    /// The number within its process.
    int getLocalNumber() const { return localNumber; }
    /// Readers of the fields set at construction and by the setters above.
    int getProcessNumber() const { return processNumber; }
    const std::string& getName() const { return name; }
    bool isCommitted() const { return committed; }
    bool isUrgent() const { return urgent; }
    /// True when a back edge of the process's depth-first search enters this location.
    bool isLoopEntry() const { return loopEntry; }
    const Counted<Expression>& getInvariant() const { return invariant; }
    const std::string& getInvariantText() const { return invariantText; }
    const Counted<Expression>& getCostRate() const { return costRate; }
    const std::vector<std::pair<Counted<Expression>, Counted<Expression>>>& getRates() const { return rates; }
    /// Edges leaving here whose channels include an urgent one and no broadcast one.
    const std::vector<Counted<Edge>>& getUrgentEdges() const { return urgentEdges; }
    /// Edges leaving here that only send, on channels including an urgent and a broadcast one.
    const std::vector<Counted<Edge>>& getUrgentBroadcastSenders() const { return urgentBroadcastSenders; }
    /// The clock bounds that matter from this location on.
    ExtrapolationInfo& getExtrapolation() { return extrapolation; }
    const ExtrapolationInfo& getExtrapolation() const { return extrapolation; }
    /// The distance heuristic's estimate, -1 until it sets one.
    int getDistance() const { return distance; }

private:
    int index;
    int localNumber;
    bool committed;
    bool urgent;
    bool loopEntry = false;
    std::string name;
    ChannelSet urgentChannels;
    std::vector<Counted<Edge>> urgentEdges;
    std::vector<Counted<Edge>> urgentBroadcastSenders;
    Counted<Expression> costRate;
    std::vector<std::pair<Counted<Expression>, Counted<Expression>>> rates;
    Counted<Expression> invariant;
    std::string invariantText;
    int processNumber;
    ExtrapolationInfo extrapolation;
    int distance = -1;
};

/// Whether some urgent synchronisation is enabled in state, judged by discrete guards only:
/// an urgent broadcast send whose guard holds, or two processes whose urgent edges send and
/// receive on one channel with both guards true. False at once when no channel is urgent.
/// processCount is the number of processes whose locations state answers. Fails only with
/// CannotEvaluateExpression.
bool hasEnabledUrgentSynchronisation(PublicState* state, int processCount);

#endif
