/*
 * Tests how expressions and types become text. Expressions get the fewest parentheses that
 * precedence and associativity allow, old syntax writes := for plain assignment, and a code with
 * no precedence throws "Strange expression". It also checks that long sums print in full, the
 * capacity steps of TextBuffer, and the parenthesised form type_t::toString gives each type kind.
 */
#include "lang/core/expression.h"
#include "lang/core/text_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace VELK;
using namespace VELK::ExprKind;

namespace {
const source_range_t at(0, 0);

class ExpressionText : public ::testing::Test
{
protected:
    frame_t frame = frame_t::createFrame();
    const type_t intType = type_t::makeLeaf(TypeKind::INT);

    // A name already in the frame reuses its symbol, so every id("a") within one test refers to
    // the same int symbol.
    expression_t id(const std::string& name)
    {
        symbol_t s;
        if (!frame.resolve(name, s)) {
            s = frame.addSymbol(name, intType);
        }
        return expression_t::createIdentifier(s, at);
    }
    static expression_t nat(int v) { return expression_t::createConstant(v, at); }
    static expression_t un(int kind, const expression_t& e) { return expression_t::createUnary(kind, e, at); }
    static expression_t bin(int kind, const expression_t& l, const expression_t& r)
    {
        return expression_t::createBinary(kind, l, r, at);
    }
    static expression_t ter(int kind, const expression_t& a, const expression_t& b, const expression_t& c)
    {
        return expression_t::createTernary(kind, a, b, c, at);
    }
    static expression_t nary(int kind, const std::vector<expression_t>& subs)
    {
        return expression_t::createNary(kind, subs, at);
    }
};
}

TEST_F(ExpressionText, FewestParentheses)
{
    // s has two fields, x and y, so dot index 1 prints as s.y and index 2 names no field.
    const type_t point = type_t::createRecord({intType, intType}, {"x", "y"}, at);
    const symbol_t s = frame.addSymbol("s", point);
    const expression_t sid = expression_t::createIdentifier(s, at);
    // k's range type appears inside the quantifier text as (range (int) "0" "3").
    const symbol_t k = frame.addSymbol("k", type_t::createRange(intType, nat(0), nat(3), at));
    const expression_t kid = expression_t::createIdentifier(k, at);

    struct Row
    {
        expression_t e;
        const char* text;
    };
    // Subtraction is left-associative: a - b - c needs no parentheses, but a - (b - c) does.
    // Assignment and inline-if put parentheses around a nested operand of their own kind on either
    // side, e.g. x = (y = 1).
    const Row rows[] = {
        {bin(PLUS, id("a"), bin(MULT, id("b"), id("c"))), "a + b * c"},
        {bin(MULT, bin(PLUS, id("a"), id("b")), id("c")), "(a + b) * c"},
        {bin(MINUS, id("a"), bin(MINUS, id("b"), id("c"))), "a - (b - c)"},
        {bin(MINUS, bin(MINUS, id("a"), id("b")), id("c")), "a - b - c"},
        {bin(BITWISE_OR, bin(BITWISE_AND, id("a"), id("b")), bin(XOR, id("c"), id("d"))), "a & b | c ^ d"},
        {bin(BITWISE_AND, id("a"), bin(BITWISE_OR, id("b"), id("c"))), "a & (b | c)"},
        {bin(MAX, bin(LSHIFT, id("a"), nat(2)), id("b")), "a << 2 >? b"},
        {bin(LSHIFT, id("a"), bin(MIN, nat(2), id("b"))), "a << (2 <? b)"},
        {bin(AND, bin(LEQ, id("a"), id("b")), bin(NEQ, id("c"), nat(0))), "a <= b && c != 0"},
        {bin(EQ, bin(LT, id("a"), id("b")), bin(GT, id("c"), id("d"))), "a < b == c > d"},
        {bin(ASSIGN, id("x"), bin(ASSIGN, id("y"), nat(1))), "x = (y = 1)"},
        {bin(ASSRSHIFT, id("x"), bin(DIV, id("y"), bin(MOD, id("z"), nat(3)))), "x >>= y / (z % 3)"},
        {bin(ASSIGN, id("x"), nary(LIST, {nat(1), nat(2)})), "x = ({ 1, 2 })"},
        {ter(INLINE_IF, id("c"), ter(INLINE_IF, id("d"), id("e"), id("f")), id("g")), "c ? (d ? e : f) : g"},
        {ter(INLINE_IF, ter(INLINE_IF, id("c"), id("e"), id("f")), id("a"), id("b")), "(c ? e : f) ? a : b"},
        {ter(INLINE_IF, bin(OR, id("c"), id("d")), id("a"), id("b")), "c || d ? a : b"},
        {un(NOT, bin(AND, id("a"), id("b"))), "!(a && b)"},
        {un(NOT, id("a")), "!a"},
        {un(POST_INCREMENT, id("i")), "i++"},
        {un(PRE_INCREMENT, id("i")), "++i"},
        {un(POST_DECREMENT, id("i")), "i--"},
        {un(PRE_DECREMENT, id("i")), "--i"},
        {un(NEGATE, id("x")), "-x"},
        {un(NEGATE, bin(PLUS, id("x"), nat(1))), "-(x + 1)"},
        {un(PRE_INCREMENT, bin(ARRAY, id("a"), bin(PLUS, id("i"), nat(1)))), "++a[i + 1]"},
        {bin(EQ, un(RATE, id("x")), nat(0)), "x' == 0"},
        {nary(CALL, {id("f")}), "f()"},
        {nary(CALL, {id("f"), id("a"), bin(PLUS, id("b"), nat(1))}), "f(a, b + 1)"},
        {nary(LIST, {nat(1), nat(2), nat(3)}), "{ 1, 2, 3 }"},
        {expression_t::createSync(id("ch"), 1, at), "ch!"},
        {expression_t::createSync(id("ch"), 0, at), "ch?"},
        {expression_t::createSync(bin(ARRAY, id("ch"), id("i")), 2, at), "ch[i]"},
        {bin(COMMA, bin(ASSIGN, id("x"), nat(1)), id("y")), "x = 1, y"},
        {bin(ASSIGN, id("x"), bin(COMMA, id("y"), id("z"))), "x = (y, z)"},
        {expression_t::createDot(sid, 1, at), "s.y"},
        {expression_t::createDot(sid, 2, at), ""},  // no such field: nothing is written
        {bin(ASSIGN, expression_t::createDot(bin(ARRAY, id("a"), id("i")), 0, at), nat(3)), " = 3"},
        {bin(FORALL, kid, bin(GT, bin(ARRAY, id("a"), kid), nat(0))),
         "forall (k:(range (int) \"0\" \"3\")) a[k] > 0"},
        {bin(EXISTS, kid, id("p")), "exists (k:(range (int) \"0\" \"3\")) p"},
        {nat(-5), "-5"},
        {nat(INT_MIN), "-2147483648"},
        {expression_t::createDeadlock(at), "deadlock"},
        {un(EF, id("p")), "E<> p"},
        {un(EG, id("p")), "E[] p"},
        {un(AF, id("p")), "A<> p"},
        {un(AG, bin(OR, id("p"), expression_t::createDeadlock(at))), "A[] p || deadlock"},
        {bin(LEADSTO, id("p"), id("q")), "p --> q"},
        {un(AG_MULT, id("p")), "A[]* p"},
        {un(EF_MULT, id("p")), "E<>* p"},
        {un(EF_PLUS, id("p")), "E<>+ p"},
        {un(AG_PLUS, id("p")), "A[]+ p"},
        {bin(EF2, id("p"), id("q")), "EF p"},
        {bin(EG2, id("p"), id("q")), "EG p"},
        {bin(AF2, id("p"), id("q")), "AF p"},
        {bin(AG2, id("p"), id("q")), "AG p"},
        {ter(UNTIL, id("p"), id("q"), id("r")), "A[p U q] "},
        {ter(WEAK_UNTIL, id("p"), id("q"), id("r")), "A[p W q] "},
        {un(CONTROL, id("p")), "control: p"},
        {un(CONTROL_EF, id("p")), "E<> control: p"},
        {ter(CONTROL_T, id("a"), id("b"), id("p")), "control_t*(a,b): p"},
        {expression_t(), ""},
    };
    // Each row compares the exact text, spaces included.
    for (const Row& row : rows) {
        EXPECT_EQ(row.text, row.e.toString());
    }
}

TEST_F(ExpressionText, OldSyntaxChangesOnlyPlainAssignment)
{
    // Old syntax writes := at every level of plain assignment, while compound operators such as +=
    // are printed unchanged.
    const expression_t chained = bin(ASSIGN, id("x"), bin(ASSIGN, id("y"), nat(1)));
    EXPECT_EQ("x := (y := 1)", chained.toString(true));
    const expression_t nested = nary(CALL, {id("f"), bin(ASSIGN, id("a"), bin(ASSPLUS, id("b"), nat(2)))});
    EXPECT_EQ("f(a := (b += 2))", nested.toString(true));
    EXPECT_EQ("f(a = (b += 2))", nested.toString(false));

    // Streaming an expression prints the new syntax, with = rather than :=.
    std::ostringstream out;
    out << chained;
    EXPECT_EQ("x = (y = 1)", out.str());
}

TEST_F(ExpressionText, AKindlessCodeIsAStrangeExpression)
{
    // Precedence 110 and -1 are returned as values; each code in the loop has no entry and throws
    // std::runtime_error.
    EXPECT_EQ(110, expression_t::getPrecedence(CALL));
    EXPECT_EQ(-1, expression_t::getPrecedence(LIST));
    for (int code : {-1, 15, 19, 26, 33, 51, 59, 75, 79, 83, 511, 524, 528}) {
        EXPECT_THROW(expression_t::getPrecedence(code), std::runtime_error) << code;
    }
    // Code 524, one of the throwing codes above, sits two levels down, under NOT inside PLUS, and
    // the error still reaches the top-level toString call.
    const expression_t strange = bin(PLUS, id("a"), un(NOT, expression_t(524, at)));
    try {
        strange.toString();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ("Strange expression", error.what());
    }
    // Even a sub-expression written without parentheses is looked up first.
    EXPECT_THROW(nary(CALL, {id("f"), expression_t(1000, at)}).toString(), std::runtime_error);
}

TEST_F(ExpressionText, LongTextsPrintInFull)
{
    // A left-nested chain of 100 additions prints with no parentheses, so the expected text is
    // just the names joined by " + ".
    expression_t sum = id("v0");
    std::string expected = "v0";
    for (int n = 1; n < 100; ++n) {
        const std::string name = "v" + std::to_string(n);
        sum = bin(PLUS, sum, id(name));
        expected += " + " + name;
    }
    EXPECT_EQ(expected, sum.toString());
}

TEST(TextBuffer, GrowsByFourForTextsAndByTwoForCharacters)
{
    TextBuffer buffer;
    // A new buffer has 16 bytes of room and holds the empty string.
    EXPECT_EQ(16u, buffer.capacity());
    EXPECT_STREQ("", buffer.c_str());
    buffer.append(std::string(14, 'a'));  // 14 + terminator fit in 16
    EXPECT_EQ(16u, buffer.capacity());
    buffer.append('b');  // two bytes free: no growth
    EXPECT_EQ(16u, buffer.capacity());
    buffer.append('c');  // one byte free: doubles
    EXPECT_EQ(32u, buffer.capacity());
    // 116 bytes plus the terminator do not fit in 32 or 64, so one step multiplies the capacity by
    // four, from 32 to 128.
    buffer.append(std::string(100, 'd'));  // 32 -> 128
    EXPECT_EQ(128u, buffer.capacity());
    EXPECT_EQ(116u, buffer.length());
    EXPECT_EQ(std::string(14, 'a') + "bc" + std::string(100, 'd'), buffer.str());
    // The text is still null-terminated after growing.
    EXPECT_EQ('\0', buffer.c_str()[buffer.length()]);
}

TEST(TypeText, KindsAndEntries)
{
    const type_t intType = type_t::makeLeaf(TypeKind::INT);
    struct Row
    {
        type_t type;
        const char* text;
    };
    // The empty type prints as unknown with no parentheses, while a leaf of kind UNKNOWN prints as
    // (unknown). Kinds with no name print as type followed by their numeric code.
    const Row rows[] = {
        {type_t(), "unknown"},
        {type_t::makeLeaf(TypeKind::UNKNOWN), "(unknown)"},
        {intType, "(int)"},
        {type_t::createRange(intType, expression_t::createConstant(0, at),
                             expression_t::createConstant(4, at), at),
         "(range (int) \"0\" \"4\")"},
        {type_t::createRecord({intType}, {"x"}, at), "(struct x:(int))"},
        {type_t::createPrefix(intType, TypeKind::CONST), "(const (int))"},
        {type_t::makeLeaf(TypeKind::RATEINVARIANT), "(type(610))"},
        {type_t::createPrefix(type_t(), TypeKind::META), "(type(662) unknown)"},
        {type_t::makeLeaf(999), "(type(999))"},
        {type_t::createArray(type_t::makeLeaf(TypeKind::CHANNEL), type_t::makeLeaf(TypeKind::SCALAR), at),
         "(array (channel) (scalar))"},
        {type_t::createTypedef("T", type_t::makeLeaf(TypeKind::CLOCK), at), "(def T:(clock))"},
        {type_t::createLabel(type_t::makeLeaf(TypeKind::BOOL), "B", at), "(label B:(bool))"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.text, row.type.toString());
    }
    std::ostringstream out;
    // Streaming a type gives the same text as toString.
    out << type_t::makeLeaf(TypeKind::FORMULA);
    EXPECT_EQ("(formula)", out.str());
}
