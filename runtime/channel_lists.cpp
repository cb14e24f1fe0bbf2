// Where successor generation keeps, for one state, the edges that send and receive on each channel.
#include "runtime/channel_lists.h"

#include <algorithm>
#include <utility>

#include "runtime/channel_table.h"
#include "runtime/process.h"

namespace {
/// The channel number of a synchronisation value (0 for none).
uint32_t channelOf(int value)
{
    // The magnitude is formed by unsigned negation, so -3 gives 3 and INT32_MIN gives 2^31 without
    // signed overflow.
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}
}  // namespace

ChannelLists::ChannelLists(const std::vector<Counted<Process>>& processes, uint32_t channelCount)
{
    // channelsNamed returns ascending, duplicate-free numbers, so used is sorted, which the binary
    // search in positionOf relies on. The list starts are filled in below.
    for (uint32_t channel : channelsNamed(processes, channelCount))
        used.push_back({channel, ChannelTable::isBroadcast(static_cast<int>(channel)), 0, 0});
    std::vector<uint32_t> senders(used.size(), 0);
    std::vector<uint32_t> receivers(used.size(), 0);
    // sizeLists calls positionOf, so used must be complete before this call.
    sizeLists(processes, senders, receivers);
    // All sender lists come first, then all receiver lists. For example, with two channels of
    // sender capacities 2 and 1 and receiver capacities 3 and 0, sendersAt is 0 and 2, receiversAt
    // is 3 and 6, and slots ends at 6.
    for (size_t k = 0; k < used.size(); ++k) {
        used[k].sendersAt = slots;
        slots += senders[k];
    }
    for (size_t k = 0; k < used.size(); ++k) {
        used[k].receiversAt = slots;
        slots += receivers[k];
    }
}

uint32_t ChannelLists::positionOf(int value) const
{
    const uint32_t channel = channelOf(value);
    const auto at = std::lower_bound(used.begin(), used.end(), channel,
                                     [](const UsedChannel& entry, uint32_t c) { return entry.channel < c; });
    // Channel 0 and channels beyond channelCount never enter used, so they fall through here as
    // unused.
    if (at == used.end() || at->channel != channel) return unused;
    return static_cast<uint32_t>(at - used.begin());
}

std::vector<uint32_t> ChannelLists::channelsNamed(const std::vector<Counted<Process>>& processes,
                                                  uint32_t channelCount)
{
    std::vector<uint32_t> named;
    for (const Counted<Process>& process : processes) {
        for (size_t local = 0; local < process->getLocations().size(); ++local) {
            for (const Counted<Edge>& edge : process->outgoingEdges(static_cast<int>(local))) {
                for (int value : edge->getSyncValues()) {
                    const uint32_t channel = channelOf(value);
                    // Values naming no channel, or a channel beyond channelCount, get no list.
                    if (channel != 0 && channel <= channelCount) named.push_back(channel);
                }
            }
        }
    }
    std::sort(named.begin(), named.end());
    // unique only removes adjacent repeats, so the sort above is needed first.
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

void ChannelLists::sizeLists(const std::vector<Counted<Process>>& processes, std::vector<uint32_t>& senders,
                             std::vector<uint32_t>& receivers)
{
    // send(l, c) and receive(l, c) of one location, their maxima over the locations of one
    // process, and the positions whose maxima that process has raised from 0.
    std::vector<uint32_t> sendHere(used.size(), 0), receiveHere(used.size(), 0);
    std::vector<uint32_t> sendMax(used.size(), 0), receiveMax(used.size(), 0);
    std::vector<uint32_t> raised;
    // A repeated value on one location's edges appears here more than once. Its second visit finds
    // here already reset to 0 and leaves the maximum unchanged.
    std::vector<std::pair<uint32_t, bool>> values;  // position and whether it sends, one location's
    for (const Counted<Process>& process : processes) {
        for (size_t local = 0; local < process->getLocations().size(); ++local) {
            values.clear();
            for (const Counted<Edge>& edge : process->outgoingEdges(static_cast<int>(local))) {
                for (int value : edge->getSyncValues()) {
                    const uint32_t position = positionOf(value);
                    if (position == unused) continue;
                    values.emplace_back(position, value > 0);
                    ++(value > 0 ? sendHere : receiveHere)[position];
                }
            }
            // Each counted position is folded into the process maximum and its count reset, so the
            // next location starts from 0.
            for (const auto& [position, sends] : values) {
                // Pushed only on the first value of a position within this process. After it, most
                // is at least 1, so raised holds no repeats.
                if (sendMax[position] == 0 && receiveMax[position] == 0) raised.push_back(position);
                uint32_t& here = (sends ? sendHere : receiveHere)[position];
                uint32_t& most = (sends ? sendMax : receiveMax)[position];
                most = std::max(most, here);
                here = 0;
            }
        }
        // Each process adds its per-location maximum to the list capacities. For example, two
        // processes each with one location of two senders on c give c four sender slots. Only the
        // raised positions are reset, which avoids clearing every maximum per process.
        for (uint32_t position : raised) {
            senders[position] += sendMax[position];
            receivers[position] += receiveMax[position];
            mostReceivers = std::max(mostReceivers, receiveMax[position]);
            sendMax[position] = 0;
            receiveMax[position] = 0;
        }
        raised.clear();
    }
}
