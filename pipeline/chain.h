// Wiring a chain of optional stages: each present stage takes the output of the one before it.
#ifndef QUORVA_PIPELINE_CHAIN_H
#define QUORVA_PIPELINE_CHAIN_H

#include <initializer_list>

#include "pipeline/filter.h"

namespace pipeline {
/// Connects head to the first present stage, each present stage to the next present one, and
/// answers the last one connected (head when every stage is absent). Absent stages are null:
/// a stage that is not wanted for a search is passed as null.
template <typename T>
Generator<T>* connectChain(Generator<T>* head, std::initializer_list<Filter<T, T>*> stages)
{
    Generator<T>* last = head;
    for (Filter<T, T>* stage : stages) {
        if (stage == nullptr) continue;
        last->connect(stage);
        last = stage;
    }
    return last;
}
}

#endif
