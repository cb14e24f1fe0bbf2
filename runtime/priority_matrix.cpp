// The channel priority matrix over classes of indices: relating groups, the default level,
// closure, consistency and levels.
#include "runtime/priority_matrix.h"

#include <algorithm>
#include <string>
#include <utility>

#include "runtime/exceptions.h"

namespace {
constexpr size_t wordBits = 64;

constexpr size_t wordsFor(size_t bits) { return (bits + wordBits - 1) / wordBits; }

/// Calls visit with every member of group.
auto membersOf(const std::vector<int>& group)
{
    return [&group](auto visit) {
        for (int index : group) visit(index);
    };
}
}  // namespace

void PriorityMatrix::resize(int n)
{
    classes.reset(n);
    capacity = 0;
    stride = 0;
    rows.clear();
    reserveClasses(static_cast<size_t>(classCount()));
}

void PriorityMatrix::setClasses(size_t row, size_t column, bool value)
{
    uint64_t& word = rows[row * stride + column / wordBits];
    const uint64_t bit = uint64_t{1} << (column % wordBits);
    word = value ? word | bit : word & ~bit;
}

void PriorityMatrix::reserveClasses(size_t n)
{
    if (n <= capacity) return;
    const size_t grown = std::min(std::max({n, 2 * capacity, wordBits}), static_cast<size_t>(maxClasses));
    const size_t grownStride = wordsFor(grown);
    std::vector<uint64_t> grownRows(grown * grownStride, 0);
    for (size_t c = 0; c < static_cast<size_t>(classCount()); ++c)
        std::copy_n(row(c), stride, grownRows.data() + c * grownStride);
    rows.swap(grownRows);
    capacity = grown;
    stride = grownStride;
}

template <typename ForEach>
void PriorityMatrix::refine(ForEach forEach)
{
    // Room for every class to be cut first, so that nothing allocates once classes change.
    reserveClasses(std::min(2 * static_cast<size_t>(classCount()), static_cast<size_t>(maxClasses)));
    if (!classes.refine(forEach, maxClasses)) {
        throw RuntimeError(
            "Too many channel priority classes: the channel priority declarations may tell apart "
            "at most " +
            std::to_string(maxClasses) +
            " classes of channels, default and the channels they do not name counting as one "
            "class each");
    }
    // The indices of a class are related alike, to each other too, so a cut part starts with
    // the row and the column of the class it came from.
    const size_t count = static_cast<size_t>(classCount());
    for (const IndexPartition::Split& split : classes.splits()) {
        const auto from = static_cast<size_t>(split.from);
        const auto to = static_cast<size_t>(split.to);
        for (size_t r = 0; r < count; ++r) {
            uint64_t* words = row(r);
            const uint64_t bit = (words[from / wordBits] >> (from % wordBits)) & 1u;
            uint64_t& word = words[to / wordBits];
            word = (word & ~(uint64_t{1} << (to % wordBits))) | (bit << (to % wordBits));
        }
        std::copy_n(row(from), stride, row(to));
    }
}

void PriorityMatrix::relate(const std::vector<int>& higher, const std::vector<int>& lower)
{
    if (higher.empty() || lower.empty()) return;
    refine(membersOf(higher));
    refine(membersOf(lower));
    std::vector<uint64_t> below(stride, 0);
    for (int b : lower) {
        const auto c = static_cast<size_t>(classes.classOf(b));
        below[c / wordBits] |= uint64_t{1} << (c % wordBits);
    }
    std::vector<bool> done(static_cast<size_t>(classCount()), false);
    for (int a : higher) {
        const auto c = static_cast<size_t>(classes.classOf(a));
        if (done[c]) continue;
        done[c] = true;
        uint64_t* target = row(c);
        for (size_t w = 0; w < stride; ++w) target[w] |= below[w];
    }
}

void PriorityMatrix::takeDefaultRelations(const std::vector<bool>& named)
{
    const int n = size();
    const auto isNamed = [&named](int i) { return static_cast<size_t>(i) < named.size() && named[i]; };
    refine([&](auto visit) {
        for (int i = 1; i < n; ++i)
            if (isNamed(i)) visit(i);
    });
    // Class 0 holds index 0 alone; every other class is now wholly named or wholly unnamed.
    const auto count = static_cast<size_t>(classCount());
    std::vector<bool> namedClass(count, false);
    for (int i = 1; i < n; ++i) namedClass[static_cast<size_t>(classes.classOf(i))] = isNamed(i);
    for (size_t ci = 1; ci < count; ++ci) {
        if (!namedClass[ci]) continue;
        const bool aboveDefault = testClasses(ci, 0);
        const bool belowDefault = testClasses(0, ci);
        for (size_t cj = 1; cj < count; ++cj) {
            if (namedClass[cj]) continue;
            setClasses(ci, cj, aboveDefault);
            setClasses(cj, ci, belowDefault);
        }
    }
}

size_t PriorityMatrix::nextClassBelow(size_t c, size_t from) const
{
    const auto count = static_cast<size_t>(classCount());
    if (from >= count) return count;
    const uint64_t* words = row(c);
    size_t w = from / wordBits;
    uint64_t bits = words[w] & (~uint64_t{0} << (from % wordBits));
    while (bits == 0) {
        if (++w == stride) return count;
        bits = words[w];
    }
    return w * wordBits + static_cast<size_t>(__builtin_ctzll(bits));
}

std::vector<size_t> PriorityMatrix::bottomUpOrder() const
{
    // Depth-first post-order along the bits: a class comes after every class below it that
    // does not lie on a cycle with it.
    const auto count = static_cast<size_t>(classCount());
    std::vector<size_t> order;
    order.reserve(count);
    std::vector<bool> visited(count, false);
    std::vector<std::pair<size_t, size_t>> path;  // a class and the next column to look at
    for (size_t root = 0; root < count; ++root) {
        if (visited[root]) continue;
        visited[root] = true;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            const size_t c = path.back().first;
            const size_t below = nextClassBelow(c, path.back().second);
            if (below == count) {
                order.push_back(c);
                path.pop_back();
                continue;
            }
            path.back().second = below + 1;
            if (!visited[below]) {
                visited[below] = true;
                path.emplace_back(below, 0);
            }
        }
    }
    return order;
}

void PriorityMatrix::close()
{
    // Warshall's algorithm is right for any order of the intermediate classes. Bottom up, a row
    // meets an intermediate class only through its own bit when the order has no cycle, so the
    // rows are ORed once per declared pair of classes instead of up to once per pair and class.
    const auto count = static_cast<size_t>(classCount());
    const size_t words = wordsFor(count);
    for (const size_t k : bottomUpOrder()) {
        const uint64_t* through = row(k);
        for (size_t i = 0; i < count; ++i) {
            if (i == k || !testClasses(i, k)) continue;
            uint64_t* target = row(i);
            for (size_t w = 0; w < words; ++w) target[w] |= through[w];
        }
    }
}

bool PriorityMatrix::findInconsistency(int& a, int& b) const
{
    // In a closed matrix an index is on a pair ordered both ways exactly when it ranks above
    // itself, and so do all of its class.
    const int n = size();
    for (int x = 0; x < n; ++x) {
        const auto cx = static_cast<size_t>(classes.classOf(x));
        if (!testClasses(cx, cx)) continue;
        for (int y = 0; y < n; ++y) {
            const auto cy = static_cast<size_t>(classes.classOf(y));
            if (testClasses(cx, cy) && testClasses(cy, cx)) {
                a = x;
                b = y;
                return true;
            }
        }
    }
    return false;
}

bool PriorityMatrix::isTotal() const
{
    // In a strict weak order unrelated classes have the same classes below them and a class
    // above another has strictly more; so it is one exactly when a class ranks above every class
    // with fewer classes below it and above none with as many. The levels of the indices are
    // those of their classes.
    const auto count = static_cast<size_t>(classCount());
    std::vector<size_t> belowCount(count, 0);
    for (size_t c = 0; c < count; ++c)
        for (size_t w = 0; w < stride; ++w)
            belowCount[c] += static_cast<size_t>(__builtin_popcountll(row(c)[w]));
    for (size_t c = 0; c < count; ++c)
        for (size_t d = 0; d < count; ++d)
            if (testClasses(c, d) != (belowCount[c] > belowCount[d])) return false;
    return true;
}
