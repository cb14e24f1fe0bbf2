// Sets of channels by direction: the urgent channels on which a location's edges synchronise.
#include "runtime/channel_set.h"

#include <algorithm>
#include <string>

#include "base/bit_string.h"
#include "runtime/exceptions.h"

namespace {
bool sharesBit(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Only the words both vectors have are compared; the extra words of a longer vector are
    // ignored.
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k)
        if ((a[k] & b[k]) != 0) return true;
    return false;
}

bool anyBit(const std::vector<uint32_t>& words)
{
    return std::any_of(words.begin(), words.end(), [](uint32_t w) { return w != 0; });
}

// The channel number |c| as an unsigned value (c = INT32_MIN included).
uint32_t channelOf(int c) { return c < 0 ? 0u - static_cast<uint32_t>(c) : static_cast<uint32_t>(c); }
}  // namespace

void ChannelSet::reset(size_t channelCount)
{
    channels = channelCount;
    receive.assign(base::bitWords(channelCount), 0);
    send.assign(base::bitWords(channelCount), 0);
}

void ChannelSet::set(int c)
{
    uint32_t channel = channelOf(c);
    // Value 0 and channels beyond the size throw, while contains answers false for them.
    if (channel == 0 || channel > channels)
        throw Bug("Channel set has no channel for synchronisation value " + std::to_string(c));
    // Bit k stands for channel k + 1: value -5 sets bit 4 of the receive half.
    uint32_t bit = channel - 1;
    std::vector<uint32_t>& half = c < 0 ? receive : send;
    base::setBit(half.data(), bit);
}

bool ChannelSet::any() const { return anyBit(receive) || anyBit(send); }

bool ChannelSet::canSynchronise(const ChannelSet& other) const
{
    // The check crosses the halves: this set's receivers against the other's senders, and this
    // set's senders against the other's receivers.
    return sharesBit(receive, other.send) || sharesBit(send, other.receive);
}

bool ChannelSet::contains(int c) const
{
    uint32_t channel = channelOf(c);
    if (channel == 0 || channel > channels) return false;
    uint32_t bit = channel - 1;
    const std::vector<uint32_t>& half = c < 0 ? receive : send;
    return base::testBit(half.data(), bit);
}
