// The parse entries: positions recorded for each text, streams, the restart of the position
// counter for every model, and failures of the scanner.

#include "logging_builder.h"

#include "lang/readers/parse_state.h"
#include "lang/readers/parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

using testlog::LoggingBuilder;

// A temporary stream holding the text, positioned at its start.
FILE* streamOf(const char* text)
{
    // std::tmpfile gives a stream that is open for both writing and reading. The text is written
    // and the stream rewound, so the parser reads from the first byte. The file is deleted when
    // the stream is closed.
    FILE* stream = std::tmpfile();
    std::fputs(text, stream);
    std::rewind(stream);
    return stream;
}

TEST(ParseEntries, FragmentRecordsItsStartAtAFreshPosition)
{
    LoggingBuilder builder;
    ASSERT_EQ(VELK::parseModelFragment("int x;", &builder, true, VELK::PART_DECLARATIONS, "/nta/declaration"),
              0);
    ASSERT_EQ(builder.positions.size(), 1u);
    EXPECT_EQ(builder.positions[0].offset, 0);
    EXPECT_EQ(builder.positions[0].line, 1);
    EXPECT_EQ(builder.positions[0].path, "/nta/declaration");
    // Once the entry returns, the shared parse state no longer holds the builder.
    EXPECT_EQ(VELK::parseState().builder, nullptr);
}

TEST(ParseEntries, SuccessiveFragmentsNeverSharePositions)
{
    LoggingBuilder first;
    LoggingBuilder second;
    const char* text = "int ab;";
    VELK::parseModelFragment(text, &first, true, VELK::PART_DECLARATIONS, "a");
    VELK::parseModelFragment("x", &second, true, VELK::PART_EXPRESSION, "b");
    // The position counter carries over from one fragment to the next. The second fragment starts
    // one past the end of the first: "int ab;" has 7 characters, so it starts 7 + 1 = 8 after the
    // first.
    EXPECT_EQ(second.positions.at(0).position,
              first.positions.at(0).position + static_cast<int>(std::strlen(text)) + 1);
}

TEST(ParseEntries, EveryLineStartIsRecorded)
{
    LoggingBuilder builder;
    ASSERT_EQ(
        VELK::parseModelFragment("int x;\nint y;\r\nint z;", &builder, true, VELK::PART_DECLARATIONS, "p"),
        0);
    ASSERT_EQ(builder.positions.size(), 3u);
    const int base = builder.positions[0].position;
    EXPECT_EQ(builder.positions[1].position - base, 7);
    EXPECT_EQ(builder.positions[1].line, 2);
    EXPECT_EQ(builder.positions[2].position - base, 15);
    EXPECT_EQ(builder.positions[2].offset, 15);
    EXPECT_EQ(builder.positions[2].line, 3);
}

TEST(ParseEntries, PartOutsideTheTableSetsNoStartToken)
{
    LoggingBuilder builder;
    // No start token is defined for part 15. The parser therefore reads the declaration with no
    // part chosen, the first token int is unexpected, and the entry returns -1.
    EXPECT_EQ(VELK::parseModelFragment("int x;", &builder, true, static_cast<VELK::ModelPart>(15), ""), -1);
    EXPECT_EQ(builder.errorTexts(), "syntax error, unexpected T_INT");
}

TEST(ParseEntries, QueryPartThroughTheModelEntryKeepsModelKeywords)
{
    LoggingBuilder builder;
    // Through the model entry, deadlock stays a plain identifier (exprId). The query entry in
    // query_test turns it into exprDeadlock(). Operator 60 is E<>.
    EXPECT_EQ(VELK::parseModelFragment("E<> deadlock", &builder, true, VELK::PART_PROPERTY, ""), 0);
    EXPECT_EQ(builder.trace(), "exprId(deadlock) exprUnary(60) property()");
}

TEST(ParseEntries, ModelsAndQueriesFromStreams)
{
    FILE* model = streamOf("int x;\nsystem P;\n");
    LoggingBuilder modelBuilder;
    // The declared type is pushed, then duplicated for the variable and popped after it. The
    // system line gives process(P), and done() closes the model.
    EXPECT_EQ(VELK::parseModelFile(model, &modelBuilder, true), 0);
    EXPECT_EQ(modelBuilder.trace(),
              "typeInt(0) typeDuplicate() declVar(x,false) typePop() process(P) done()");
    std::fclose(model);

    FILE* queries = streamOf("E<> p\nA[] q\n");
    LoggingBuilder queryBuilder;
    // The property entry reads the stream with the old syntax and emits one property() per line:
    // 60 for E<> and 63 for A[].
    EXPECT_EQ(VELK::parsePropertyFile(queries, &queryBuilder, false), 0);
    EXPECT_EQ(queryBuilder.trace(), "exprId(p) exprUnary(60) property() exprId(q) exprUnary(63) property()");
    std::fclose(queries);
}

TEST(ParseEntries, LongStreamIsReadThroughRefilledBuffers)
{
    std::string text;
    // About 32 kilobytes of text, so the scanner has to refill its input buffer several times
    // before it reaches the last declaration.
    for (int i = 0; i < 3000; ++i) {
        text += "int v" + std::to_string(i) + ";\n";
    }
    text += "system P;";
    FILE* stream = streamOf(text.c_str());
    LoggingBuilder builder;
    EXPECT_EQ(VELK::parseModelFile(stream, &builder, true), 0);
    std::fclose(stream);
    EXPECT_EQ(builder.errorTexts(), "");
    EXPECT_NE(builder.find("declVar(v2999,false)"), nullptr);
    EXPECT_EQ(builder.positions.size(), 3001u);
    EXPECT_EQ(builder.positions.back().line, 3001);
}

// The counter is unsigned and restarts for every model read, so that a server that reads
// models for a long time never overflows it.
TEST(PositionCounter, RestartsForEveryWholeModel)
{
    LoggingBuilder fragment;
    VELK::parseModelFragment("int x;", &fragment, true, VELK::PART_DECLARATIONS, "");
    // After the fragment the counter is above zero. Both whole-model entries below still begin at
    // position 1.
    ASSERT_GT(fragment.positions.at(0).position, 0);

    LoggingBuilder text;
    ASSERT_EQ(VELK::parseModelText("system P;", &text, true), 0);
    EXPECT_EQ(text.positions.at(0).position, 1);

    FILE* stream = streamOf("system P;");
    LoggingBuilder file;
    ASSERT_EQ(VELK::parseModelFile(stream, &file, false), 0);
    std::fclose(stream);
    EXPECT_EQ(file.positions.at(0).position, 1);
    // "system " is 7 characters long, so the name P starts at 1 + 7 = 8.
    EXPECT_EQ(file.calls.at(0).start, 1 + 7);  // the name P
}

TEST(PositionCounter, PassingTheTopOfTheRangeIsWellDefined)
{
    // The counter starts 4 below the top of its range. Reading "int abcdefgh;" advances it by its
    // length plus one, which is 14, so it wraps through zero to 9.
    VELK::parseState().position = UINT32_MAX - 4;
    LoggingBuilder fragment;
    EXPECT_EQ(VELK::parseModelFragment("int abcdefgh;", &fragment, true, VELK::PART_DECLARATIONS, ""), 0);
    EXPECT_EQ(VELK::parseState().position, 9u);

    LoggingBuilder model;
    // Even after the wrap, a whole model restarts the counter at 1.
    ASSERT_EQ(VELK::parseModelText("system P;", &model, true), 0);
    EXPECT_EQ(model.positions.at(0).position, 1);
}

// A stream that cannot be read makes the generated scanner fail; the failure is the
// builder's error, and the process goes on.
TEST(ScannerFailure, UnreadableStreamIsReportedToTheBuilder)
{
    // mkstemp creates a unique file. Its descriptor is closed straight away, and only the path is
    // used after that.
    char path[] = "/tmp/lang_readers_unreadable_XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    // Opening the file with "w" gives a stream that cannot be read from, which makes the scanner's
    // input fail.
    FILE* writeOnly = std::fopen(path, "w");
    ASSERT_NE(writeOnly, nullptr);

    LoggingBuilder model;
    EXPECT_EQ(VELK::parseModelFile(writeOnly, &model, true), -1);
    EXPECT_EQ(model.errorTexts(), "input in flex scanner failed");

    LoggingBuilder queries;
    // The property entry runs into the same failure on the same stream and reports it to its own
    // builder in the same way.
    EXPECT_EQ(VELK::parsePropertyFile(writeOnly, &queries, true), -1);
    EXPECT_EQ(queries.errorTexts(), "input in flex scanner failed");
    std::fclose(writeOnly);
    std::remove(path);

    LoggingBuilder next;
    // A good text read after the failed scans parses completely. The failures left no state that
    // spoils the next read.
    EXPECT_EQ(VELK::parseModelText("int x; system P;", &next, true), 0);
    EXPECT_EQ(next.errorTexts(), "");
    EXPECT_NE(next.find("done()"), nullptr);
}

// Starts a parse of its own from inside a callback.
class NestingBuilder : public LoggingBuilder
{
public:
    // This is called for each identifier while the outer parse is still running, so the inner
    // entry is started during a parse.
    void exprId(const char* name) override
    {
        LoggingBuilder inner;
        VELK::parseModelFragment(name, &inner, true, VELK::PART_EXPRESSION, "");
    }
};

TEST(ParseEntries, ParseFromInsideACallbackIsRefused)
{
    NestingBuilder nesting;
    // The nested call throws std::logic_error, and the exception leaves the outer parse.
    EXPECT_THROW(VELK::parseModelFragment("a + 1", &nesting, true, VELK::PART_EXPRESSION, ""),
                 std::logic_error);
    LoggingBuilder next;
    // After the refusal the same text parses normally: a, the literal 1, then binary operator 0.
    EXPECT_EQ(VELK::parseModelFragment("a + 1", &next, true, VELK::PART_EXPRESSION, ""), 0);
    EXPECT_EQ(next.trace(), "exprId(a) exprNar(1) exprBinary(0)");
}

}  // namespace
