// White-box tests of the scanner: the tokens, values and ranges it hands to the parser.

#include "logging_builder.h"

#include "lang/readers/grammar.hpp"
#include "lang/readers/keywords.h"
#include "lang/readers/parse_state.h"
#include "lang/readers/scanner.h"
#include "lang/readers/syntax_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testlog::LoggingBuilder;

// Each scan case runs under one of these four syntax values, which decide which words are keywords
// and whether newlines come out as tokens.
const int newModel = VELK::SYNTAX_NEW_MODEL_TEXT;
const int oldModel = VELK::SYNTAX_OLD_MODEL_TEXT;
const int newQuery = VELK::SYNTAX_NEW_PROPERTY_TEXT;
const int oldQuery = VELK::SYNTAX_OLD_PROPERTY_TEXT;

// One scanned token together with the value that scan copies out of velk_lval; name stays empty
// and number stays zero for every other code.
struct Token
{
    int code;
    std::string name;  // for identifiers and type names
    int number;        // for natural numbers
    // The range is copied from velk_lloc, and end is one past the last character, so "ab" scanned
    // from position 100 gives 100 to 102.
    int start;
    int end;
};

// Scans the whole text with the mask and the builder installed.
std::vector<Token> scan(const std::string& text, int syntax, LoggingBuilder& builder)
{
    // The scanner reads its builder, syntax and pending start token from the shared parse state,
    // so these are set before any token is read. The position is not touched here, so a test may
    // set it before calling scan.
    VELK::ParseState& state = VELK::parseState();
    state.builder = &builder;
    state.syntax = syntax;
    // Zero means no start token is pending, so the first velk_lex call already returns a token of
    // the text.
    state.startToken = 0;
    // The input is created before the first velk_lex call and lives until scan returns, covering
    // every call of the loop.
    VELK::ScannerInput input(text.c_str());
    std::vector<Token> tokens;
    // velk_lex returns 0 at the end of the text; the loop stops there and does not record that end
    // marker.
    for (int code = velk_lex(); code != 0; code = velk_lex()) {
        Token token{code, "", 0, velk_lloc.start, velk_lloc.end};
        // velk_lval is read only for the codes whose value it carries: the name for identifiers
        // and type names, the number for naturals.
        if (code == T_ID || code == T_TYPENAME) {
            token.name = velk_lval.name;
        } else if (code == T_NAT) {
            token.number = velk_lval.number;
        }
        tokens.push_back(token);
    }
    // The builder belongs to the caller and may be destroyed right after scan returns, so the
    // state's pointer to it is cleared.
    state.builder = nullptr;
    return tokens;
}

// Scans with a builder of its own that is dropped afterwards, keeping only the token codes.
std::vector<int> codes(const std::string& text, int syntax)
{
    LoggingBuilder builder;
    std::vector<int> result;
    for (const Token& token : scan(text, syntax, builder)) {
        result.push_back(token.code);
    }
    return result;
}

struct ScanCase
{
    const char* text;
    int syntax;
    std::vector<int> expected;
};

class ScannerTable : public testing::TestWithParam<ScanCase>
{};

TEST_P(ScannerTable, Tokens)
{
    const ScanCase& c = GetParam();
    // The whole code sequence is compared, so an extra or a missing token fails the case just as a
    // wrong one does.
    EXPECT_EQ(codes(c.text, c.syntax), c.expected) << "text: " << c.text << " mask " << c.syntax;
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, ScannerTable,
    testing::Values(
        // mask 2: new-syntax models only
        ScanCase{"select progress", newModel, {T_SELECT, T_PROGRESS}},
        ScanCase{"select progress", oldModel, {T_ID, T_ID}},
        ScanCase{"assert before_update", newQuery, {T_ID, T_ID}},
        // mask 3: models of either syntax
        ScanCase{"system urgent", oldModel, {T_SYSTEM, T_URGENT}},
        ScanCase{"system urgent", newQuery, {T_ID, T_ID}},
        // mask 4: queries only
        ScanCase{"deadlock", newModel, {T_ID}}, ScanCase{"deadlock", oldQuery, {T_DEADLOCK}},
        // mask 6: new-syntax models and all queries
        ScanCase{"forall exists", oldQuery, {T_FORALL, T_EXISTS}},
        ScanCase{"forall exists", oldModel, {T_ID, T_ID}},
        // mask 7 everywhere, mask 20 nowhere
        ScanCase{"and imply int", oldQuery, {T_KW_AND, T_KW_IMPLY, T_INT}},
        ScanCase{"inf sup control control_t", newQuery, {T_ID, T_ID, T_ID, T_ID}},
        // mask 32: new-syntax queries only
        ScanCase{"resultset", newQuery, {T_RESULTSET}}, ScanCase{"resultset", newModel, {T_ID}},
        // mask 34 and 35; const reads as the old constant keyword in old models
        ScanCase{"while typedef", newQuery, {T_WHILE, T_TYPEDEF}},
        ScanCase{"while typedef", oldModel, {T_ID, T_ID}},
        ScanCase{"const clock", newModel, {T_CONST, T_CLOCK}},
        ScanCase{"const clock", oldModel, {T_OLDCONST, T_CLOCK}},
        ScanCase{"const init", oldQuery, {T_ID, T_ID}}, ScanCase{"Int INT", newModel, {T_ID, T_ID}}));

// In queries the single letters A, U and W are operator characters, but E alone and longer words
// such as AFoo are identifiers. "A<>+" splits into T_AF and T_PLUS, while "A[]+" and "E<>+" each
// form one token. "=<" is less-or-equal only in old models. "0x1F" reads as the number 0 followed
// by the identifier x1F. A lone carriage return is an unknown symbol.
INSTANTIATE_TEST_SUITE_P(
    Operators, ScannerTable,
    testing::Values(
        ScanCase{"x'", newModel, {T_ID, '\''}},
        ScanCase{"A AFoo AF A<>+", newQuery, {'A', T_ID, T_AF2, T_AF, T_PLUS}},
        ScanCase{"U W E", newQuery, {'U', 'W', T_ID}},
        ScanCase{"A[] E[] E<> A[]+ E<>+ A[]* E<>*",
                 newQuery,
                 {T_AG, T_EG, T_EF, T_AG_PLUS, T_EF_PLUS, T_AG_MULT, T_EF_MULT}},
        ScanCase{"AG EF EG", newQuery, {T_AG2, T_EF2, T_EG2}},
        ScanCase{"a-->b", newQuery, {T_ID, T_LEADSTO, T_ID}},
        ScanCase{"a--b", newQuery, {T_ID, T_DECREMENT, T_ID}},
        ScanCase{"-> -u-> = := ==", newModel, {T_ARROW, T_UNCONTROL_ARROW, T_ASSIGNMENT, T_ASSIGNMENT, T_EQ}},
        ScanCase{"+= -= *= /= %= |= &= ^= <<= >>=",
                 newModel,
                 {T_ASSPLUS, T_ASSMINUS, T_ASSMULT, T_ASSDIV, T_ASSMOD, T_ASSOR, T_ASSAND, T_ASSXOR,
                  T_ASSLSHIFT, T_ASSRSHIFT}},
        ScanCase{
            "<? >? | & ^ << >> || && ! !=",
            newModel,
            {T_MIN, T_MAX, T_OR, '&', T_XOR, T_LSHIFT, T_RSHIFT, T_BOOL_OR, T_BOOL_AND, T_EXCLAM, T_NEQ}},
        ScanCase{"x=<y x=>y", oldModel, {T_ID, T_LEQ, T_ID, T_ID, T_GEQ, T_ID}},
        ScanCase{"x=<y", newModel, {T_ID, T_ERROR, T_ID}},
        ScanCase{".,;:{}[]()?", newModel, {'.', ',', ';', ':', '{', '}', '[', ']', '(', ')', '?'}},
        ScanCase{"0x1F", newModel, {T_NAT, T_ID}}, ScanCase{"a ~ b", newModel, {T_ID, T_ERROR, T_ID}},
        ScanCase{"a\rb", newModel, {T_ID, T_ERROR, T_ID}}));

INSTANTIATE_TEST_SUITE_P(LayoutAndComments, ScannerTable,
                         testing::Values(ScanCase{"a // b */ c\nd", newModel, {T_ID, T_ID}},
                                         ScanCase{"a /* b\n c */ d", newModel, {T_ID, T_ID}},
                                         ScanCase{"a /* // */ still comment\n */ b", newModel, {T_ID, T_ID}},
                                         ScanCase{"a\n\nb", newModel, {T_ID, T_ID}},
                                         ScanCase{"a\n\nb", newQuery, {T_ID, '\n', T_ID}},
                                         ScanCase{"a\r\n\r\nb", oldQuery, {T_ID, '\n', T_ID}},
                                         ScanCase{"a\n// comment\nb", newQuery, {T_ID, '\n', '\n', T_ID}},
                                         ScanCase{"a \\  \n b", newQuery, {T_ID, T_ID}},
                                         ScanCase{"a\t \tb", newQuery, {T_ID, T_ID}}));

TEST(Scanner, NumbersSaturateAtTheLargestInt)
{
    LoggingBuilder builder;
    // 2147483647 is the largest 32-bit int; any larger literal, however many digits it has, reads
    // as that same value.
    const std::vector<Token> tokens = scan("0 2147483647 2147483648 99999999999999999999", newModel, builder);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].number, 0);
    EXPECT_EQ(tokens[1].number, 2147483647);
    EXPECT_EQ(tokens[2].number, 2147483647);
    EXPECT_EQ(tokens[3].number, 2147483647);
}

TEST(Scanner, IdentifiersAreCutToSixtyThreeCharacters)
{
    // 63 characters is the longest name kept whole. The 70-character word shows the cut, and shows
    // that the token's range and the type-name query still cover all 70 characters.
    const std::string limit(63, 'a');
    const std::string longer = std::string(70, 'b');
    LoggingBuilder builder;
    const std::vector<Token> tokens = scan(limit + " " + longer, newModel, builder);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].name, limit);
    EXPECT_EQ(tokens[1].name, std::string(63, 'b'));
    // The whole word is consumed and asked about.
    EXPECT_EQ(tokens[1].end - tokens[1].start, 70);
    EXPECT_EQ(builder.typeQueries.back(), longer);
}

TEST(Scanner, WordsThatTheBuilderKnowsAsTypesAreTypeNames)
{
    LoggingBuilder builder;
    // The builder answers type-name queries from this list; "int" is in it only to show that an
    // active keyword never reaches the builder.
    builder.typeNames = {"T", "int"};
    const std::vector<Token> tokens = scan("T x int", newModel, builder);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].code, T_TYPENAME);
    EXPECT_EQ(tokens[0].name, "T");
    EXPECT_EQ(tokens[1].code, T_ID);
    EXPECT_EQ(tokens[2].code, T_INT);  // an active keyword is never asked about
    EXPECT_EQ(builder.typeQueries, (std::vector<std::string>{"T", "x"}));
}

TEST(Scanner, EveryPieceOfTextAdvancesThePosition)
{
    LoggingBuilder builder;
    // Positions continue from the state's current value, which scan does not reset. From 100, "ab"
    // takes 100 to 102, the blank, the seven-character comment and the next blank take 102 to 111,
    // and "<<=" takes 111 to 114. The newline and two blanks end at 117, and "7" takes 117 to 118.
    VELK::parseState().position = 100;
    const std::vector<Token> tokens = scan("ab /* c */ <<=\n  7", newModel, builder);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].start, 100);
    EXPECT_EQ(tokens[0].end, 102);
    EXPECT_EQ(tokens[1].start, 111);
    EXPECT_EQ(tokens[1].end, 114);
    EXPECT_EQ(tokens[2].start, 117);
    EXPECT_EQ(tokens[2].end, 118);
    // The state's position ends just after the last character read, the same point as the
    // builder's last range end.
    EXPECT_EQ(VELK::parseState().position, 118u);
    // The last setPosition is the range of the last text read.
    EXPECT_EQ(builder.start, 117);
    EXPECT_EQ(builder.end, 118);
}

TEST(Scanner, LineStartsAreReportedAfterTheNewlines)
{
    LoggingBuilder builder;
    VELK::ParseState& state = VELK::parseState();
    state.position = 10;
    state.offset = 0;
    state.line = 1;
    state.path = "/nta/declaration";
    scan("a\n\nb /* x\n */\r\nc", newModel, builder);
    ASSERT_EQ(builder.positions.size(), 3u);
    EXPECT_EQ(builder.positions[0].position, 13);  // after "a\n\n"
    EXPECT_EQ(builder.positions[0].line, 3);
    EXPECT_EQ(builder.positions[1].position, 20);  // the newline inside the comment
    EXPECT_EQ(builder.positions[1].line, 4);
    EXPECT_EQ(builder.positions[2].position, 25);  // after "\r\n"
    EXPECT_EQ(builder.positions[2].offset, 15);
    EXPECT_EQ(builder.positions[2].line, 5);
    EXPECT_EQ(builder.positions[2].path, "/nta/declaration");
}

TEST(Scanner, UnknownSymbolsAreReportedAtTheirOwnRange)
{
    LoggingBuilder builder;
    // The error covers the '~' alone, from 3 to 4, and not the blank or the word before it.
    VELK::parseState().position = 0;
    scan("ab ~", newModel, builder);
    ASSERT_EQ(builder.errors.size(), 1u);
    EXPECT_EQ(builder.errors[0].message, "Unknown symbol");
    EXPECT_EQ(builder.errors[0].start, 3);
    EXPECT_EQ(builder.errors[0].end, 4);
}

TEST(Scanner, UnclosedCommentIsReportedAndTheNextTextScansNormally)
{
    LoggingBuilder builder;
    VELK::parseState().position = 0;
    EXPECT_EQ(codes("x /* a // b */ c", newModel), std::vector<int>{T_ID});
    scan("/* a // b */ c", newModel, builder);
    ASSERT_EQ(builder.errors.size(), 1u);
    EXPECT_EQ(builder.errors[0].message, "Unclosed comment.");
    EXPECT_EQ(codes("a b", newModel), (std::vector<int>{T_ID, T_ID}));
}

TEST(Scanner, PendingStartTokenComesFirstAndOnlyOnce)
{
    LoggingBuilder builder;
    VELK::ParseState& state = VELK::parseState();
    state.builder = &builder;
    state.syntax = newModel;
    // A pending start token is returned before any text and only once, so the second call already
    // reads x and the third reaches the end.
    state.startToken = T_EXPRESSION;
    VELK::ScannerInput input("x");
    EXPECT_EQ(velk_lex(), T_EXPRESSION);
    EXPECT_EQ(velk_lex(), T_ID);
    EXPECT_EQ(velk_lex(), 0);
    state.builder = nullptr;
}

TEST(Keywords, TestIgnoresTheNeverBit)
{
    // inf and control_t scan as identifiers in every syntax in the table above, yet isKeyword
    // still counts them, as it does "state". "select", "States" and "x" are not keywords here.
    EXPECT_TRUE(VELK::isKeyword("inf", VELK::SYNTAX_XML_NAMES));
    EXPECT_TRUE(VELK::isKeyword("control_t", VELK::SYNTAX_XML_NAMES));
    EXPECT_TRUE(VELK::isKeyword("state", VELK::SYNTAX_XML_NAMES));
    EXPECT_FALSE(VELK::isKeyword("select", VELK::SYNTAX_XML_NAMES));
    EXPECT_FALSE(VELK::isKeyword("States", VELK::SYNTAX_XML_NAMES));
    EXPECT_FALSE(VELK::isKeyword("x", 0xff));
}

}  // namespace
