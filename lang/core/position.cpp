/*
 * Maps global positions to the record of the line that holds them, and prints diagnostics with
 * line and column numbers. Records are appended in non-decreasing order of position, which lets
 * find use a binary search. operator<< for error_t uses the two records already stored in the
 * error, one for each end of its range.
 */
#include "lang/core/position.h"

#include <iostream>
#include <stdexcept>

namespace VELK {
void PositionTable::add(uint32_t position, int32_t offset, int32_t line, const std::string& path)
{
    // Equal positions are accepted, so several records may share one position; only a position
    // below the last one is refused.
    if (!records.empty() && position < records.back().position) {
        throw std::logic_error("Positions must be monotonically increasing");
    }
    records.push_back(position_t{position, offset, line, path});
}

const position_t& PositionTable::find(uint32_t position) const { return find(position, 0, records.size()); }

const position_t& PositionTable::find(uint32_t position, size_t first, size_t last) const
{
    if (records.empty()) {
        throw std::logic_error("No positions have been added");
    }
    if (first >= last || last > records.size()) {
        throw std::logic_error("Invalid position interval");
    }
    // lo always indexes a record whose position is at most the target, or the first record of the
    // interval; hi is exclusive. With records at 0, 10 and 25, position 12 ends at lo = 1, and
    // position 30 ends at lo = 2.
    size_t lo = first;
    size_t hi = last;
    while (lo + 1 < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (position >= records[mid].position) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return records[lo];
}

void PositionTable::dump() const
{
    for (const position_t& record : records) {
        std::cout << record.position << ' ' << record.offset << ' ' << record.line << ' ' << record.path
                  << '\n';
    }
    std::cout.flush();
}

std::ostream& operator<<(std::ostream& out, const error_t& error)
{
    // Columns are differences on the unsigned position scale, counted from 0.
    const auto column = [](int32_t at, const position_t& line) {
        // The position is reinterpreted as unsigned before widening, so both operands lie on the
        // same unsigned scale. A line starting at 100 and a start of 107 give column 7.
        return static_cast<int64_t>(static_cast<uint32_t>(at)) - static_cast<int64_t>(line.position);
    };
    out << error.message;
    if (!error.startLine.path.empty()) {
        out << " in " << error.startLine.path;
    }
    out << " at line " << error.startLine.line << " column " << column(error.start, error.startLine)
        << " to line " << error.endLine.line << " column " << column(error.end, error.endLine);
    return out;
}
}  // namespace VELK
