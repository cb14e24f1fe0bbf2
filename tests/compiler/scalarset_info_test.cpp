// The scalarset description the compiler fills while compiling small models.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiled_model_fixture.h"
#include "compiler/scalarset_info.h"
#include "runtime/variable.h"

namespace {

class ScalarsetDescription : public fixtures::CompiledModelFixture
{
protected:
    const std::deque<ScalarsetRecord>& records() { return compiler->getScalarsetInfo().getScalarsets(); }

    /// The variable of that name; fails the test when there is none.
    Variable* variable(const std::string& name) const
    {
        Variable* found = system->findVariable(name);
        EXPECT_NE(found, nullptr) << "no variable " << name;
        return found;
    }
    /// The variables of those names, in order.
    std::vector<Variable*> variables(const std::vector<std::string>& names) const
    {
        std::vector<Variable*> found;
        for (const std::string& name : names) found.push_back(variable(name));
        return found;
    }
    /// The clock number of the clock of that name.
    int32_t clock(const std::string& name) const { return variable(name)->getSlot(); }
};

TEST_F(ScalarsetDescription, AModelWithoutScalarsetsHasAnEmptyDescription)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("int a[3]; clock x[2];\n"
                "process P(const int[0,1] i) { int[0,2] v; state A; init A; }\nsystem P;"));
    EXPECT_TRUE(compiler->getScalarsetInfo().isEmpty());
    EXPECT_FALSE(compiler->hasScalarsets());
}

// Arrays indexed by a scalarset, a template with a scalarset parameter, clocks, state and meta
// variables: every element owns its entries, in the order they were created.
TEST_F(ScalarsetDescription, EachElementOwnsWhatWasCreatedForIt)
{
    ASSERT_NO_FATAL_FAILURE(
        compile("const int N = 3; typedef scalar[N] Id;\n"
                "Id owner; meta Id last; int[0,5] count[Id]; clock x[Id]; meta int m[Id];\n"
                "int plain;\n"
                "process P(const Id i) { clock y; int[0,3] v; state A, B; init A; }\n"
                "system P;"));
    ASSERT_TRUE(compiler->hasScalarsets());
    ASSERT_EQ(records().size(), 1u);
    const ScalarsetRecord& id = records()[0];
    EXPECT_EQ(id.size, 3);
    EXPECT_EQ(id.data, variables({"owner"}));
    EXPECT_EQ(id.metadata, variables({"last"}));
    ASSERT_EQ(id.elements.size(), 3u);
    for (int32_t k = 0; k < 3; ++k) {
        const ScalarsetElementInfo& element = id.elements[static_cast<size_t>(k)];
        const std::string index = "[" + std::to_string(k) + "]";
        const std::string process = "P(" + std::to_string(k) + ")";
        SCOPED_TRACE(process);
        EXPECT_EQ(element.id, k);
        EXPECT_EQ(element.variables, variables({"count" + index, process + ".v"}));
        EXPECT_EQ(element.metaVariables, variables({"m" + index}));
        EXPECT_EQ(element.clocks, (std::vector<int32_t>{clock("x" + index), clock(process + ".y")}));
        EXPECT_EQ(element.locations, std::vector<int32_t>{this->process(process)->getNumber()});
    }
}

// Nested dimensions: a plain range inside a scalarset dimension counts for the scalarset's
// element only; a scalarset used twice records entry (i, j) under element j (inner dimension,
// merged first) and under element i (outer dimension).
TEST_F(ScalarsetDescription, NestedDimensionsMergeWhatScalarsetDimensionsCollected)
{
    ASSERT_NO_FATAL_FAILURE(compile("typedef scalar[2] S; int b[S][2]; int m[S][S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    ASSERT_EQ(records().size(), 1u);
    const std::vector<ScalarsetElementInfo>& elements = records()[0].elements;
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].variables,
              variables({"b[0][0]", "b[0][1]", "m[0][0]", "m[1][0]", "m[0][0]", "m[0][1]"}));
    EXPECT_EQ(elements[1].variables,
              variables({"b[1][0]", "b[1][1]", "m[0][1]", "m[1][1]", "m[1][0]", "m[1][1]"}));
}

// One named scalarset, whatever typedef names it goes by, has one record; every scalar type
// declared on its own is a scalarset of its own.
TEST_F(ScalarsetDescription, RecordsFollowTheScalarTypeDeclarations)
{
    ASSERT_NO_FATAL_FAILURE(compile("typedef scalar[2] S; typedef S Alias; typedef scalar[2] T;\n"
                                    "S s; Alias a; T t; scalar[4] u; scalar[4] w; bool f[Alias];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    ASSERT_EQ(records().size(), 4u);
    EXPECT_EQ(records()[0].data, variables({"s", "a"}));
    EXPECT_EQ(records()[0].elements[1].variables, variables({"f[1]"}));
    EXPECT_EQ(records()[1].data, variables({"t"}));
    EXPECT_EQ(records()[2].data, variables({"u"}));
    EXPECT_EQ(records()[3].data, variables({"w"}));
    EXPECT_EQ(records()[3].size, 4);
}

// Records are copied by value by their readers: a copy outlives the compiler.
TEST_F(ScalarsetDescription, ACopyOfARecordOutlivesTheCompiler)
{
    ASSERT_NO_FATAL_FAILURE(compile("typedef scalar[2] S; S s; clock x[S];\n"
                                    "process P() { state A; init A; }\nsystem P;"));
    const ScalarsetRecord copy = records()[0];
    const int32_t x1 = clock("x[1]");
    compiler = Counted<Compiler>();
    EXPECT_EQ(copy.size, 2);
    EXPECT_EQ(copy.elements[1].clocks, std::vector<int32_t>{x1});
    EXPECT_TRUE(copy.type.isKind(VELK::TypeKind::SCALAR));
}

}  // namespace
