// A table of entries per location, filled location by location and then packed into one array.
#ifndef QUORVA_PIPELINE_PER_LOCATION_TABLE_H
#define QUORVA_PIPELINE_PER_LOCATION_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/location.h"
#include "runtime/symbolic_state.h"

namespace pipeline {
/// Entries of every location by global location index. Filled with add while the model is
/// visited (locations in any order), then pack lays them out in one contiguous array with an
/// offset per location, so that reading a location's entries is two loads and a linear scan.
template <typename Entry>
class PerLocationTable
{
public:
    /// Forgets everything and makes room for locationCount empty locations to be filled.
    void reset(size_t locationCount)
    {
        pending.assign(locationCount, {});
        entries.clear();
        offsets.clear();
    }

    /// Appends entry to the location's entries; location is below the reset count.
    void add(size_t location, const Entry& entry) { pending[location].push_back(entry); }

    /// Lays out the entries added so far; the table is read-only afterwards.
    void pack()
    {
        offsets.assign(1, 0);
        offsets.reserve(pending.size() + 1);
        size_t total = 0;
        for (const std::vector<Entry>& row : pending) total += row.size();
        entries.clear();
        entries.reserve(total);
        for (const std::vector<Entry>& row : pending) {
            entries.insert(entries.end(), row.begin(), row.end());
            offsets.push_back(static_cast<uint32_t>(entries.size()));
        }
        pending.clear();
        pending.shrink_to_fit();
    }

    /// Number of locations of the packed table.
    size_t locationCount() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    /// The first entry of a location of the packed table.
    const Entry* begin(size_t location) const { return entries.data() + offsets[location]; }
    /// Past the last entry of a location of the packed table.
    const Entry* end(size_t location) const { return entries.data() + offsets[location + 1]; }

private:
    std::vector<std::vector<Entry>> pending;
    std::vector<Entry> entries;
    std::vector<uint32_t> offsets;
};

/// Calls visit(entry) for every entry of the current location of every process of state, in
/// process order; table is packed and covers the state's locations.
template <typename Entry, typename Visit>
void forEachCurrentEntry(const PerLocationTable<Entry>& table, const SymbolicState& state, Visit&& visit)
{
    for (int process = 0; process < state.processCount; ++process) {
        const size_t location = static_cast<size_t>(state.locations[process]->getIndex());
        for (const Entry* entry = table.begin(location); entry != table.end(location); ++entry) visit(*entry);
    }
}
}

#endif
