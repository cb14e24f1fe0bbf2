// The process-wide table of the loaded model's channels.
#include "runtime/channel_table.h"

#include <cstdint>
#include <vector>

#include "runtime/exceptions.h"

namespace {
struct Table
{
    std::vector<Channel> channels;
    int urgent = 0;
};

Table& table()
{
    static Table instance;
    return instance;
}
}  // namespace

int ChannelTable::add(bool urgent, bool broadcast, const std::string& name)
{
    Table& t = table();
    int id = static_cast<int>(t.channels.size()) + 1;
    t.channels.push_back({id, urgent, broadcast, name});
    t.urgent += urgent ? 1 : 0;
    return id;
}

void ChannelTable::clear()
{
    Table& t = table();
    t.channels.clear();
    t.urgent = 0;
}

int ChannelTable::size() { return static_cast<int>(table().channels.size()); }

int ChannelTable::urgentCount() { return table().urgent; }

const Channel& ChannelTable::ofSync(int c)
{
    const auto& channels = table().channels;
    int64_t k = c < 0 ? -int64_t{c} : int64_t{c};
    if (k == 0 || k > static_cast<int64_t>(channels.size()))
        throw Bug("No channel for synchronisation value " + std::to_string(c));
    return channels[k - 1];
}
