// A partition of dense indices into classes, refined by groups of indices: two indices share a
// class while every group so far holds both of them or neither.
#ifndef QUORVA_RUNTIME_INDEX_PARTITION_H
#define QUORVA_RUNTIME_INDEX_PARTITION_H

#include <cstddef>
#include <cstdint>
#include <vector>

/// Partition refinement in time linear in each group: a class that a group cuts keeps its
/// number for the indices outside the group and gives the indices inside a new number at the
/// end of the numbering; a class wholly inside the group keeps its number. Class numbers stay
/// dense and every class has a member.
class IndexPartition
{
public:
    /// The most classes a partition can number.
    static constexpr int maxClasses = 0x8000;

    /// A refinement's cut of one class: the indices of class from that lay in the group now
    /// form class to.
    struct Split
    {
        int from;
        int to;
    };

    /// Index 0 alone in class 0 and the indices 1 .. n - 1, when there are any, in class 1.
    void reset(int n);
    /// The number of indices.
    int size() const { return static_cast<int>(classes.size()); }
    /// The number of classes.
    int classCount() const { return static_cast<int>(classSizes.size()); }
    /// The class of index; index below size().
    int classOf(int index) const { return classes[static_cast<size_t>(index)]; }

    /// Refines by the indices that forEach(visit) passes to visit (each below size(), repeats
    /// allowed); forEach is called twice. False, with the partition unchanged, when that would
    /// make more than limit classes (limit from classCount() to maxClasses).
    template <typename ForEach>
    bool refine(ForEach forEach, int limit)
    {
        beginRefinement(limit);
        forEach([this](int index) { moveToPart(index); });
        const bool fits = numberParts(limit);
        forEach([this](int index) { numberIndex(index); });
        endRefinement();
        return fits;
    }
    /// The cuts of the last refinement, in increasing order of to.
    const std::vector<Split>& splits() const { return lastSplits; }

private:
    using ClassNumber = uint16_t;
    /// During a refinement an index that lies in the group holds the number of its part, partBase
    /// and up, above every class number.
    static constexpr uint32_t partBase = maxClasses;
    static constexpr ClassNumber noPart = 0xFFFF;

    /// Reserves room for limit classes first: once indices move, nothing allocates.
    void beginRefinement(int limit);
    void moveToPart(int index);
    bool numberParts(int limit);
    void numberIndex(int index);
    void endRefinement();

    std::vector<ClassNumber> classes;     // per index
    std::vector<uint32_t> classSizes;     // per class
    std::vector<ClassNumber> partOf;      // per class: its part in the refinement, or noPart
    std::vector<ClassNumber> partSource;  // per part: the class it came from
    std::vector<uint32_t> partSizes;      // per part
    std::vector<ClassNumber> partClass;   // per part: its class number once numbered
    std::vector<Split> lastSplits;
};

#endif
