// Lists of variable indices kept as runs of consecutive indices.
#include "runtime/index_runs.h"

#include <algorithm>

void IndexRuns::append(int first, size_t count)
{
    if (count == 0) return;
    if (!runs.empty() && runs.back().first + static_cast<long long>(runs.back().count) == first) {
        runs.back().count += count;
    } else {
        runs.push_back({first, count, total});
    }
    total += count;
}

int IndexRuns::operator[](size_t k) const
{
    // The last run that starts at or before position k.
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), k, [](size_t position, const Run& run) { return position < run.before; });
    const Run& run = *(after - 1);
    return run.first + static_cast<int>(k - run.before);
}

IndexRuns::const_iterator& IndexRuns::const_iterator::operator++()
{
    if (++offset == list->runs[run].count) {
        ++run;
        offset = 0;
    }
    return *this;
}

bool operator==(const IndexRuns& list, const std::vector<int>& indices)
{
    return list.size() == indices.size() && std::equal(list.begin(), list.end(), indices.begin());
}
