// The process-wide table of the loaded model's channels.
#ifndef QUORVA_RUNTIME_CHANNEL_TABLE_H
#define QUORVA_RUNTIME_CHANNEL_TABLE_H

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
class ChannelTable
{
public:
    /// Appends a channel and returns its id (the number of channels before the call plus 1).
    static int add(bool urgent, bool broadcast, const std::string& name);
    /// Removes every channel; the next one added gets id 1.
    static void clear();
    /// The number of channels.
    static int size();
    /// The number of urgent channels.
    static int urgentCount();
    /// The channel of a synchronisation value c (c != 0, |c| at most size()); Bug otherwise.
    static const Channel& ofSync(int c);
};

#endif
