/*
 * Tests how frame_t scopes names. Each fixture builds a chain of frames in which global is the
 * parent of local and local is the parent of block. The tests add symbols and resolve names up the
 * chain, check which owner frame a symbol reports, and copy symbols with add or move them with
 * moveTo. A later symbol of a name hides an earlier one, while getIndexOf looks only at its own
 * frame.
 */
#include "lang/core/symbols.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace VELK;

namespace {
// One shared leaf type, because the type plays no part in the scoping rules tested here.
const type_t intType = type_t::makeLeaf(TypeKind::INT);

class Frames : public ::testing::Test
{
protected:
    // The members are initialised in declaration order, so global exists before local is created
    // under it, and local exists before block.
    frame_t global = frame_t::createFrame();
    frame_t local = frame_t::createFrame(global);
    frame_t block = frame_t::createFrame(local);
};
}

TEST_F(Frames, TheNewestSymbolOfANameWins)
{
    const symbol_t first = local.addSymbol("x", intType);
    // A second "x" is appended rather than replacing the first: the size becomes 2, getIndexOf
    // answers the later slot 1, and slot 0 still holds first.
    const symbol_t second = local.addSymbol("x", intType);
    EXPECT_EQ(2u, local.getSize());
    EXPECT_EQ(1, local.getIndexOf("x"));
    EXPECT_TRUE(local[0] == first);

    symbol_t found;
    ASSERT_TRUE(local.resolve("x", found));
    EXPECT_TRUE(found == second);
    // addSymbol makes the receiving frame the symbol's owner.
    EXPECT_TRUE(first.getFrame() == local);
}

TEST_F(Frames, EmptyNamesAreAppendedButNotIndexed)
{
    const symbol_t anonymous = local.addSymbol("", intType);
    EXPECT_EQ(1u, local.getSize());
    // A missing name gives -1. An empty name is never indexed, so it cannot be resolved even
    // though it fills slot 0.
    EXPECT_EQ(-1, local.getIndexOf(""));
    symbol_t found;
    EXPECT_FALSE(local.resolve("", found));
    EXPECT_TRUE(local[0] == anonymous);
    // operator[] checks bounds: index 1 in a frame of size 1 throws out_of_range.
    EXPECT_THROW(local[1], std::out_of_range);
}

TEST_F(Frames, LookupFallsBackToTheNearestAncestor)
{
    const symbol_t outer = global.addSymbol("x", intType);
    const symbol_t y = global.addSymbol("y", intType);
    const symbol_t inner = local.addSymbol("x", intType);

    symbol_t found;
    // block has no "x", so resolve climbs to local and finds inner there, before it would reach
    // outer in global.
    ASSERT_TRUE(block.resolve("x", found));
    EXPECT_TRUE(found == inner);
    ASSERT_TRUE(block.resolve("y", found));
    EXPECT_TRUE(found == y);
    // getIndexOf does not climb the chain. "y" resolves from block through global, but block
    // itself has no index for it.
    EXPECT_EQ(-1, block.getIndexOf("y"));
    ASSERT_TRUE(global.resolve("x", found));
    EXPECT_TRUE(found == outer);

    EXPECT_TRUE(block.getParent() == local);
    EXPECT_TRUE(block.getParent().getParent() == global);
    EXPECT_FALSE(global.hasParent());
    // The root frame has no parent, and asking it for one throws rather than returning an empty
    // frame.
    EXPECT_THROW(global.getParent(), NoParentException);
}

TEST_F(Frames, AFailedResolveLeavesTheOutParameterAlone)
{
    const symbol_t before = global.addSymbol("z", intType);
    symbol_t out = before;
    // The name exists nowhere in the chain, so resolve answers false and leaves out unchanged.
    EXPECT_FALSE(block.resolve("missing", out));
    EXPECT_TRUE(out == before);
    // A fresh parentless frame cannot see global's "z", so the out parameter is again left as it
    // was.
    EXPECT_FALSE(frame_t::createFrame().resolve("z", out));
    EXPECT_TRUE(out == before);
}

TEST_F(Frames, MoveToReownsTheSymbols)
{
    // parameters is a sibling of local, since both hang off global.
    frame_t parameters = frame_t::createFrame(global);
    const symbol_t outer = global.addSymbol("g", intType);
    const symbol_t a = parameters.addSymbol("a", intType);
    const symbol_t shadow = parameters.addSymbol("b", intType);
    const symbol_t old = local.addSymbol("b", intType);
    const symbol_t borrowed = global.addSymbol("c", intType);
    // local holds old and borrowed before the move; add copies borrowed in without changing its
    // owner.
    local.add(borrowed);

    parameters.moveTo(local);

    // moveTo empties the source frame. Trace: local had 2 symbols, and a and shadow are appended
    // to it, giving the 4 checked below.
    EXPECT_EQ(0u, parameters.getSize());
    symbol_t found;
    EXPECT_FALSE(parameters.resolve("a", found));
    ASSERT_TRUE(parameters.resolve("g", found));  // the parent still answers
    EXPECT_TRUE(found == outer);

    EXPECT_EQ(4u, local.getSize());
    EXPECT_TRUE(a.getFrame() == local);
    EXPECT_TRUE(shadow.getFrame() == local);
    ASSERT_TRUE(local.resolve("b", found));
    // The moved symbols come after local's own, so the moved "b" (shadow) hides old.
    EXPECT_TRUE(found == shadow);
    EXPECT_TRUE(old.getFrame() == local);
    EXPECT_TRUE(borrowed.getFrame() == global);  // add keeps the owner
}

TEST_F(Frames, MovingAFrameToItselfLosesNothing)
{
    const symbol_t a = local.addSymbol("a", intType);
    // Moving a frame into itself must keep its symbols rather than empty the frame.
    local.moveTo(local);
    EXPECT_EQ(1u, local.getSize());
    symbol_t found;
    ASSERT_TRUE(local.resolve("a", found));
    EXPECT_TRUE(found == a);
}

TEST_F(Frames, AddingAFrameAppendsItsSymbolsInOrder)
{
    const symbol_t a = global.addSymbol("a", intType);
    const symbol_t b = global.addSymbol("b", intType);
    local.add(global);
    local.add(local);  // terminates: takes the size first
    ASSERT_EQ(4u, local.getSize());
    // Adding global copies a and b in order. Adding local to itself appends its first 2 entries
    // once, giving a, b, a, b.
    EXPECT_TRUE(local[0] == a && local[1] == b && local[2] == a && local[3] == b);
    // The later copy of "b", in slot 3, is the one indexed.
    EXPECT_EQ(3, local.getIndexOf("b"));
    EXPECT_TRUE(a.getFrame() == global);
}

TEST(Symbols, TypeAndDataCanBeReplaced)
{
    frame_t frame = frame_t::createFrame();
    int record = 0;
    symbol_t symbol = frame.addSymbol("x", intType);
    // A symbol added without data reports a null data pointer.
    EXPECT_EQ(nullptr, symbol.getData());
    symbol.setData(&record);
    symbol.setType(type_t::makeLeaf(TypeKind::CLOCK));
    // Handles share one symbol record, so data and type set through symbol are seen through
    // frame[0].
    const symbol_t& view = frame[0];
    EXPECT_EQ(&record, view.getData());
    EXPECT_EQ(TypeKind::CLOCK, view.getType().getKind());
}
