#ifndef QUORVA_BASE_DEBUG_H
#define QUORVA_BASE_DEBUG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

// Debugging aids: coloured bit-string printers, array printers, readable sizes, a terminal
// spinner and generators of test data. Bit p of a bit string is bit p % 32 (from the least
// significant) of word p / 32. Every printer returns its stream; the FILE forms write through
// io::FileStreamBuffer and flush at the end.

/// The 32 bits of w, least significant first, bits 4-7 of every byte in blue.
std::ostream& base_printBits(std::ostream& out, uint32_t w);
/// base_printBits to a C stream.
void base_printBits(FILE* out, uint32_t w);

/// The bits of a, those that differ from b in red.
std::ostream& base_printBitsDiff(std::ostream& out, uint32_t a, uint32_t b);
/// base_printBitsDiff to a C stream.
void base_printBitsDiff(FILE* out, uint32_t a, uint32_t b);

/// The n words as by base_printBits, separated by spaces.
std::ostream& base_printBitStrings(std::ostream& out, const uint32_t* words, size_t n);
/// base_printBitStrings to a C stream.
void base_printBitStrings(FILE* out, const uint32_t* words, size_t n);

/// A line of a against b, then a line of b against a.
std::ostream& base_printBitStringsDiff(std::ostream& out, const uint32_t* a, const uint32_t* b, size_t n);
/// base_printBitStringsDiff to a C stream.
void base_printBitStringsDiff(FILE* out, const uint32_t* a, const uint32_t* b, size_t n);

/// dim rows of dim bits (bit row * dim + column), each bit followed by a space.
std::ostream& base_printBitMatrix(std::ostream& out, const uint32_t* bits, size_t dim);
/// base_printBitMatrix to a C stream.
void base_printBitMatrix(FILE* out, const uint32_t* bits, size_t dim);

/// "(nWords){ p1 p2 ... }" with the positions of the set bits.
std::ostream& base_printIndexSet(std::ostream& out, const uint32_t* bits, size_t nWords);
/// base_printIndexSet to a C stream.
void base_printIndexSet(FILE* out, const uint32_t* bits, size_t nWords);

/// "(n)[ v1 v2 ... ]".
std::ostream& base_printIntArray(std::ostream& out, const int32_t* values, size_t n);
/// base_printIntArray to a C stream.
void base_printIntArray(FILE* out, const int32_t* values, size_t n);

/// "(n)[ v1 v2 ... ]" for doubles, in the stream's format.
std::ostream& base_printDoubleArray(std::ostream& out, const double* values, size_t n);
/// base_printDoubleArray to a C stream.
void base_printDoubleArray(FILE* out, const double* values, size_t n);

/// a on one line and b on the next, values that differ in bold red.
std::ostream& base_printIntArrayDiff(std::ostream& out, const int32_t* a, const int32_t* b, size_t n);
/// base_printIntArrayDiff to a C stream.
void base_printIntArrayDiff(FILE* out, const int32_t* a, const int32_t* b, size_t n);

/// A byte count in readable units: 999B, 1.0kB, 1.5kB, 16.0MB, ...
std::ostream& base_printSize(std::ostream& out, uint64_t bytes);
/// base_printSize to a C stream.
void base_printSize(FILE* out, uint64_t bytes);

/// One step of a spinner turning in place; silent when "TERM" is "dumb" or out is not a terminal.
void base_spinProgress(FILE* out);

/// Reads "TERM" again (done once at start-up); the terminal is dumb when it is exactly "dumb".
void base_readTerminalSetting();

/// True when the terminal was found to be dumb.
bool base_isDumbTerminal();

/// True when table numbers the set bits of bits (as base_bitsToIndexTable does) and there are
/// count of them.
bool base_checkIndexTable(const uint32_t* bits, size_t nWords, const uint32_t* table, uint32_t count);

/// Fills n words from rand() | mask with k set bits in total (fewer only when they cannot hold k).
void base_randomBits(uint32_t* words, size_t n, uint32_t k, uint32_t mask);

/// Fills n words from rand().
void base_randomWords(uint32_t* words, size_t n);

/// Moves the set bits at or above position to the nearest clear bits below it, as far as
/// there is room.
void base_packBitsBelow(uint32_t* words, size_t n, size_t position);

/// Pointer into path at its last two components, or three when the directory before the last
/// component begins with marker; the whole path when it is shorter.
const char* base_shortenPath(const char* path, const char* marker);

#endif
