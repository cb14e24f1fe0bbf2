// Where successor generation keeps, for one state, the edges that send and receive on each channel.
#ifndef QUORVA_RUNTIME_CHANNEL_LISTS_H
#define QUORVA_RUNTIME_CHANNEL_LISTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/counted.h"

class Process;

/// The layout of the sender and receiver lists of a model's channels, made once per model. Only
/// the channels that some edge can synchronise on get lists, so a declared array that edges use
/// a few elements of costs those few. Each list is as long as the most edges that can be
/// enabled on it in one state (one location per process), so filling it needs no bound check.
class ChannelLists
{
public:
    /// A channel that some edge synchronises on, and where its lists start in the slots: every
    /// sender list comes first, then every receiver list, each in ascending channel order.
    struct UsedChannel
    {
        uint32_t channel;    ///< its number in the channel table
        bool broadcast;      ///< declared broadcast
        size_t sendersAt;    ///< first slot of its sender list
        size_t receiversAt;  ///< first slot of its receiver list
    };

    /// The position of a channel that no edge synchronises on.
    static constexpr uint32_t unused = UINT32_MAX;

    /// Lays out the lists for the edges of the processes (prepared, so that each location knows
    /// the edges leaving it) and the channels 1 to channelCount of the channel table; values
    /// beyond them get no list.
    ChannelLists(const std::vector<Counted<Process>>& processes, uint32_t channelCount);

    /// The channels some edge synchronises on, in ascending number.
    const std::vector<UsedChannel>& channels() const { return used; }
    /// The position in channels() of the channel of a synchronisation value (+c sends on
    /// channel c, -c receives on it); unused for 0 and for a channel that has no lists.
    uint32_t positionOf(int value) const;
    /// The length of every list together.
    size_t slotCount() const { return slots; }
    /// The most edges leaving one location that may receive on one channel: the row length of
    /// a table of the receivers of one broadcast, one row per process.
    uint32_t maxReceivers() const { return mostReceivers; }

private:
    /// The channels within 1 to channelCount that the processes' edges name, in ascending order.
    static std::vector<uint32_t> channelsNamed(const std::vector<Counted<Process>>& processes,
                                               uint32_t channelCount);
    /// The capacities: for each process the most senders (receivers) on a channel that leave one
    /// of its locations, summed over the processes.
    void sizeLists(const std::vector<Counted<Process>>& processes, std::vector<uint32_t>& senders,
                   std::vector<uint32_t>& receivers);

    std::vector<UsedChannel> used;
    size_t slots = 0;
    uint32_t mostReceivers = 0;
};

#endif
