/*
 * Tests what each expression factory stores in a node: its kind, value, type, position and
 * sub-expressions. It also checks that the number of slots follows the kind rather than the
 * arguments passed. Nodes whose kind asks for more sub-expressions than they were given are
 * checked under reading, symbol collection, cloning, substitution and printing.
 */
#include "lang/core/expression.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace VELK;

namespace {
const source_range_t here(3, 9);
}

TEST(ExpressionFactories, LeavesCarryTheirTypes)
{
    const expression_t five = expression_t::createConstant(5, here);
    EXPECT_EQ(513, five.getKind());
    EXPECT_EQ(5, five.getValue());
    EXPECT_EQ(TypeKind::INT, five.getType().getKind());
    // The constant's int type is made without a position, so it reports source_range_t(0, -1)
    // while the node itself keeps here.
    EXPECT_EQ(source_range_t(0, -1), five.getType().getPosition());
    EXPECT_EQ(here, five.getPosition());
    EXPECT_EQ(0, five.getSize());

    const expression_t deadlock = expression_t::createDeadlock(here);
    EXPECT_EQ(ExprKind::DEADLOCK, deadlock.getKind());
    EXPECT_EQ(TypeKind::CONSTRAINT, deadlock.getType().getKind());

    // An identifier with an empty symbol is still an ID node, but its type is unknown and it
    // prints as nothing.
    const expression_t anonymous = expression_t::createIdentifier(symbol_t(), here);
    EXPECT_EQ(ExprKind::ID, anonymous.getKind());
    EXPECT_TRUE(anonymous.getType().isUnknown());
    EXPECT_EQ("", anonymous.toString());

    frame_t frame = frame_t::createFrame();
    const type_t clock = type_t::makeLeaf(TypeKind::CLOCK);
    const expression_t x = expression_t::createIdentifier(frame.addSymbol("x", clock), here);
    EXPECT_TRUE(x.getType() == clock);
}

TEST(ExpressionFactories, SubExpressionsAndValues)
{
    const expression_t ch = expression_t::createConstant(0, here);
    const expression_t send = expression_t::createSync(ch, 1, here);
    // A sync stores its direction as the node's value, 1 here, and its channel as its only
    // sub-expression.
    EXPECT_EQ(1, send.getValue());
    EXPECT_EQ(1, send.getSize());
    EXPECT_TRUE(send.getType().isUnknown());
    EXPECT_TRUE(send[0] == ch);

    const expression_t list = expression_t::createNary(ExprKind::LIST, {}, here);
    // An empty LIST has value 0 and no sub-expressions.
    EXPECT_EQ(0, list.getValue());
    EXPECT_EQ(0, list.getSize());

    const type_t boolType = type_t::makeLeaf(TypeKind::BOOL);
    const expression_t call = expression_t::createNary(ExprKind::CALL, {ch, ch, ch}, here, boolType);
    EXPECT_EQ(3, call.getSize());
    EXPECT_TRUE(call.getType() == boolType);

    const expression_t ite = expression_t::createTernary(ExprKind::INLINE_IF, ch, send, list, here);
    EXPECT_TRUE(ite.get(0) == ch && ite.get(1) == send && ite.get(2) == list);

    // createDot stores the field index 4 as the value and the record expression as the single
    // sub-expression.
    const expression_t dot = expression_t::createDot(ch, 4, here, boolType);
    EXPECT_EQ(4, dot.getValue());
    EXPECT_EQ(1, dot.getSize());
}

TEST(ExpressionFactories, SizeFollowsTheKindTable)
{
    const expression_t a = expression_t::createConstant(1, here);
    // The size comes from the kind: UNTIL reports three, EF2 two and RATE one; the unlisted code
    // 100 and the empty expression report zero.
    EXPECT_EQ(3, expression_t::createTernary(ExprKind::UNTIL, a, a, a, here).getSize());
    EXPECT_EQ(2, expression_t::createBinary(ExprKind::EF2, a, a, here).getSize());
    EXPECT_EQ(1, expression_t::createUnary(ExprKind::RATE, a, here).getSize());
    EXPECT_EQ(0, expression_t::createUnary(100, a, here).getSize());  // no kind
    EXPECT_EQ(0, expression_t().getSize());
}

// A node whose kind asks for more sub-expressions than it holds (the plain constructor makes
// none, createUnary does not check the kind) must not be read beyond its slots.
TEST(ExpressionFactories, MissingSlotsAreNeverRead)
{
    const expression_t bare(ExprKind::PLUS, here);
    const expression_t one =
        expression_t::createUnary(ExprKind::MINUS, expression_t::createConstant(1, here), here);
    for (const expression_t& e : {bare, one}) {
        // Both nodes report two slots, though the first holds none and the second holds one.
        EXPECT_EQ(2, e.getSize());
        // get returns an empty expression for a missing slot, while operator[] throws
        // std::out_of_range.
        EXPECT_TRUE(e.get(1).empty());
        EXPECT_THROW(e[1], std::out_of_range);
        std::set<symbol_t> symbols;
        e.collectReadSymbols(symbols);
        e.collectWrittenSymbols(symbols);
        EXPECT_TRUE(symbols.empty());
        EXPECT_TRUE(e.equal(e.clone()));
        EXPECT_TRUE(e.subst(symbol_t(), expression_t()).equal(e));
    }
    // Missing operands print as nothing, so only the operator and its surrounding spaces remain.
    EXPECT_EQ(" + ", bare.toString());
    EXPECT_EQ("1 - ", one.toString());
}
