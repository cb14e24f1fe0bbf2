/*
 * Tests the value semantics of the handle types expression_t, type_t, symbol_t and frame_t. Copies
 * of a handle share one node, so a change made through one copy shows in all of them.
 * Self-assignment keeps the node, a shared sub-expression outlives a tree that used it, and a
 * symbol outlives its frame without owning its data. The tests also check how equality and
 * ordering treat empty handles.
 */
#include "lang/core/expression.h"
#include "lang/core/symbols.h"
#include "lang/core/type.h"

#include <gtest/gtest.h>

using namespace VELK;

namespace {
// Every expression built in this file uses this range.
const source_range_t here(1, 2);

expression_t plus(const expression_t& a, const expression_t& b)
{
    return expression_t::createBinary(ExprKind::PLUS, a, b, here);
}
}

TEST(Handles, CopiesShareOneNode)
{
    expression_t a = expression_t::createConstant(1, here);
    expression_t b = a;
    EXPECT_TRUE(a == b);
    // b shares a's node, so the type set through b is seen through a.
    b.setType(type_t::makeLeaf(TypeKind::BOOL));
    EXPECT_EQ(TypeKind::BOOL, a.getType().getKind());

    expression_t sum = plus(a, a);
    expression_t alias = sum;
    // Replacing operand 1 through alias changes the node that sum also points to.
    alias[1] = expression_t::createConstant(7, here);
    EXPECT_EQ("1 + 7", sum.toString());
}

TEST(Handles, SelfAssignmentKeepsTheRecord)
{
    frame_t frame = frame_t::createFrame();
    symbol_t symbol = frame.addSymbol("x", type_t::makeLeaf(TypeKind::INT));
    expression_t expression =
        plus(expression_t::createIdentifier(symbol, here), expression_t::createConstant(2, here));
    type_t type = type_t::createPrefix(type_t::makeLeaf(TypeKind::INT), TypeKind::CONST);

    // Through aliases so the compiler sees no self-assignment to warn about.
    const expression_t& sameExpression = expression;
    const type_t& sameType = type;
    const symbol_t& sameSymbol = symbol;
    const frame_t& sameFrame = frame;
    // Each handle is assigned from itself through a reference. It must keep its node rather than
    // release it and then copy from the released node.
    expression = sameExpression;
    type = sameType;
    symbol = sameSymbol;
    frame = sameFrame;

    EXPECT_EQ("x + 2", expression.toString());
    EXPECT_EQ("(const (int))", type.toString());
    EXPECT_EQ("x", symbol.getName());
    EXPECT_EQ(1u, frame.getSize());
}

TEST(Handles, ReleasingATreeKeepsASharedSubExpressionAlive)
{
    expression_t shared = plus(expression_t::createConstant(1, here), expression_t::createConstant(2, here));
    {
        expression_t tree = plus(shared, plus(shared, expression_t::createConstant(3, here)));
        // The nested sum on the right is printed in parentheses; the left operand is not.
        EXPECT_EQ("1 + 2 + (1 + 2 + 3)", tree.toString());
    }
    // shared still holds a reference of its own, so releasing tree leaves its node valid.
    EXPECT_EQ("1 + 2", shared.toString());
}

TEST(Handles, DroppingTheFrameAndSymbolLeavesTheDataRecordAlone)
{
    int record = 42;
    symbol_t symbol;
    {
        frame_t frame = frame_t::createFrame();
        symbol = frame.addSymbol("x", type_t::makeLeaf(TypeKind::INT), &record);
    }
    // The symbol's name and data stay readable after its frame has been destroyed.
    EXPECT_EQ("x", symbol.getName());
    EXPECT_EQ(&record, symbol.getData());
    symbol = symbol_t();
    // Dropping the last handle does not touch the data record, so the symbol does not own it.
    EXPECT_EQ(42, record);
}

TEST(Handles, ComparisonOfEmptyHandles)
{
    const expression_t none;
    const expression_t some = expression_t::createConstant(0, here);
    EXPECT_TRUE(none == expression_t());
    // An empty expression handle orders neither before nor after a constant.
    EXPECT_FALSE(none < some);
    EXPECT_FALSE(some < none);
    EXPECT_FALSE(none < none);

    const type_t unknown;
    const type_t leaf = type_t::makeLeaf(TypeKind::INT);
    // type_t orders differently from expression_t: the empty type sorts before a leaf.
    EXPECT_TRUE(unknown < leaf);
    EXPECT_FALSE(leaf < unknown);
    EXPECT_TRUE(unknown == type_t());
    // Two separate makeLeaf calls of the same kind give unequal handles, so equality goes by node
    // and not by kind.
    EXPECT_TRUE(leaf != type_t::makeLeaf(TypeKind::INT));

    frame_t frame = frame_t::createFrame();
    const symbol_t x = frame.addSymbol("x", type_t());
    const symbol_t y = frame.addSymbol("x", type_t());
    // The same name and type still make two distinct symbols, and exactly one of x < y and y < x
    // holds.
    EXPECT_TRUE(x != y);
    EXPECT_TRUE((x < y) != (y < x));
    EXPECT_TRUE(x == frame[0]);
}
