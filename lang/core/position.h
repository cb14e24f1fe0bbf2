#ifndef QUORVA_LANG_CORE_POSITION_H
#define QUORVA_LANG_CORE_POSITION_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace VELK {
/// One point of the model text where a text or a line begins, on the global position scale.
struct position_t
{
    uint32_t position{0};  ///< global position at which the line (or text) begins
    int32_t offset{0};     ///< offset of that point within its own text
    int32_t line{0};       ///< line number within the text, counting from 1
    std::string path;      ///< name of the text as the reader gives it; may be empty
};

/// Translation of global positions into the record of the line that holds them.
/// Records are kept in order of non-decreasing position and are only ever appended.
class PositionTable
{
public:
    /// Appends a record; throws std::logic_error when position is below that of the last record.
    void add(uint32_t position, int32_t offset, int32_t line, const std::string& path);

    /// The last record whose position is at most the given one, or the first record when the
    /// position lies before all of them. Throws std::logic_error on an empty table. The
    /// reference stays valid until the next record is added.
    const position_t& find(uint32_t position) const;

    /// The same search restricted to the records [first, last); throws std::logic_error when
    /// the interval is empty or reaches beyond the table.
    const position_t& find(uint32_t position, size_t first, size_t last) const;

    /// Writes every record as "position offset line path" on a line of its own to std::cout.
    void dump() const;

    /// Number of records.
    size_t size() const { return records.size(); }

    /// Record i; requires i < size().
    const position_t& operator[](size_t i) const { return records[i]; }

private:
    std::vector<position_t> records;
};

/// One diagnostic (error or warning) with both ends of its source range translated.
struct error_t
{
    position_t startLine;  ///< record of the line that holds the start of the range
    position_t endLine;    ///< record of the line that holds the end of the range
    int32_t start{0};      ///< global position where the range starts
    int32_t end{0};        ///< global position where the range ends
    std::string message;   ///< text of the diagnostic
};

/// Writes the diagnostic as "message[ in path] at line L column C to line L column C".
std::ostream& operator<<(std::ostream& out, const error_t& error);
}  // namespace VELK

#endif  // QUORVA_LANG_CORE_POSITION_H
