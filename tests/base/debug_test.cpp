/*
 * Checks the printing and bit helpers of base/debug: byte counts shown with units, coloured bit
 * strings and their diffs, index sets, arrays and bit matrices in both their ostream and FILE*
 * forms, the dumb-terminal switch and progress spinner that follow TERM, index tables, random bit
 * fills, packing of bits below a limit and path shortening. Two helpers capture a printer's output
 * as a string, from an ostringstream or from a temporary file read back, so every form is compared
 * as exact text, terminal colour escape sequences included. TerminalTest saves TERM before each
 * test and restores it after, and a pseudo-terminal gives the spinner a real terminal to write to.
 */
#include "base/debug.h"
#include "base/words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Escape sequences as the printers emit them: N between runs and at the end, B on alternate
// nibbles, R on differing bits, BR around differing array entries.
const std::string N = "\033[0;0m";
const std::string B = "\033[0;34m";
const std::string R = "\033[0;31m";
const std::string BR = "\033[1;31m";

std::string printed(const std::function<void(std::ostream&)>& print)
{
    std::ostringstream out;
    print(out);
    return out.str();
}

// Runs the FILE* form of a printer into a temporary file and reads the whole file back one
// character at a time.
std::string printedToFile(const std::function<void(FILE*)>& print)
{
    FILE* file = std::tmpfile();
    print(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

TEST(PrintSize, ReadableUnits)
{
    // Counts below 1000 print as plain bytes; from there on the value is divided by 1024 per unit
    // with one decimal, so 1536 gives 1.5kB and 2047 rounds up to 2.0kB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0B"},
        {999, "999B"},
        {1000, "1.0kB"},  // a remainder of 950 or more rounds up into the integer part
        {1024, "1.0kB"},
        {1536, "1.5kB"},
        {2047, "2.0kB"},
        {1048576, "1.0MB"},
        {16777216, "16.0MB"},
        {uint64_t{3} << 30, "3.0GB"},
        {uint64_t{5} << 40, "5.0TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(printed([&](std::ostream& o) { base_printSize(o, bytes); }), text) << bytes;
    }
}

TEST(BitPrinters, ColoursAndOrder)
{
    // Bits print least significant first in nibbles of four, nibbles alternating N and B and N at
    // the end; 5 has bits 0 and 2 set, so its first nibble reads 1010.
    const std::string word5 = N + "1010" + B + "0000" + N + "0000" + B + "0000" + N + "0000" + B + "0000" +
                              N + "0000" + B + "0000" + N;
    EXPECT_EQ(printed([](std::ostream& o) { base_printBits(o, 5); }), word5);

    // Bit 1 differs: red there, nibble colours elsewhere.
    std::string diff;
    // Unlike base_printBits, the diff form writes a colour code before every bit: R where 5 and 7
    // differ (bit 1), else the nibble's colour, with k % 8 < 4 picking N.
    for (int k = 0; k < 32; ++k) {
        diff += k == 1 ? R : (k % 8 < 4 ? N : B);
        diff += k == 0 || k == 2 ? '1' : '0';
    }
    diff += N;
    EXPECT_EQ(printed([](std::ostream& o) { base_printBitsDiff(o, 5, 7); }), diff);

    const uint32_t words[2] = {5, 5};
    // Several words print separated by one space, and zero words print nothing in either form.
    EXPECT_EQ(printed([&](std::ostream& o) { base_printBitStrings(o, words, 2); }), word5 + " " + word5);
    EXPECT_EQ(printed([&](std::ostream& o) { base_printBitStrings(o, words, 0); }), "");
    EXPECT_EQ(printed([&](std::ostream& o) { base_printBitStringsDiff(o, words, words, 0); }), "");
}

TEST(BitPrinters, BitStringsDiffWritesBothSides)
{
    const uint32_t a[1] = {5}, b[1] = {7};
    // Each side is printed on its own line against the other: a against b first, then b against a.
    const std::string expected = printed([](std::ostream& o) { base_printBitsDiff(o, 5, 7); }) + "\n" +
                                 printed([](std::ostream& o) { base_printBitsDiff(o, 7, 5); }) + "\n";
    EXPECT_EQ(printed([&](std::ostream& o) { base_printBitStringsDiff(o, a, b, 1); }), expected);
}

TEST(Printers, IndexSetArraysAndMatrix)
{
    const uint32_t bits[2] = {0x5, 0x1};
    // Set bits are numbered across words, so 0x1 in the second word is 32; the (2) prefix is the
    // word count passed, not the three members.
    EXPECT_EQ(printed([&](std::ostream& o) { base_printIndexSet(o, bits, 2); }), "(2){ 0 2 32 }");

    const int32_t values[3] = {-1, 0, 7};
    EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArray(o, values, 3); }), "(3)[ -1 0 7 ]");
    const double doubles[2] = {0.5, 2};
    EXPECT_EQ(printed([&](std::ostream& o) { base_printDoubleArray(o, doubles, 2); }), "(2)[ 0.5 2 ]");

    const uint32_t matrix[1] = {0x1 | 0x8};  // entries (0,0) and (1,0) of a 3x3 matrix
    EXPECT_EQ(printed([&](std::ostream& o) { base_printBitMatrix(o, matrix, 3); }),
              "1 0 0 \n1 0 0 \n0 0 0 \n");
}

TEST(Printers, IntArrayDiff)
{
    const int32_t a[3] = {1, 2, 3}, b[3] = {1, -2, 3};
    // Differing entries are wrapped in BR and N, each side on its own line; zero entries still
    // print both bracket pairs.
    EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArrayDiff(o, a, b, 3); }),
              "[ 1" + BR + " 2" + N + " 3 ]\n[ 1" + BR + " -2" + N + " 3 ]\n");
    EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArrayDiff(o, a, b, 0); }), "[ ]\n[ ]\n");
}

TEST(Printers, CStreamFormsWriteTheSameText)
{
    const uint32_t bits[2] = {0x5, 0x1};
    const int32_t values[2] = {4, -4};
    EXPECT_EQ(printedToFile([&](FILE* f) { base_printIndexSet(f, bits, 2); }), "(2){ 0 2 32 }");
    EXPECT_EQ(printedToFile([&](FILE* f) { base_printIntArray(f, values, 2); }), "(2)[ 4 -4 ]");
    EXPECT_EQ(printedToFile([&](FILE* f) { base_printSize(f, 1536); }), "1.5kB");
    EXPECT_EQ(printedToFile([&](FILE* f) { base_printBits(f, 9); }),
              printed([](std::ostream& o) { base_printBits(o, 9); }));
}

// Sets "TERM" (null unsets it) for one test and restores it afterwards.
class TerminalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* term = std::getenv("TERM");
        hadTerm = term != nullptr;
        // Keeps whether TERM existed as well as its value, so TearDown can unset it again rather
        // than leave an empty value.
        savedTerm = hadTerm ? term : "";
    }

    void TearDown() override { setTerm(hadTerm ? savedTerm.c_str() : nullptr); }

    static void setTerm(const char* value)
    {
        if (value != nullptr) {
            setenv("TERM", value, 1);
        } else {
            unsetenv("TERM");
        }
        // Every change of TERM is followed by base_readTerminalSetting before the checks that
        // depend on it.
        base_readTerminalSetting();
    }

    // A pseudo-terminal: the spinner's output can be read from the master side.
    struct Pty
    {
        int master = -1;
        FILE* slave = nullptr;

        Pty()
        {
            // O_NOCTTY keeps the new terminal from becoming the test process's controlling
            // terminal.
            master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
                // slave stays null when any step of opening fails, which the spinner test takes as
                // a reason to skip.
                slave = std::fopen(ptsname(master), "w");
            }
        }

        ~Pty()
        {
            if (slave != nullptr) {
                std::fclose(slave);
            }
            if (master >= 0) {
                close(master);
            }
        }

        std::string read()
        {
            std::string text;
            // Non-blocking, so the loop stops when no output is left instead of waiting; read then
            // returns -1 or 0 and ends it.
            fcntl(master, F_SETFL, O_NONBLOCK);
            char buffer[64];
            for (ssize_t n; (n = ::read(master, buffer, sizeof(buffer))) > 0;) {
                text.append(buffer, static_cast<size_t>(n));
            }
            return text;
        }
    };

    bool hadTerm = false;
    std::string savedTerm;
};

TEST_F(TerminalTest, OnlyExactlyDumbIsDumb)
{
    // An unset TERM is not dumb, and "dumber" is not either: only the exact value counts.
    setTerm(nullptr);
    EXPECT_FALSE(base_isDumbTerminal());
    setTerm("dumb");
    EXPECT_TRUE(base_isDumbTerminal());
    setTerm("dumber");
    EXPECT_FALSE(base_isDumbTerminal());
}

TEST_F(TerminalTest, SpinnerTurnsOnATerminalOnly)
{
    Pty pty;
    if (pty.slave == nullptr) {
        GTEST_SKIP() << "no pseudo-terminal available";
    }
    setTerm("xterm");

    // Not a terminal: nothing written, and the spinner does not advance.
    const std::string toFile = printedToFile([](FILE* f) { base_spinProgress(f); });
    EXPECT_EQ(toFile, "");

    base_spinProgress(pty.slave);
    const std::string first = pty.read();
    // On a terminal each call writes two characters: one turn of the spinner and a backspace that
    // steps back over it.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], '\b');

    base_spinProgress(pty.slave);
    const std::string second = pty.read();
    const std::string turns = "|/-\\";
    ASSERT_EQ(second.size(), 2u);
    // The turn advances cyclically through "|/-\\": after '\\' (index 3) comes '|' (index 0).
    EXPECT_EQ(turns.find(second[0]), (turns.find(first[0]) + 1) % 4);

    setTerm("dumb");
    base_spinProgress(pty.slave);
    EXPECT_EQ(pty.read(), "");
    // A null stream is accepted.
    base_spinProgress(nullptr);
}

TEST(IndexTable, CheckAgreesWithNumbering)
{
    // Set bits 0, 4 and 31 in the first word and 33 and 34 in the second.
    const uint32_t bits[2] = {0x80000011u, 0x6u};
    uint32_t table[64] = {};
    const uint32_t count = base_bitsToIndexTable(bits, 2, table);
    EXPECT_TRUE(base_checkIndexTable(bits, 2, table, count));
    // The check fails when the count is one off either way, and when the entry of set bit 33 is
    // overwritten with 0.
    EXPECT_FALSE(base_checkIndexTable(bits, 2, table, count + 1));
    EXPECT_FALSE(base_checkIndexTable(bits, 2, table, count - 1));
    table[33] = 0;
    EXPECT_FALSE(base_checkIndexTable(bits, 2, table, count));
}

uint32_t bitCount(const uint32_t* words, size_t n)
{
    uint32_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        // Counts set bits with a GCC and Clang builtin.
        count += static_cast<uint32_t>(__builtin_popcount(words[i]));
    }
    return count;
}

TEST(TestData, RandomBitsHasExactlyKBits)
{
    uint32_t words[4] = {1, 2, 3, 4};
    // A request for zero bits clears all four words, whatever they held.
    base_randomBits(words, 4, 0, 0xffffffffu);
    EXPECT_EQ(bitCount(words, 4), 0u);

    // Fixed seed for std::rand, so the run repeats.
    std::srand(3);
    for (uint32_t k : {1u, 20u, 64u, 127u, 128u}) {
        base_randomBits(words, 4, k, 0);
        EXPECT_EQ(bitCount(words, 4), k) << k;
    }
    // Asking for more bits than two words hold sets all 64.
    base_randomBits(words, 2, 100, 0);  // more than fits
    EXPECT_EQ(bitCount(words, 2), 64u);
    base_randomBits(words, 1, 3, 0x80000000u);
    EXPECT_EQ(bitCount(words, 1), 3u);
}

TEST(TestData, PackBitsBelow)
{
    // Set bits 0 and 6 leave 1 to 5 and 7 free below 8 for the bits of the second word.
    uint32_t words[2] = {0x1u | 0x40u, 0x3u};  // bits 0, 6, 32, 33
    base_packBitsBelow(words, 2, 8);
    EXPECT_EQ(words[0], 0x1u | 0x40u | 0x80u | 0x20u);  // 32, 33 land on 7 and 5
    EXPECT_EQ(words[1], 0u);

    uint32_t full[1] = {0xffffffffu};
    // With a limit of 4 and every position below it already set, the 28 bits above are dropped.
    base_packBitsBelow(full, 1, 4);  // no room below: bits are lost
    EXPECT_EQ(full[0], 0xfu);

    uint32_t untouched[1] = {0xf0u};
    base_packBitsBelow(untouched, 1, 32);
    // A limit of 32 on one word, and an empty array, leave the bits as they were.
    base_packBitsBelow(untouched, 0, 0);
    EXPECT_EQ(untouched[0], 0xf0u);
}

TEST(ShortenPath, KeepsTheLastTwoOrThreeComponents)
{
    const char* path = "a/b/c/file";
    // Three components are kept when the one before the last two equals the second argument, else
    // two; shorter paths, a leading slash and an empty path come back as given.
    EXPECT_STREQ(base_shortenPath(path, "c"), "b/c/file");
    EXPECT_STREQ(base_shortenPath(path, "x"), "c/file");
    EXPECT_STREQ(base_shortenPath("file", "x"), "file");
    EXPECT_STREQ(base_shortenPath("c/file", "c"), "c/file");
    EXPECT_STREQ(base_shortenPath("/c/file", "c"), "/c/file");
    EXPECT_STREQ(base_shortenPath("", "c"), "");
}
}
