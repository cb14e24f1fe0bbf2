// Interned edge tuples: identity of equal tuples, order, the empty tuple and clearing.
#include <vector>

#include <gtest/gtest.h>

#include "runtime/edge.h"
#include "runtime/edge_tuple.h"

namespace {

// Each test gets four fresh edges. The destructor clears the static intern table so no tuples
// carry over into the next test.
class EdgeTupleTest : public ::testing::Test
{
protected:
    EdgeTupleTest()
    {
        for (auto& edge : edges) edge = new Edge();
    }
    ~EdgeTupleTest() override { EdgeTupleTable::clear(); }

    // A null-terminated array of the given edges.
    std::vector<const Edge*> tuple(std::initializer_list<int> which) const
    {
        std::vector<const Edge*> result;
        for (int k : which) result.push_back(edges[k].get());
        result.push_back(nullptr);
        return result;
    }

    Counted<Edge> edges[4];
};

}  // namespace

TEST_F(EdgeTupleTest, EqualTuplesInternToOneAddressAndOrderMatters)
{
    auto first = tuple({0, 1});
    auto again = tuple({0, 1});
    // Interning copies the array into the table's own storage, so the result is a different
    // address from the input, yet equal contents give the same pointer.
    EdgeTuple a = EdgeTupleTable::intern(first.data());
    EdgeTuple b = EdgeTupleTable::intern(again.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, first.data());
    EXPECT_EQ(a[0], edges[0].get());
    EXPECT_EQ(a[1], edges[1].get());
    EXPECT_EQ(a[2], nullptr);

    auto reversed = tuple({1, 0});
    auto longer = tuple({0, 1, 2});
    EdgeTuple c = EdgeTupleTable::intern(reversed.data());
    EdgeTuple d = EdgeTupleTable::intern(longer.data());
    // Reversed order and extra length each make a distinct entry, giving three in all. Interning a
    // pointer the table already returned gives that same pointer back.
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    EXPECT_EQ(EdgeTupleTable::size(), 3u);
    EXPECT_EQ(EdgeTupleTable::intern(d), d);
}

TEST_F(EdgeTupleTest, EmptyTupleIsTheSharedOneAndNeverInterned)
{
    // An array holding only the terminator maps to the shared emptyEdgeTuple. It is never stored,
    // so the size stays 0, and it survives clear.
    const Edge* lone[] = {nullptr};
    EdgeTuple empty = EdgeTupleTable::intern(lone);
    EXPECT_EQ(empty, emptyEdgeTuple);
    EXPECT_EQ(empty[0], nullptr);
    // The length counts the terminating null: 1 for the empty tuple and 3 for two edges.
    EXPECT_EQ(nullTerminatedLength(empty), 1);
    EXPECT_EQ(EdgeTupleTable::size(), 0u);
    EdgeTupleTable::clear();
    EXPECT_EQ(EdgeTupleTable::intern(lone), emptyEdgeTuple);
}

TEST_F(EdgeTupleTest, ClearingFreesTuplesAndLaterInternsMakeNewOnes)
{
    auto pair = tuple({2, 3});
    EdgeTupleTable::intern(pair.data());
    EXPECT_EQ(EdgeTupleTable::size(), 1u);
    EdgeTupleTable::clear();
    EXPECT_EQ(EdgeTupleTable::size(), 0u);
    // After clear, interning the same contents creates a new entry, equal in contents to the
    // array.
    EdgeTuple fresh = EdgeTupleTable::intern(pair.data());
    EXPECT_EQ(EdgeTupleTable::size(), 1u);
    EXPECT_TRUE(edgeTupleEquals(fresh, pair.data()));
}

TEST_F(EdgeTupleTest, ManyTuplesSurviveTheTableGrowing)
{
    std::vector<std::vector<const Edge*>> arrays;
    std::vector<EdgeTuple> interned;
    // 20000 entries force the table to grow several times. The later lookups check that growth
    // keeps every stored tuple at the address first returned.
    for (int k = 0; k < 20000; ++k) {
        // Distinct tuples from distinct fake addresses; only compared, never dereferenced.
        arrays.push_back(
            {edges[k % 4].get(), reinterpret_cast<const Edge*>(uintptr_t{0x1000} + 8 * k), nullptr});
        interned.push_back(EdgeTupleTable::intern(arrays.back().data()));
    }
    EXPECT_EQ(EdgeTupleTable::size(), 20000u);
    for (int k = 0; k < 20000; ++k) EXPECT_EQ(EdgeTupleTable::intern(arrays[k].data()), interned[k]);
}

TEST_F(EdgeTupleTest, LengthEqualityAndControllability)
{
    auto two = tuple({0, 1});
    auto same = tuple({0, 1});
    auto other = tuple({0, 2});
    auto shorter = tuple({0});
    EXPECT_EQ(nullTerminatedLength(two.data()), 3);
    EXPECT_TRUE(edgeTupleEquals(two.data(), same.data()));
    EXPECT_TRUE(edgeTupleEquals(two.data(), two.data()));
    EXPECT_FALSE(edgeTupleEquals(two.data(), other.data()));
    // Tuples that differ only in length compare unequal.
    EXPECT_FALSE(edgeTupleEquals(two.data(), shorter.data()));

    // The empty tuple counts as all controllable. A tuple with edges needs every one of them
    // controllable, so one is not enough.
    EXPECT_TRUE(allEdgesControllable(emptyEdgeTuple));
    edges[0]->setControllable(true);
    EXPECT_FALSE(allEdgesControllable(two.data()));
    edges[1]->setControllable(true);
    EXPECT_TRUE(allEdgesControllable(two.data()));
}
