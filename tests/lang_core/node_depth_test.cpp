// The nesting depth that expression and type nodes record, and the release of trees of any
// depth without recursion.

#include "lang/core/expression.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <gtest/gtest.h>

using namespace VELK;

namespace {
const source_range_t here(1, 2);

expression_t one() { return expression_t::createConstant(1, here); }

// 1 + 1 + ... + 1 with the given number of additions, built as the parser builds a
// left-associative chain; every right operand is the same shared constant.
expression_t leftChain(int additions)
{
    const expression_t constant = one();
    expression_t chain = constant;
    for (int i = 0; i < additions; ++i) {
        chain = expression_t::createBinary(ExprKind::PLUS, chain, constant, here);
    }
    return chain;
}
}

TEST(NodeDepth, CountsSubExpressionsTypesAndBounds)
{
    EXPECT_EQ(0, expression_t().getDepth());
    EXPECT_EQ(0, type_t().getDepth());

    const type_t integer = type_t::makeLeaf(TypeKind::INT);
    EXPECT_EQ(1, integer.getDepth());
    // A constant carries its int type below it.
    EXPECT_EQ(2, one().getDepth());
    EXPECT_EQ(3, expression_t::createBinary(ExprKind::PLUS, one(), one(), here).getDepth());
    EXPECT_EQ(11, leftChain(9).getDepth());

    // A range's bounds hang below bound holders: range -> holder -> bound -> its type.
    const type_t ranged = type_t::createRange(integer, leftChain(9), one());
    EXPECT_EQ(13, ranged.getDepth());
    EXPECT_EQ(14, type_t::createLabel(ranged, "t").getDepth());

    // An identifier reaches its symbol's type, so walks that follow it stay counted.
    frame_t frame = frame_t::createFrame();
    const expression_t x = expression_t::createIdentifier(frame.addSymbol("x", ranged), here);
    EXPECT_EQ(14, x.getDepth());
    EXPECT_EQ(15, expression_t::createUnary(ExprKind::NEGATE, x, here).getDepth());
}

TEST(NodeDepth, CopiesKeepOrRecomputeTheirDepth)
{
    frame_t frame = frame_t::createFrame();
    const symbol_t v = frame.addSymbol("v", type_t::makeLeaf(TypeKind::INT));
    const expression_t shallow =
        expression_t::createBinary(ExprKind::MULT, expression_t::createIdentifier(v, here), one(), here);
    ASSERT_EQ(3, shallow.getDepth());

    EXPECT_EQ(3, shallow.clone().getDepth());
    const expression_t substituted = shallow.subst(v, leftChain(20));
    EXPECT_EQ(23, substituted.getDepth());

    const type_t bounded =
        type_t::createRange(type_t::makeLeaf(TypeKind::INT), one(), expression_t::createIdentifier(v, here));
    EXPECT_EQ(4, bounded.getDepth());
    EXPECT_EQ(24, bounded.substitute(v, leftChain(20)).getDepth());
}

// Releasing a chain used to recurse once per node: 300,000 nodes overflowed the stack.
TEST(NodeRelease, DeepExpressionGoesWithoutRecursion)
{
    expression_t chain = leftChain(500000);
    EXPECT_EQ(500002, chain.getDepth());

    // A part still held elsewhere outlives the rest of the chain, sub-expressions included.
    expression_t middle = chain;
    for (int i = 0; i < 250000; ++i) {
        middle = middle.get(0);
    }
    chain = expression_t();
    EXPECT_EQ(250002, middle.getDepth());
    EXPECT_EQ(250001, middle.get(0).getDepth());
    EXPECT_EQ(1, middle.get(1).getValue());
    middle = expression_t();
}

TEST(NodeRelease, DeepTypeGoesWithoutRecursion)
{
    type_t chain = type_t::makeLeaf(TypeKind::INT);
    for (int i = 0; i < 500000; ++i) {
        chain = type_t::createLabel(chain, "t");
    }
    EXPECT_EQ(500001, chain.getDepth());
    type_t inner = chain;
    for (int i = 0; i < 499999; ++i) {
        inner = inner[0];
    }
    chain = type_t();
    EXPECT_EQ(2, inner.getDepth());
    EXPECT_TRUE(inner.isKind(TypeKind::INT));
}
