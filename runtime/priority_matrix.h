// The channel priority matrix: the order over the channel indices (0 = no channel or the default
// level), closed transitively and checked for consistency and totality.
#ifndef QUORVA_RUNTIME_PRIORITY_MATRIX_H
#define QUORVA_RUNTIME_PRIORITY_MATRIX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/index_partition.h"

/// Bit (a, b) is set when index a ranks above index b. Indices that every group of relate
/// holds both or neither of have the same relations, so the bits are kept over their classes
/// (an IndexPartition): bit (a, b) is bit (class of a, class of b) of a square bit matrix over
/// the classes, with a row of 64-bit words per class. Time and memory follow the indices and
/// the classes that the groups set apart, not the square of the indices.
class PriorityMatrix
{
public:
    /// The most classes the groups may set apart: the closure and the checks over that many
    /// take under a second and 2 MB.
    static constexpr int maxClasses = 4096;
    static_assert(maxClasses <= IndexPartition::maxClasses, "the partition numbers every class");

    /// n indices, no bit set.
    void resize(int n);
    /// The number of indices n.
    int size() const { return classes.size(); }
    /// The number of classes the groups set apart so far.
    int classCount() const { return classes.classCount(); }
    /// Bit (a, b); a and b below size().
    bool test(int a, int b) const { return classAbove(classOf(a), classOf(b)); }
    /// The class of index; index below size(). Its bits are those of every index of the class.
    int classOf(int index) const { return classes.classOf(index); }
    /// True when the indices of class a rank above those of class b; both below classCount().
    bool classAbove(int a, int b) const
    {
        return testClasses(static_cast<size_t>(a), static_cast<size_t>(b));
    }
    /// Sets bit (a, b) for every a of higher and every b of lower; nothing when either is
    /// empty. RuntimeError, with every bit as it was, when the groups would set apart more
    /// than maxClasses classes.
    void relate(const std::vector<int>& higher, const std::vector<int>& lower);
    /// For every i >= 1 with named[i] set and every j >= 1 with named[j] clear (or beyond
    /// named), sets bit (i, j) to bit (i, 0) and bit (j, i) to bit (0, i). RuntimeError as relate.
    void takeDefaultRelations(const std::vector<bool>& named);
    /// Transitive closure (Warshall's algorithm over the classes, a row at a time, the
    /// intermediate classes bottom up).
    void close();
    /// On a closed matrix: the first pair, in row order over the indices, with both (a, b) and
    /// (b, a) set (a = b included); false when there is none.
    bool findInconsistency(int& a, int& b) const;
    /// On a closed matrix without such a pair: true when the order splits the indices into
    /// levels in which every two indices of different levels are related, that is when being
    /// unrelated is transitive (a strict weak order).
    bool isTotal() const;

private:
    bool testClasses(size_t row, size_t column) const
    {
        return (rows[row * stride + column / 64] >> (column % 64)) & 1u;
    }
    void setClasses(size_t row, size_t column, bool value);
    const uint64_t* row(size_t c) const { return rows.data() + c * stride; }
    uint64_t* row(size_t c) { return rows.data() + c * stride; }
    /// Refines the classes by the members that forEach visits and copies the relations of every
    /// cut class to its new part; RuntimeError when too many classes would result.
    template <typename ForEach>
    void refine(ForEach forEach);
    /// Room for n classes.
    void reserveClasses(size_t n);
    /// The first class from column from on that class c ranks above; classCount() when none.
    size_t nextClassBelow(size_t c, size_t from) const;
    /// Every class once, each after the classes below it unless they lie on a cycle with it.
    std::vector<size_t> bottomUpOrder() const;

    IndexPartition classes;
    size_t capacity = 0;         // classes the rows have room for
    size_t stride = 0;           // words per row
    std::vector<uint64_t> rows;  // capacity rows; bits outside the classes in use are clear
};

#endif
