// Sets of channels by direction: the urgent channels on which a location's edges synchronise.
#ifndef QUORVA_RUNTIME_CHANNEL_SET_H
#define QUORVA_RUNTIME_CHANNEL_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>

/// Two bit vectors of equal length, one bit per channel (bit k for channel k + 1): the
/// channels received on and the channels sent on.
class ChannelSet
{
public:
    /// Sizes both halves to channelCount bits, all clear.
    void reset(size_t channelCount);
    /// Sets the bit of synchronisation value c: channel -c in the receive half when c < 0,
    /// channel c in the send half when c > 0. |c| must not exceed the size (else Bug).
    void set(int c);
    /// True when some bit of either half is set.
    bool any() const;
    /// True when this set receives on a channel other sends on, or sends on one it receives on.
    bool canSynchronise(const ChannelSet& other) const;
    /// True when the bit of synchronisation value c is set (false outside the size).
    bool contains(int c) const;

private:
    std::vector<uint32_t> receive;
    std::vector<uint32_t> send;
    size_t channels = 0;
};

#endif
