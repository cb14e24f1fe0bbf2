// Partition refinement of dense indices.
#include "runtime/index_partition.h"

void IndexPartition::reset(int n)
{
    // n = 3 gives classes [0, 1, 1] with sizes [1, 2]. n = 0 gives no class, and n = 1 gives one
    // class of size 1.
    classes.assign(static_cast<size_t>(n), 1);
    classSizes.clear();
    if (n > 0) {
        classes[0] = 0;
        classSizes.push_back(1);
    }
    if (n > 1) classSizes.push_back(static_cast<uint32_t>(n - 1));
    partOf.assign(classSizes.size(), noPart);
    lastSplits.clear();
}

void IndexPartition::beginRefinement(int limit)
{
    const size_t room = static_cast<size_t>(limit);
    classSizes.reserve(room);
    partOf.reserve(room);
    partSource.reserve(room);
    partSizes.reserve(room);
    partClass.reserve(room);
    lastSplits.reserve(room);
    partSource.clear();
    partSizes.clear();
    partClass.clear();
    lastSplits.clear();
}

void IndexPartition::moveToPart(int index)
{
    ClassNumber& number = classes[static_cast<size_t>(index)];
    // The index was already moved in this group, so a repeated index is counted once.
    if (number >= partBase) return;  // met before in this group
    ClassNumber& part = partOf[number];
    if (part == noPart) {
        // A class gets a part the first time one of its indices is met, so parts are numbered in
        // the order they are first met.
        part = static_cast<ClassNumber>(partSource.size());
        partSource.push_back(number);
        partSizes.push_back(0);
    }
    ++partSizes[part];
    number = static_cast<ClassNumber>(partBase + part);
}

bool IndexPartition::numberParts(int limit)
{
    size_t cuts = 0;
    for (size_t part = 0; part < partSource.size(); ++part) {
        if (partSizes[part] < classSizes[partSource[part]]) ++cuts;
    }
    // A part smaller than its class cuts it and costs one new class, while a part equal to its
    // class costs none. When the cuts would pass limit, every part maps back to its source, so
    // numberIndex restores the old numbers.
    const bool fits = classSizes.size() + cuts <= static_cast<size_t>(limit);
    for (size_t part = 0; part < partSource.size(); ++part) {
        const ClassNumber source = partSource[part];
        partOf[source] = noPart;
        if (!fits || partSizes[part] == classSizes[source]) {
            partClass.push_back(source);
            continue;
        }
        // With sizes [1, 4] and the group {2, 3} in class 1, class 2 of size 2 is appended, class
        // 1 drops to size 2, and the split {1, 2} is recorded.
        const ClassNumber cut = static_cast<ClassNumber>(classSizes.size());
        classSizes[source] -= partSizes[part];
        classSizes.push_back(partSizes[part]);
        partOf.push_back(noPart);
        partClass.push_back(cut);
        lastSplits.push_back({source, cut});
    }
    return fits;
}

void IndexPartition::numberIndex(int index)
{
    ClassNumber& number = classes[static_cast<size_t>(index)];
    // Indices already renumbered in this pass are below partBase and are left as they are.
    if (number >= partBase) number = partClass[number - partBase];
}

void IndexPartition::endRefinement()
{
    partSource.clear();
    partSizes.clear();
    partClass.clear();
}
