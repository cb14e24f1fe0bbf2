// Lists of variable indices kept as runs of consecutive indices.
#ifndef QUORVA_RUNTIME_INDEX_RUNS_H
#define QUORVA_RUNTIME_INDEX_RUNS_H

#include <cstddef>
#include <iterator>
#include <vector>

/// A list of variable indices stored as runs of consecutive ones: the elements of an array take
/// one run however many they are, so a list costs nothing per element.
class IndexRuns
{
public:
    /// Appends first, first + 1, ..., first + count - 1; an index right after the last one
    /// extends its run.
    void append(int first, size_t count = 1);
    /// The number of indices.
    size_t size() const { return total; }
    bool empty() const { return total == 0; }
    /// The k-th index (k < size()), found by a binary search over the runs.
    int operator[](size_t k) const;

    /// Reads the indices in order.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        const_iterator(const IndexRuns* list, size_t run, size_t offset) : list(list), run(run), offset(offset) {}
        int operator*() const { return list->runs[run].first + static_cast<int>(offset); }
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return run == other.run && offset == other.offset; }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        const IndexRuns* list;
        size_t run;
        size_t offset;
    };
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, runs.size(), 0); }

private:
    struct Run
    {
        int first;
        size_t count;
        size_t before;  ///< indices in the runs before this one
    };

    std::vector<Run> runs;
    size_t total = 0;
};

/// Whether the list holds exactly these indices in this order.
bool operator==(const IndexRuns& list, const std::vector<int>& indices);

#endif
