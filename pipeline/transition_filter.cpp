// The first stage of successor generation: enumerates the discretely enabled transitions of a state.
#include "pipeline/transition_filter.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

#include "base/exceptions.h"
#include "pipeline/property_keys.h"
#include "runtime/channel_table.h"
#include "runtime/edge.h"
#include "runtime/exceptions.h"
#include "runtime/location.h"
#include "runtime/pooled_state.h"
#include "runtime/process.h"
#include "runtime/symbolic_state.h"

namespace {
/// Removes the edges whose discrete guard fails from [first, last): a failing edge is
/// overwritten by the last one, which is tested in its place. Answers the new end.
const Edge** dropDisabled(SymbolicState* s, const Edge** first, const Edge** last)
{
    // Each element is tested once. A failing element is overwritten by the last untested one,
    // which is tested next without advancing, so survivors lose their order. Example: [a,b,c] with
    // b failing becomes [a,c].
    while (first != last) {
        if ((*first)->evaluateDiscreteGuard(s)) {
            ++first;
        } else {
            *first = *--last;
        }
    }
    return last;
}

[[noreturn]] void refuseSyncValue(const Edge* edge, int32_t value)
{
    // The lists were sized from the values recorded at layout, so an unrecorded value has no slot.
    throw Bug("Synchronisation value " + std::to_string(value) + " of edge " +
              std::to_string(edge->getNumber()) + " of process " + edge->getProcess()->getName() +
              " is not among its channel values");
}

[[noreturn]] void refuseOverflow(const SymbolicState* s, uint32_t channel)
{
    // The printed state and the channel's name travel in the exception.
    std::ostringstream text;
    s->print(text);
    throw SuccessorException(text.str().c_str(), ChannelTable::ofSync(static_cast<int>(channel)).name.c_str(),
                             "Combinatorial explosion caused overflow!");
}
}  // namespace

void TransitionFilter::setProperty(const char* key, void* value)
{
    // The System is pointed to, not counted. init reads it, so this key must arrive first.
    if (key == pipeline::systemKey) system = pipeline::systemKey.unwrap(value);
}

void TransitionFilter::init()
{
    if (!system) throw Bug("The transition filter was initialised without a System");
    processCount = static_cast<uint32_t>(system->processCount());
    channelLists = &system->getChannelLists();
    maxReceivers = channelLists->maxReceivers();
    // layOutEdges looks up list positions and setUpChannelLists reads slot offsets, so both must
    // run after channelLists is set.
    layOutEdges();
    setUpChannelLists();
    // A broadcast tuple holds the sender, at most one receiver from each other process, and a null
    // end: processCount + 1 entries. A binary tuple needs 3 (sender, receiver, null), hence the
    // minimum.
    buffer.assign(std::max<size_t>(size_t{processCount} + 1, 3), nullptr);
    // On the heap, sized once: 1000 processes with 100 receivers each would need 800 KB of
    // stack per broadcast sender otherwise.
    receiverTable.assign(size_t{processCount} * maxReceivers, nullptr);
    receiverCount.assign(processCount, 0);
    participants.assign(processCount, 0);
}

void TransitionFilter::layOutEdges()
{
    outgoing.clear();
    // Each location's outgoing edges occupy one contiguous range of outgoing, found by the
    // location's global index. A location without edges keeps an empty range.
    edgesOfLocation.assign(system->getLocationTable().size(), EdgeRange{});
    for (const Counted<Process>& process : system->getProcesses()) {
        const std::vector<Location*>& locations = process->getLocations();
        for (size_t local = 0; local < locations.size(); ++local) {
            if (locations[local] == nullptr) continue;
            EdgeRange range;
            range.begin = static_cast<uint32_t>(outgoing.size());
            for (const Counted<Edge>& edge : process->outgoingEdges(static_cast<int>(local))) {
                const std::set<int>& values = edge->getSyncValues();
                // An edge without sync values records 0. An edge with several values has its list
                // resolved per evaluation in listOf.
                const int32_t only = values.empty() ? 0 : *values.begin();
                const uint32_t list = values.size() > 1 ? severalValues : channelLists->positionOf(only);
                outgoing.push_back({edge.get(), edge->getSync().get(), only, list});
            }
            range.end = static_cast<uint32_t>(outgoing.size());
            const size_t index = static_cast<size_t>(locations[local]->getIndex());
            if (index >= edgesOfLocation.size()) edgesOfLocation.resize(index + 1);
            edgesOfLocation[index] = range;
        }
    }
}

void TransitionFilter::setUpChannelLists()
{
    const std::vector<ChannelLists::UsedChannel>& channels = channelLists->channels();
    slots.assign(channelLists->slotCount(), nullptr);
    sendersBegin.resize(channels.size());
    sendersEnd.resize(channels.size());
    receiversBegin.resize(channels.size());
    receiversEnd.resize(channels.size());
    for (size_t k = 0; k < channels.size(); ++k) {
        // Each channel's lists are windows into slots at their recorded offsets. A list is empty
        // when its begin equals its end.
        sendersBegin[k] = sendersEnd[k] = slots.data() + channels[k].sendersAt;
        receiversBegin[k] = receiversEnd[k] = slots.data() + channels[k].receiversAt;
    }
}

bool TransitionFilter::put(SymbolicState* s)
{
    // The next stage only reads s until the end marker: until then it is still ours.
    PooledState owned(s);
    if (buffer.empty() || next == nullptr) throw Bug("The transition filter was given a state before init");
    // Resetting the ends empties every list left over from the previous state.
    std::copy(sendersBegin.begin(), sendersBegin.end(), sendersEnd.begin());
    std::copy(receiversBegin.begin(), receiversBegin.end(), receiversEnd.begin());
    // putUnsynchronised writes only buffer[0], so buffer[1] stays null and each unsynchronised
    // tuple is one edge long. For this reason the unsynchronised edges must be put first.
    buffer[1] = nullptr;
    buffer[2] = nullptr;
    const bool committed = s->isCommitted();
    putUnsynchronised(s, committed);
    putSynchronised(s, committed);
    // s passes to the next stage only here, with the end marker. An exception before this point
    // makes owned return s to the pool.
    owned.handOut();
    buffer[0] = nullptr;
    Successor marker{s, buffer.data(), nullptr};
    return next->put(&marker);
}

inline uint32_t TransitionFilter::listOf(const OutgoingEdge& entry, int32_t v) const
{
    // The list capacities come from the recorded values, so a value outside them has no slot:
    // an edge recorded as sending on channel 2 that sends on channel 1 would write past the
    // sender list of channel 1 when no location reserved room there.
    bool recorded;
    uint32_t list;
    // Example: an edge recorded with the single value 2 that evaluates to 1 is refused. Value 0
    // needs no list.
    if (entry.list != severalValues) {
        recorded = v == entry.onlyValue;
        list = entry.list;
    } else {
        recorded = entry.edge->getSyncValues().count(v) != 0;
        list = channelLists->positionOf(v);
    }
    if (!recorded || (v != 0 && list == ChannelLists::unused)) refuseSyncValue(entry.edge, v);
    return list;
}

inline void TransitionFilter::putBuffer(SymbolicState* s)
{
    Successor item{s, buffer.data(), nullptr};
    next->put(&item);
}

void TransitionFilter::putUnsynchronised(SymbolicState* s, bool committed)
{
    const OutgoingEdge* const edges = outgoing.data();
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = s->locations[p];
        const EdgeRange range = edgesOfLocation[static_cast<size_t>(location->getIndex())];
        // In a committed state, only edges leaving committed locations may fire alone.
        const bool blocked = committed && !location->isCommitted();
        for (uint32_t i = range.begin; i < range.end; ++i) {
            const OutgoingEdge& entry = edges[i];
            const int32_t v = entry.sync != nullptr ? entry.sync->evaluate(s) : 0;
            const uint32_t list = listOf(entry, v);
            // Negative values receive and positive values send. The discrete guards of these edges
            // are tested later, and only for channels that can fire.
            if (v < 0) {
                *receiversEnd[list]++ = entry.edge;
            } else if (v > 0) {
                *sendersEnd[list]++ = entry.edge;
            } else if (!blocked && entry.edge->evaluateDiscreteGuard(s)) {
                buffer[0] = entry.edge;
                putBuffer(s);
            }
        }
    }
}

void TransitionFilter::putSynchronised(SymbolicState* s, bool committed)
{
    const ChannelLists::UsedChannel* const channels = channelLists->channels().data();
    const size_t channelCount = channelLists->channels().size();
    for (size_t c = 0; c < channelCount; ++c) {
        const Edge** senders = sendersBegin[c];
        const Edge** sendersStop = sendersEnd[c];
        // A channel without senders never fires. A binary channel also needs a receiver, but a
        // broadcast sender fires even with no receivers.
        if (senders == sendersStop) continue;
        const Edge** receivers = receiversBegin[c];
        const Edge** receiversStop = receiversEnd[c];
        const bool broadcast = channels[c].broadcast;
        if (receivers == receiversStop && !broadcast) continue;
        // Guards are evaluated only after the cheap emptiness tests, and the compacted ends are
        // used from here on.
        sendersStop = dropDisabled(s, senders, sendersStop);
        if (senders == sendersStop) continue;
        receiversStop = dropDisabled(s, receivers, receiversStop);
        if (!broadcast) {
            putBinary(s, committed, senders, sendersStop, receivers, receiversStop);
        } else {
            for (const Edge* const* sender = senders; sender != sendersStop; ++sender)
                putBroadcast(s, committed, channels[c].channel, *sender, receivers, receiversStop);
        }
    }
}

void TransitionFilter::putBinary(SymbolicState* s, bool committed, const Edge* const* senders,
                                 const Edge* const* sendersStop, const Edge* const* receivers,
                                 const Edge* const* receiversStop)
{
    for (const Edge* const* sender = senders; sender != sendersStop; ++sender) {
        for (const Edge* const* receiver = receivers; receiver != receiversStop; ++receiver) {
            // In a committed state, at least one of the two edges must leave a committed location.
            if ((*sender)->getProcess() == (*receiver)->getProcess()) continue;
            // Each edge leaves its process's current location.
            if (committed && !(*sender)->getSource()->isCommitted() &&
                !(*receiver)->getSource()->isCommitted())
                continue;
            buffer[0] = *sender;
            buffer[1] = *receiver;
            buffer[2] = nullptr;
            putBuffer(s);
        }
    }
}

void TransitionFilter::putBroadcast(SymbolicState* s, bool committed, uint32_t channel, const Edge* sender,
                                    const Edge* const* receivers, const Edge* const* receiversStop)
{
    // The counts are reset for each sender. Row q of receiverTable holds the enabled receivers of
    // process q.
    std::fill(receiverCount.begin(), receiverCount.end(), 0);
    bool someCommitted = sender->getSource()->isCommitted();
    for (const Edge* const* receiver = receivers; receiver != receiversStop; ++receiver) {
        const Process* owner = (*receiver)->getProcess();
        if (owner == sender->getProcess()) continue;
        const size_t q = static_cast<size_t>(owner->getNumber());
        receiverTable[q * maxReceivers + receiverCount[q]++] = *receiver;
        someCommitted = someCommitted || (*receiver)->getSource()->isCommitted();
    }
    // In a committed state, the sender or one of its receivers must leave a committed location.
    if (committed && !someCommitted) return;

    uint32_t taking = 0;
    // With no receivers at all, n stays 1 and the sender fires alone.
    uint64_t n = 1;
    for (uint32_t q = 0; q < processCount; ++q) {
        if (receiverCount[q] == 0) continue;
        participants[taking++] = q;
        n *= receiverCount[q];
        // n is 64 bits wide and is checked after each product, so it cannot wrap before the throw.
        if (n > std::numeric_limits<uint32_t>::max()) refuseOverflow(s, channel);
    }

    // Tuple j takes from each receiving process q the receiver at (j / stride(q)) mod count(q),
    // stride(q) being the product of the counts of the processes before q: the lowest-numbered
    // receiving process varies fastest.
    buffer[0] = sender;
    for (uint32_t j = 0; j < n; ++j) {
        uint32_t stride = 1;
        size_t k = 1;
        // Example: counts 2 for process 1 and 3 for process 3 give n = 6. Tuple 4 takes receiver 4
        // mod 2 = 0 of process 1 and receiver (4 / 2) mod 3 = 2 of process 3.
        for (uint32_t t = 0; t < taking; ++t) {
            const uint32_t q = participants[t];
            const uint32_t count = receiverCount[q];
            buffer[k++] = receiverTable[size_t{q} * maxReceivers + (j / stride) % count];
            stride *= count;
        }
        // k equals 1 + taking, which is at most processCount, so it stays within buffer.
        buffer[k] = nullptr;
        putBuffer(s);
    }
}

pipeline::Connectable* makeTransitionFilter(FilterConfiguration* /*configuration*/, const char* /*name*/)
{
    return new TransitionFilter();
}
