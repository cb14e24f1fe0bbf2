// The process-wide table of the loaded model's channels.
#ifndef QUORVA_RUNTIME_CHANNEL_TABLE_H
#define QUORVA_RUNTIME_CHANNEL_TABLE_H

#include <cstdint>
#include <string>

/// One declared channel.
struct Channel
{
    int id;            ///< position in the table plus 1
    bool urgent;       ///< declared urgent
    bool broadcast;    ///< declared broadcast
    std::string name;  ///< the declared name
};

/// The channels of the loaded model, numbered 1, 2, ... in declaration order, and the count of
/// urgent ones. A synchronisation value c (+n sends on channel n, -n receives) names channel |c|.
/// The channels of an array share one entry, so that a channel costs nothing of its own here.
class ChannelTable
{
public:
    /// Appends a channel and returns its id (the number of channels before the call plus 1).
    static int add(bool urgent, bool broadcast, const std::string& name);
    /// Appends count (at least 1) channels named name[first], name[first + 1], ... with the same
    /// flags and returns the id of the first; the others follow it.
    static int addArray(bool urgent, bool broadcast, const std::string& name, int32_t first, int count);
    /// Removes every channel; the next one added gets id 1.
    static void clear();
    /// The number of channels.
    static int size();
    /// The number of urgent channels.
    static int urgentCount();
    /// The channel of a synchronisation value c (c != 0, |c| at most size()), its name formed
    /// when asked; Bug otherwise.
    static Channel ofSync(int c);
    /// The flags of the channel of c, as those of ofSync(c) without forming its name.
    static bool isUrgent(int c);
    static bool isBroadcast(int c);
};

#endif
