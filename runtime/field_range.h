// The admissible range of one field of an array of records.
#ifndef QUORVA_RUNTIME_FIELD_RANGE_H
#define QUORVA_RUNTIME_FIELD_RANGE_H

#include <cstdint>

/// The values [min, max] one variable of every element of an array may hold.
struct FieldRange
{
    int32_t min;
    int32_t max;
};

#endif
