// Every passed/waiting list variant, in every waiting order, explores the same synthetic
// state space; the states each explores are checked against an explicit search and the exact
// list's stored count.
#include "storage/bit_state_list.h"
#include "storage/hull_list.h"
#include "storage/passed_waiting_list.h"
#include "storage/sweep_line_list.h"

#include "list_test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {
using liststest::federation;
using liststest::xInterval;

/// States (a, b) for a < 40, b < 3, from (0, 0): (a, b) -> (a + 1, b + 1 mod 3) and (a + 2, b),
/// each with the zone b <= x <= b + 1; a never decreases.
constexpr int32_t limitA = 40;

std::vector<std::pair<int32_t, int32_t>> successorsOf(int32_t a, int32_t b)
{
    std::vector<std::pair<int32_t, int32_t>> next;
    if (a + 1 < limitA) next.emplace_back(a + 1, (b + 1) % 3);
    if (a + 2 < limitA) next.emplace_back(a + 2, b);
    return next;
}

/// The number of reachable states by an explicit search.
size_t reachableCount()
{
    std::set<std::pair<int32_t, int32_t>> seen{{0, 0}};
    std::deque<std::pair<int32_t, int32_t>> queue{{0, 0}};
    while (!queue.empty()) {
        const auto [a, b] = queue.front();
        queue.pop_front();
        for (const auto& s : successorsOf(a, b))
            if (seen.insert(s).second) queue.push_back(s);
    }
    return seen.size();
}

/// Cost of a priority order: a state's a.
int priorityOfA(const SymbolicState* state) { return state->integers.data[0]; }

enum class Variant
{
    exact,
    hull,
    bitState,
    sweepLine,
    hullSweepLine
};

storage::PassedWaitingList* makeList(Variant variant)
{
    switch (variant) {
    case Variant::exact:
        return storage::newCSSPassedWaitingList();
    case Variant::hull:
        return storage::newCHPassedWaitingList();
    case Variant::bitState:
        return storage::newCSSBitStateHashingPassedWaitingList();
    case Variant::sweepLine:
        return storage::newCSSSweepLinePassedWaitingList();
    case Variant::hullSweepLine:
        return storage::newCHSweepLinePassedWaitingList();
    }
    return nullptr;
}

/// Explores the state space through a list of variant with waiting order order; answers the
/// number of states explored and the list's stored count at the end.
std::pair<size_t, int> explore(Variant variant, int order)
{
    liststest::Model model;
    model.system.addProgressMeasure(nullptr, model.system.findVariable("a"));
    Counted<storage::CSS> store = model.newStore();
    std::unique_ptr<storage::PassedWaitingList> list(makeList(variant));
    int bits = 20;
    pipeline::sendProperty(*list, pipeline::stateOrderKey, &order);
    pipeline::sendProperty(*list, pipeline::systemKey, &model.system);
    pipeline::sendProperty(*list, pipeline::colorStateSetKey, store.get());
    pipeline::sendProperty(*list, pipeline::passedSizeKey, &bits);
    pipeline::sendProperty(*list, pipeline::priorityFunctionKey, &priorityOfA);
    liststest::RecordingSink sink;
    list->connect(&sink);
    list->init();

    auto state = [&](int32_t a, int32_t b) {
        return model.state(0, a, b, federation({xInterval(b, b + 1)}));
    };
    liststest::putState(*list, state(0, 0));
    size_t explored = 0;
    storage::SymbolicStateReference* reference = nullptr;
    while (list->get(&reference)) {
        SymbolicState* current = model.system.takeState();
        reference->retrieve(current);
        reference->release(false);
        ++explored;
        for (const auto& [a, b] : successorsOf(current->integers.data[0], current->integers.data[1]))
            liststest::putState(*list, state(a, b));
        current->release();
    }
    const int storedCount = list->storedCount();
    list->finish();
    return {explored, storedCount};
}

struct VariantCase
{
    const char* name;
    Variant variant;
    int order;
};

class ListVariantsTest : public ::testing::TestWithParam<VariantCase>
{};

TEST_P(ListVariantsTest, EveryReachableStateIsExploredOnce)
{
    static const size_t reachable = reachableCount();
    static const int exactStored = explore(Variant::exact, 0).second;
    ASSERT_EQ(static_cast<size_t>(exactStored), reachable);
    EXPECT_EQ(explore(GetParam().variant, GetParam().order).first, static_cast<size_t>(exactStored));
}

const VariantCase variantCases[] = {
    {"ExactQueue", Variant::exact, 0},
    {"ExactStack", Variant::exact, 1},
    {"ExactPriority", Variant::exact, 2},
    {"HullQueue", Variant::hull, 0},
    {"HullStack", Variant::hull, 1},
    {"HullPriority", Variant::hull, 2},
    {"BitStateQueue", Variant::bitState, 0},
    {"BitStateStack", Variant::bitState, 1},
    {"BitStatePriority", Variant::bitState, 2},
    {"SweepLineQueue", Variant::sweepLine, 0},
    {"SweepLineStack", Variant::sweepLine, 1},
    {"SweepLinePriority", Variant::sweepLine, 2},
    {"HullSweepLineQueue", Variant::hullSweepLine, 0},
    {"HullSweepLineStack", Variant::hullSweepLine, 1},
    {"HullSweepLinePriority", Variant::hullSweepLine, 2},
};

INSTANTIATE_TEST_SUITE_P(Variants, ListVariantsTest, ::testing::ValuesIn(variantCases),
                         [](const auto& info) { return std::string(info.param.name); });
}
