#ifndef QUORVA_LANG_READERS_SOURCE_RANGE_H
#define QUORVA_LANG_READERS_SOURCE_RANGE_H

namespace VELK {

/// A range [start, end) of global character positions; (0, -1) stands for no position.
struct SourceRange
{
    int start;
    int end;
};

}  // namespace VELK

#endif
