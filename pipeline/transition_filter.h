// The first stage of successor generation: enumerates the discretely enabled transitions of a state.
#ifndef QUORVA_PIPELINE_TRANSITION_FILTER_H
#define QUORVA_PIPELINE_TRANSITION_FILTER_H

#include <cstdint>
#include <vector>

#include "pipeline/filter.h"
#include "pipeline/successor.h"
#include "runtime/channel_lists.h"
#include "runtime/counted.h"
#include "runtime/system.h"

class Edge;
class Expression;
class FilterConfiguration;
class SymbolicState;

/// Puts one successor {s, transition, null} per transition of s enabled by the discrete guards:
/// unsynchronised edges first (process, then edge order), then per channel in ascending number
/// the binary pairs or broadcast tuples, honouring committed locations. Every per-transition
/// successor shares s and a transient buffer that the next stage must neither keep nor change;
/// after them the end marker {s, empty transition, null} hands s over to the next stage.
/// Clock guards, updates, delay and invariants are later stages' work.
class TransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor>
{
public:
    TransitionFilter() = default;

    /// Lays out the edge lists for the current System and channel table; Bug without a System.
    /// Calling it again rebuilds everything.
    void init() override;
    /// "verifier:SYSTEM" replaces the System (counted); other keys are ignored.
    void setProperty(const char* key, void* value) override;
    /// Puts the batch of s and then the end marker, and answers the next stage's answer to the
    /// marker. On an exception before the marker s goes back to its pool. Bug before init, and
    /// for a synchronisation value outside its edge's recorded set or outside the channels.
    bool put(SymbolicState* s) override;

private:
    /// An edge leaving a location, with what checks its synchronisation value cheaply.
    struct OutgoingEdge
    {
        const Edge* edge;
        Expression* sync;   ///< null reads as 0
        int32_t onlyValue;  ///< the one recorded value (0 for none), unless list is severalValues
        /// The position of onlyValue's channel in the channel lists (ChannelLists::unused for
        /// none), or severalValues when the edge has more than one recorded value.
        uint32_t list;
    };
    static constexpr uint32_t severalValues = ChannelLists::unused - 1;
    /// The range of outgoing of one location, by its global index.
    struct EdgeRange
    {
        uint32_t begin = 0;
        uint32_t end = 0;
    };

    void layOutEdges();
    /// Empty sender and receiver lists in the System's layout, which is made once per model.
    void setUpChannelLists();
    /// The position of the lists of the channel of v; Bug unless v is a recorded value of the
    /// edge and, when not 0, names a channel that has lists.
    uint32_t listOf(const OutgoingEdge& entry, int32_t v) const;
    /// First pass: sorts synchronising edges into the lists, puts unsynchronised transitions.
    void putUnsynchronised(SymbolicState* s, bool committed);
    /// Second pass: binary pairs and broadcast tuples, channel by channel.
    void putSynchronised(SymbolicState* s, bool committed);
    void putBinary(SymbolicState* s, bool committed, const Edge* const* senders,
                   const Edge* const* sendersStop, const Edge* const* receivers,
                   const Edge* const* receiversStop);
    void putBroadcast(SymbolicState* s, bool committed, uint32_t channel, const Edge* sender,
                      const Edge* const* receivers, const Edge* const* receiversStop);
    /// Puts {s, buffer, null}; the answer is ignored.
    void putBuffer(SymbolicState* s);

    Counted<System> system;
    uint32_t processCount = 0;
    /// The System's layout: the channels that edges use, each with a sender and a receiver list
    /// below at its position.
    const ChannelLists* channelLists = nullptr;
    /// The most receiving edges on one channel leaving one location; the broadcast table's row.
    uint32_t maxReceivers = 0;
    /// Every sender list, then every receiver list, each as long as can be filled in one state.
    std::vector<const Edge*> slots;
    /// Where each list begins and ends now, by the position of its channel in channelLists.
    std::vector<const Edge**> receiversBegin;
    std::vector<const Edge**> receiversEnd;
    std::vector<const Edge**> sendersBegin;
    std::vector<const Edge**> sendersEnd;
    /// The transition under construction: max(processCount + 1, 3) entries.
    std::vector<const Edge*> buffer;
    /// Broadcast scratch: processCount rows of maxReceivers receivers, and the count per row.
    std::vector<const Edge*> receiverTable;
    std::vector<uint32_t> receiverCount;
    /// The processes with a row in the table, ascending; the first ones are in use.
    std::vector<uint32_t> participants;
    std::vector<OutgoingEdge> outgoing;
    std::vector<EdgeRange> edgesOfLocation;
};

/// A new TransitionFilter, for the component name "transition-filter".
pipeline::Connectable* makeTransitionFilter(FilterConfiguration* configuration, const char* name);

#endif
