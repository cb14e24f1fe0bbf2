#ifndef QUORVA_LANG_CORE_HANDLES_H
#define QUORVA_LANG_CORE_HANDLES_H

// Forward declarations of the shared value handles of the model language and the source range
// that expressions and types carry. Each handle is one pointer to a reference-counted record:
// copying shares the record, and the handle that drops the last share releases it.

namespace VELK {
class expression_t;  // expression.h
class type_t;        // type.h
class symbol_t;      // symbols.h
class frame_t;       // symbols.h

/// A source range (start, end) on the global position scale of the model's texts.
struct source_range_t
{
    int start;
    int end;

    /// The range (0, -1), used where a node has no source text of its own.
    source_range_t() : start(0), end(-1) {}
    /// The range (start, end).
    source_range_t(int start, int end) : start(start), end(end) {}

    /// True when both ends are equal.
    bool operator==(const source_range_t& other) const { return start == other.start && end == other.end; }
    /// True when either end differs.
    bool operator!=(const source_range_t& other) const { return !(*this == other); }
};
}

#endif
