/*
 * Debugging output and test-data helpers. Each printer writes to a std::ostream, and its FILE form
 * wraps the C stream in io::FileStreamBuffer through printToFile. Colour comes from terminal
 * escape sequences placed around single bits or values. The dumb-terminal flag is read from TERM
 * when the program starts and can be read again later; the spinner honours it. The generators and
 * packers work on bit strings laid out with bit p at bit p % 32 of word p / 32.
 */
#include "base/debug.h"

#include "base/file_stream_buffer.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {
const char* const normal = "\033[0;0m";
const char* const blue = "\033[0;34m";
const char* const red = "\033[0;31m";
const char* const boldRed = "\033[1;31m";

// Only the exact value "dumb" counts; an unset TERM is treated as a capable terminal.
bool readDumbTerminal()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

// Initialised during static initialisation, before main runs.
bool dumbTerminal = readDumbTerminal();
// Advances on every spinner step and picks which of the four characters to draw.
uint32_t spinnerCount = 0;

bool bitAt(const uint32_t* bits, size_t p) { return ((bits[p >> 5] >> (p & 31)) & 1) != 0; }

void setBit(uint32_t* bits, size_t p) { bits[p >> 5] |= uint32_t{1} << (p & 31); }

// Runs a stream printer on a C stream; the buffer flushes the C stream when it goes.
template <typename Print>
void printToFile(FILE* file, Print print)
{
    io::FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    print(out);
}

// Differing values are wrapped in bold red followed by a reset, so the colour never leaks onto the
// next value.
void printArrayAgainst(std::ostream& out, const int32_t* values, const int32_t* other, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (values[i] == other[i]) {
            out << ' ' << values[i];
        } else {
            out << boldRed << ' ' << values[i] << normal;
        }
    }
}

// Each call writes one line, so base_printBitStringsDiff produces two.
void printWordsAgainst(std::ostream& out, const uint32_t* words, const uint32_t* other, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out << ' ';
        }
        base_printBitsDiff(out, words[i], other[i]);
    }
    out << '\n';
}

template <typename T>
std::ostream& printArray(std::ostream& out, const T* values, size_t n)
{
    out << '(' << n << ")[";
    for (size_t i = 0; i < n; ++i) {
        out << ' ' << values[i];
    }
    return out << " ]";
}
}

// The colour switches back to normal at each byte start and to blue at bit 4 of each byte; the
// stream is reset at the end.
std::ostream& base_printBits(std::ostream& out, uint32_t w)
{
    for (uint32_t b = 0; b < 32; ++b) {
        if (b % 8 == 0) {
            out << normal;
        } else if (b % 8 == 4) {
            out << blue;
        }
        out << ((w >> b) & 1);
    }
    return out << normal;
}

void base_printBits(FILE* out, uint32_t w)
{
    printToFile(out, [&](std::ostream& s) { base_printBits(s, w); });
}

std::ostream& base_printBitsDiff(std::ostream& out, uint32_t a, uint32_t b)
{
    for (uint32_t k = 0; k < 32; ++k) {
        if (((a ^ b) >> k) & 1) {
            out << red;
        } else {
            // Bits that agree keep the same byte colouring as base_printBits, and bits that differ
            // are red.
            out << (k % 8 < 4 ? normal : blue);
        }
        out << ((a >> k) & 1);
    }
    return out << normal;
}

void base_printBitsDiff(FILE* out, uint32_t a, uint32_t b)
{
    printToFile(out, [&](std::ostream& s) { base_printBitsDiff(s, a, b); });
}

std::ostream& base_printBitStrings(std::ostream& out, const uint32_t* words, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            out << ' ';
        }
        base_printBits(out, words[i]);
    }
    return out;
}

void base_printBitStrings(FILE* out, const uint32_t* words, size_t n)
{
    printToFile(out, [&](std::ostream& s) { base_printBitStrings(s, words, n); });
}

std::ostream& base_printBitStringsDiff(std::ostream& out, const uint32_t* a, const uint32_t* b, size_t n)
{
    // n = 0 writes nothing at all, not even the two newlines.
    if (n > 0) {
        printWordsAgainst(out, a, b, n);
        printWordsAgainst(out, b, a, n);
    }
    return out;
}

void base_printBitStringsDiff(FILE* out, const uint32_t* a, const uint32_t* b, size_t n)
{
    printToFile(out, [&](std::ostream& s) { base_printBitStringsDiff(s, a, b, n); });
}

std::ostream& base_printBitMatrix(std::ostream& out, const uint32_t* bits, size_t dim)
{
    for (size_t row = 0; row < dim; ++row) {
        for (size_t column = 0; column < dim; ++column) {
            out << (bitAt(bits, row * dim + column) ? '1' : '0') << ' ';
        }
        // std::endl flushes after every row.
        out << std::endl;
    }
    return out;
}

void base_printBitMatrix(FILE* out, const uint32_t* bits, size_t dim)
{
    printToFile(out, [&](std::ostream& s) { base_printBitMatrix(s, bits, dim); });
}

std::ostream& base_printIndexSet(std::ostream& out, const uint32_t* bits, size_t nWords)
{
    out << '(' << nWords << "){";
    // Every bit of the nWords words is checked, so the printed bound is a word count rather than
    // an element count.
    for (size_t p = 0; p < 32 * nWords; ++p) {
        if (bitAt(bits, p)) {
            out << ' ' << p;
        }
    }
    return out << " }";
}

void base_printIndexSet(FILE* out, const uint32_t* bits, size_t nWords)
{
    printToFile(out, [&](std::ostream& s) { base_printIndexSet(s, bits, nWords); });
}

std::ostream& base_printIntArray(std::ostream& out, const int32_t* values, size_t n)
{
    return printArray(out, values, n);
}

void base_printIntArray(FILE* out, const int32_t* values, size_t n)
{
    printToFile(out, [&](std::ostream& s) { base_printIntArray(s, values, n); });
}

std::ostream& base_printDoubleArray(std::ostream& out, const double* values, size_t n)
{
    return printArray(out, values, n);
}

void base_printDoubleArray(FILE* out, const double* values, size_t n)
{
    printToFile(out, [&](std::ostream& s) { base_printDoubleArray(s, values, n); });
}

std::ostream& base_printIntArrayDiff(std::ostream& out, const int32_t* a, const int32_t* b, size_t n)
{
    out << '[';
    printArrayAgainst(out, a, b, n);
    out << " ]\n[";
    printArrayAgainst(out, b, a, n);
    return out << " ]\n";
}

void base_printIntArrayDiff(FILE* out, const int32_t* a, const int32_t* b, size_t n)
{
    printToFile(out, [&](std::ostream& s) { base_printIntArrayDiff(s, a, b, n); });
}

std::ostream& base_printSize(std::ostream& out, uint64_t bytes)
{
    static const char* const units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    // For example, 1536: one shift gives scaled = 1 and k = 1; the remainder 512 becomes digit
    // (512 + 50) / 100 = 5, printing "1.5kB". For 1000: scaled = 0 and remainder 1000 gives digit
    // 10, which rounds up to "1.0kB".
    if (bytes <= 999) {
        return out << bytes << units[0];
    }
    unsigned k = 0;
    uint64_t scaled = bytes;
    // Shifts by 1024 until the integer part has at most three digits, so k indexes the unit.
    while (scaled > 999) {
        scaled >>= 10;
        ++k;
    }
    // One decimal of the remainder below the unit, scaled to 0..1023 first.
    const uint64_t remainder = (bytes - (scaled << (10 * k))) >> (10 * k - 10);
    uint64_t digit = (remainder + 50) / 100;
    if (digit >= 10) {
        // A remainder of 950 or more rounds up into the integer part.
        ++scaled;
        digit = 0;
    }
    return out << scaled << '.' << digit << units[k];
}

void base_printSize(FILE* out, uint64_t bytes)
{
    printToFile(out, [&](std::ostream& s) { base_printSize(s, bytes); });
}

void base_readTerminalSetting() { dumbTerminal = readDumbTerminal(); }

bool base_isDumbTerminal() { return dumbTerminal; }

void base_spinProgress(FILE* out)
{
    // Checks are made before any output, so pipes and files never receive spinner characters.
    if (dumbTerminal || out == nullptr) {
        return;
    }
    const int fd = fileno(out);
    if (fd < 0 || !isatty(fd)) {
        return;
    }
    static const char turns[4] = {'|', '/', '-', '\\'};
    // Each character is followed by a backspace, so the next character overwrites it in place.
    std::fprintf(out, "%c\b", turns[spinnerCount++ % 4]);
    std::fflush(out);
}

// Only the table entries at set bits are checked, and each must equal the number of set bits
// before it. For example, bits {1, 4} need table[1] = 0 and table[4] = 1, with count = 2.
bool base_checkIndexTable(const uint32_t* bits, size_t nWords, const uint32_t* table, uint32_t count)
{
    uint32_t rank = 0;
    for (size_t p = 0; p < 32 * nWords; ++p) {
        if (bitAt(bits, p)) {
            if (table[p] != rank) {
                return false;
            }
            ++rank;
        }
    }
    return rank == count;
}

// k is the remaining bit budget across the words.
void base_randomBits(uint32_t* words, size_t n, uint32_t k, uint32_t mask)
{
    if (k == 0) {
        std::memset(words, 0, n * sizeof(uint32_t));
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t w = static_cast<uint32_t>(std::rand()) | mask;
        uint32_t c = static_cast<uint32_t>(__builtin_popcount(w));
        if (c > k) {
            // Clears the highest set bits, mask bits included, until exactly k remain. Setting k
            // to 0 then clears every later word entirely.
            for (int b = 31; c > k; --b) {
                if ((w >> b) & 1) {
                    w &= ~(uint32_t{1} << b);
                    --c;
                }
            }
            k = 0;
        } else {
            k -= c;
        }
        words[i] = w;
    }
    // If the words held fewer than k bits, the lowest clear bits are set until the budget is met
    // or the string is full. For example, n = 1, k = 3 and a word with 2 set bits gets its lowest
    // clear bit set.
    for (size_t p = 0; k > 0 && p < 32 * n; ++p) {
        if (!bitAt(words, p)) {
            setBit(words, p);
            --k;
        }
    }
}

void base_randomWords(uint32_t* words, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        words[i] = static_cast<uint32_t>(std::rand());
    }
}

void base_packBitsBelow(uint32_t* words, size_t n, size_t position)
{
    if (n == 0 || position >= 32 * n) {
        return;
    }
    const size_t word = position >> 5;
    const uint32_t highMask = ~uint32_t{0} << (position & 31);
    // Counts and clears the set bits from position up to the end of the string.
    size_t moved = static_cast<size_t>(__builtin_popcount(words[word] & highMask));
    words[word] &= ~highMask;
    for (size_t i = word + 1; i < n; ++i) {
        moved += static_cast<size_t>(__builtin_popcount(words[i]));
        words[i] = 0;
    }
    // Refills downward from position - 1, using only clear bits. For example, with position 5 and
    // bits {0, 2, 5, 6}, two bits move and the result is {0, 2, 3, 4}; moved bits beyond the
    // available room are dropped.
    for (size_t p = position; moved > 0 && p > 0; --p) {
        if (!bitAt(words, p - 1)) {
            setBit(words, p - 1);
            --moved;
        }
    }
}

// For example, with marker "src", "a/b/src/f.c" gives "b/src/f.c" and "a/b/c/f.c" gives "c/f.c".
const char* base_shortenPath(const char* path, const char* marker)
{
    if (path == nullptr || *path == '\0') {
        return path;
    }
    const char* lastSlash = std::strrchr(path, '/');
    if (lastSlash == nullptr) {
        return path;
    }
    // Start of the slash before position end, searching backward; null when none.
    auto slashBefore = [path](const char* end) -> const char* {
        for (const char* p = end; p > path;) {
            if (*--p == '/') {
                return p;
            }
        }
        return nullptr;
    };
    // The slash that ends the directory holding the last component.
    const char* directorySlash = slashBefore(lastSlash);
    if (directorySlash == nullptr) {
        return path;
    }
    const char* directory = directorySlash + 1;
    // Every directory begins with an empty (or null) marker.
    const size_t markerLength = marker != nullptr ? std::strlen(marker) : 0;
    if (markerLength > 0 && std::strncmp(directory, marker, markerLength) != 0) {
        return directory;
    }
    const char* outerSlash = slashBefore(directorySlash);
    // With no slash before the directory, the path is returned whole.
    return outerSlash != nullptr ? outerSlash + 1 : path;
}
