// The process-wide table of the loaded model's channels.
#include "runtime/channel_table.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/exceptions.h"

namespace {
/// Channels of consecutive ids with the same flags: one channel, or the elements of an array.
struct Run
{
    int firstId;
    int count;
    bool urgent;
    bool broadcast;
    bool indexed;   ///< named name[first], ...; otherwise the single channel is named name
    int32_t first;  ///< index of the first element
    std::string name;
};

struct Table
{
    std::vector<Run> runs;
    int size = 0;
    int urgent = 0;
};

Table& table()
{
    static Table instance;
    return instance;
}

int append(Run run)
{
    Table& t = table();
    run.firstId = t.size + 1;
    t.size += run.count;
    t.urgent += run.urgent ? run.count : 0;
    t.runs.push_back(std::move(run));
    return t.runs.back().firstId;
}

/// The run holding the channel of synchronisation value c; Bug when there is none.
const Run& runOf(int c)
{
    const Table& t = table();
    const int64_t k = c < 0 ? -int64_t{c} : int64_t{c};
    if (k == 0 || k > t.size) throw Bug("No channel for synchronisation value " + std::to_string(c));
    // The last run whose first id is at most k.
    const auto after = std::upper_bound(t.runs.begin(), t.runs.end(), k,
                                        [](int64_t id, const Run& run) { return id < run.firstId; });
    return *(after - 1);
}
}  // namespace

int ChannelTable::add(bool urgent, bool broadcast, const std::string& name)
{
    return append({0, 1, urgent, broadcast, false, 0, name});
}

int ChannelTable::addArray(bool urgent, bool broadcast, const std::string& name, int32_t first, int count)
{
    if (count < 1) throw Bug("A channel array without elements");
    return append({0, count, urgent, broadcast, true, first, name});
}

void ChannelTable::clear()
{
    Table& t = table();
    t.runs.clear();
    t.size = 0;
    t.urgent = 0;
}

int ChannelTable::size() { return table().size; }

int ChannelTable::urgentCount() { return table().urgent; }

Channel ChannelTable::ofSync(int c)
{
    const Run& run = runOf(c);
    const int id = c < 0 ? -c : c;
    if (!run.indexed) return Channel{id, run.urgent, run.broadcast, run.name};
    const int64_t element = int64_t{run.first} + (id - run.firstId);
    return Channel{id, run.urgent, run.broadcast, run.name + "[" + std::to_string(element) + "]"};
}

bool ChannelTable::isUrgent(int c) { return runOf(c).urgent; }

bool ChannelTable::isBroadcast(int c) { return runOf(c).broadcast; }
