// Tests of the property keys: their texts, identity by address and typed values.
#include "pipeline/property_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {
// One row of the key table: a test name, the key object under test and the text it must spell; the
// name becomes the test's suffix, so each must be a distinct identifier.
struct KeyCase
{
    const char* name;
    const char* key;
    const char* text;
};

// The parameter pairs each case with its position, so the order of propertyKeyTable is checked
// along with the texts.
class PropertyKeyText : public ::testing::TestWithParam<std::pair<int, KeyCase>>
{};

TEST_P(PropertyKeyText, HasItsTextAndItsPlaceInTheTable)
{
    const auto& [position, c] = GetParam();
    // EXPECT_STREQ compares the characters, while the next line compares pointers, so the table
    // entry must be the very key object and not merely an equal text.
    EXPECT_STREQ(c.key, c.text);
    EXPECT_EQ(pipeline::propertyKeyTable[position], c.key);
}

// The rows must stay in the order of propertyKeyTable, since each row's index is the table
// position it is checked against.
std::vector<std::pair<int, KeyCase>> keyCases()
{
    using namespace pipeline;
    const KeyCase cases[] = {
        {"System", systemKey, "verifier:SYSTEM"},
        {"ExpressionInfo", expressionInfoKey, "verifier:EXPRESSION_INFO"},
        {"TraceStore", traceStoreKey, "verifier:TRACESTORE"},
        {"Stop", stopKey, "verifier:STOP"},
        {"Silent", silentKey, "verifier:SILENT"},
        {"Reuse", reuseKey, "verifier:REUSE"},
        {"Expression", expressionKey, "verifier:EXPRESSION"},
        {"MinCost", minCostKey, "verifier:MINCOST"},
        {"Job", jobKey, "verifier:JOB"},
        {"InfCost", infCostKey, "verifier:INFCOST"},
        {"SupCost", supCostKey, "verifier:SUPCOST"},
        {"Pruning", pruningKey, "verifier:PRUNING"},
        {"Remaining", remainingKey, "verifier:REMAINING"},
        {"PruneSatisfyingStates", pruneSatisfyingStatesKey, "verifier:PRUNE_SATISFYING_STATES"},
        {"Reduce", reduceKey, "verifier:REDUCE"},
        {"PassedSize", passedSizeKey, "verifier:PASSEDSIZE"},
        {"Randomise", randomiseKey, "verifier:RANDOMISE"},
        {"PriorityFunction", priorityFunctionKey, "verifier:PRIORITYFUNCTION"},
        {"Statistics", statisticsKey, "verifier:STATISTICS"},
        {"EdgeSelector", edgeSelectorKey, "verifier:EDGESELECTOR"},
        {"ExtrapolateLU", extrapolateLUKey, "verifier:EXTRAPOLATE_LU"},
        {"ReuseKeys", reuseKeysKey, "verifier:REUSE_KEYS"},
        {"ScalarsetInfo", scalarsetInfoKey, "verifier:SCALARSET_INFO"},
        {"SpaceOpt", spaceOptKey, "verifier:SPACEOPT"},
        {"ColorStateSet", colorStateSetKey, "verifier:COLOR_STATE_SET"},
        {"StateOrder", stateOrderKey, "verifier:STATE_ORDER"},
        {"ManiDrift", maniDriftKey, "verifier:MANI_DRIFT"},
        {"TargetOrder", targetOrderKey, "verifier:TARGET_ORDER"},
    };
    // A key added to the table without a row here fails at compile time instead of going untested.
    static_assert(std::size(cases) == propertyKeyCount);
    std::vector<std::pair<int, KeyCase>> numbered;
    // The size before emplace_back is the new row's index: the first case gets 0, the third gets
    // 2.
    for (const KeyCase& c : cases) numbered.emplace_back(static_cast<int>(numbered.size()), c);
    return numbered;
}

// Each instance is named after its case, for example Pipeline/PropertyKeyText.MinCost/…, so a
// failure points at one key.
INSTANTIATE_TEST_SUITE_P(Pipeline, PropertyKeyText, ::testing::ValuesIn(keyCases()),
                         [](const ::testing::TestParamInfo<std::pair<int, KeyCase>>& info) {
                             return std::string(info.param.second.name);
                         });

TEST(PropertyKeys, EveryKeyIsADistinctAddress)
{
    // A set drops duplicate addresses, so two table entries sharing one address would leave fewer
    // elements than propertyKeyCount.
    std::set<const void*> addresses(std::begin(pipeline::propertyKeyTable),
                                    std::end(pipeline::propertyKeyTable));
    EXPECT_EQ(addresses.size(), static_cast<size_t>(pipeline::propertyKeyCount));
}

// A receiver of two keys, as components are written: it compares the key with ==.
class Receiver : public pipeline::Connectable
{
public:
    // Keys are matched by address, not by text, and a key this receiver does not handle falls
    // through both branches untouched.
    void setProperty(const char* key, void* value) override
    {
        if (key == pipeline::minCostKey) {
            // The int is read through the pointer and copied at once, so the sender may pass the
            // address of a short-lived local.
            bound = *pipeline::minCostKey.unwrap(value);
        } else if (key == pipeline::pruningKey) {
            // For this key the value itself is the cost function, not a pointer to one.
            cost = pipeline::pruningKey.unwrap(value);
        }
    }
    // -1 and nullptr mark "never set", which the tests check to see that a put was ignored.
    int bound = -1;
    pipeline::CostFunction cost = nullptr;
};

// The fixed 17 lets a test tell that a call really reached this function.
int constantCost(const SymbolicState*) { return 17; }

TEST(PropertyKeys, ACopyOfTheTextIsAnotherKey)
{
    Receiver receiver;
    int bound = 5;
    const std::string copy = "verifier:MINCOST";
    // Without this guard the test could pass while comparing the key with itself.
    ASSERT_NE(copy.c_str(), static_cast<const char*>(pipeline::minCostKey));
    receiver.setProperty(copy.c_str(), &bound);
    EXPECT_EQ(receiver.bound, -1);

    receiver.setProperty(pipeline::minCostKey, &bound);
    EXPECT_EQ(receiver.bound, 5);
}

TEST(PropertyKeys, ValuesArriveWithTheKeysOwnTypes)
{
    Receiver receiver;
    {
        int bound = 42;  // a local of the sender, copied at once
        // The local ends with the block before the values are checked, so the 42 seen later proves
        // the receiver copied it.
        pipeline::sendProperty(receiver, pipeline::minCostKey, &bound);
    }
    pipeline::sendProperty(receiver, pipeline::pruningKey, &constantCost);
    EXPECT_EQ(receiver.bound, 42);
    ASSERT_EQ(receiver.cost, &constantCost);
    // Passing nullptr is harmless because constantCost never reads its argument.
    EXPECT_EQ(receiver.cost(nullptr), 17);

    // A null cost function is still delivered and overwrites the one set before.
    pipeline::sendProperty(receiver, pipeline::pruningKey, pipeline::CostFunction{nullptr});
    EXPECT_EQ(receiver.cost, nullptr);
}

TEST(PropertyKeys, AnUnknownKeyIsIgnored)
{
    Receiver receiver;
    int bits = 20;
    // passedSizeKey is a real key that Receiver does not handle; the unknown text with a null
    // value is never unwrapped.
    receiver.setProperty(pipeline::passedSizeKey, &bits);
    receiver.setProperty("verifier:UNKNOWN", nullptr);
    EXPECT_EQ(receiver.bound, -1);
    EXPECT_EQ(receiver.cost, nullptr);
}
}
