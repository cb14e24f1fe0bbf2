// Walks over types whose nodes are shared along many paths, as typedef struct { t a; t b; } u
// nested level after level makes them: each must visit a shared node once, or a type of a
// few hundred bytes of text takes 2^levels steps. Without that these tests do not finish.

#include "lang/core/type_checker.h"

#include "checker_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VELK;
using namespace fixture;
using checkerfixture::CheckerModel;

namespace {
const int levels = 64;

// t0 = leaf; t(k+1) = struct { t(k) a; t(k) b; }, each level named as a typedef names it.
type_t nested(const type_t& leaf, int depth = levels)
{
    type_t type = type_t::createLabel(leaf, "t0");
    for (int k = 1; k <= depth; ++k) {
        type = type_t::createLabel(type_t::createRecord({type, type}, {"a", "b"}), "t" + std::to_string(k));
    }
    return type;
}

// The struct node below the label of one level.
type_t record(const type_t& level) { return level[0]; }
}

TEST(SharedTypes, PredicatesAnswerOnce)
{
    const type_t plain = nested(rangedInt(0, 1));
    EXPECT_FALSE(plain.isConstant());
    EXPECT_TRUE(plain.isAssignableType());
    EXPECT_TRUE(isAssignableValueType(plain));
    EXPECT_TRUE(isValidReturnType(plain));

    const type_t constant = nested(constOf(intType()));
    EXPECT_TRUE(constant.isConstant());
    EXPECT_FALSE(constant.isAssignableType());

    const type_t withClock = nested(clockType());
    EXPECT_TRUE(isAssignableValueType(withClock));
    EXPECT_FALSE(isValidReturnType(withClock));
}

TEST(SharedTypes, EquivalenceComparesEachPairOnce)
{
    CheckerModel m;
    TypeChecker checker(&m.system);
    const type_t a = nested(rangedInt(0, 1));
    const type_t b = nested(rangedInt(0, 1));
    EXPECT_TRUE(checker.areEquivalent(a, b));
    EXPECT_TRUE(checker.areAssignmentCompatible(a, b));
    EXPECT_FALSE(checker.areEquivalent(a, nested(rangedInt(0, 2))));
    // Under a prefix every field is a new prefix node around the shared one.
    EXPECT_TRUE(checker.areEquivalent(constOf(a), constOf(b)));
    EXPECT_FALSE(checker.areEquivalent(constOf(a), constOf(nested(rangedInt(0, 2)))));
}

TEST(SharedTypes, DeclaredTypeReportsASharedFaultAsOftenAtAnyDepth)
{
    std::vector<std::vector<std::string>> reports;
    for (int depth : {1, levels}) {
        CheckerModel m;
        const type_t clock = m.leaf(TypeKind::CLOCK, "clock");
        TypeChecker checker(&m.system);
        checker.checkType(constOf(nested(clock, depth)), false);
        reports.push_back(m.errors());
    }
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ("This type cannot be declared const or meta @ clock", reports[0][0]);
    EXPECT_EQ(reports[0], reports[1]);
}

TEST(SharedTypes, CopiesShareWhatTheOriginalShares)
{
    CheckerModel m;
    const symbol_t n = m.builder.global(constOf(intType()), "N", num(1));
    const type_t original = nested(type_t::createRange(intType(), num(0), id(n)));
    // The level t2 of a copy, reached through the second fields; its two fields are one copy
    // of t1 as they are one t1 in the original.
    const auto level2 = [](type_t level) {
        for (int k = levels; k > 2; --k) {
            level = record(level)[1];
        }
        return level;
    };

    const type_t substituted = original.substitute(n, num(7));
    EXPECT_TRUE(record(level2(substituted))[0] == record(level2(substituted))[1]);
    const type_t innermost = record(record(level2(substituted))[1])[0];
    EXPECT_EQ("(label t0:(range (int) \"0\" \"7\"))", innermost.toString());

    const type_t renamed = original.renameSymbol("t" + std::to_string(levels), "top");
    EXPECT_EQ("top", renamed.getSubEntry(0).label);
    EXPECT_TRUE(record(level2(renamed))[0] == record(level2(renamed))[1]);
    EXPECT_EQ(original.getDepth(), renamed.getDepth());
}

TEST(SharedTypes, TextIsCutShort)
{
    const type_t small = nested(intType(), 1);
    EXPECT_EQ("(label t1:(struct a:(label t0:(int)) b:(label t0:(int))))", small.toString());

    const std::string text = nested(intType()).toString();
    EXPECT_EQ(4096u + 3u, text.size());
    EXPECT_EQ("...", text.substr(text.size() - 3));
    EXPECT_EQ("(label t64:(struct a:(label t63:", text.substr(0, 32));
}
