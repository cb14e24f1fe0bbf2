// Tests of state-set queries and of the query filter that runs them and tests the property.
#include "verifier/query_filter.h"
#include "verifier/ssql_job.h"

#include "compiler/compiled_model_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dbm/constraints.h"
#include "lang/core/statement.h"
#include "pipeline/property_keys.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/variable.h"
#include "verifier/abstract_job.h"

namespace {
using VELK::expression_t;

// x is clock 1; j is the one integer variable.
const char* const queryModel = "int[0,1000] j = 3;\nclock x;\n"
                               "process P() { state a; init a; }\nsystem P;";

// A job that lends its state-set query, or none.
class QueryJob : public AbstractJob
{
public:
    explicit QueryJob(SSQLJob* query) : query(query) {}
    void setTraces(const Counted<Trace>&, const Counted<Trace>&) override {}
    void setStatus(int) override {}
    int getType() override { return 0; }
    VELK::expression_t getProperty() override { return {}; }
    storage::DefaultStatisticsCollector* getStatistics() override { return nullptr; }
    void tick() override {}
    [[noreturn]] void error(const char* message) override { throw std::runtime_error(message); }
    SSQLJob* getQuery() override { return query; }

private:
    SSQLJob* query;
};

// A sink that keeps the successors it is given and gives their states back at the end.
class StateKeeper : public pipeline::Sink<Successor>
{
public:
    ~StateKeeper() override
    {
        for (SymbolicState* s : states) s->release();
    }
    bool put(Successor* successor) override
    {
        states.push_back(successor->state);
        return answer;
    }
    std::vector<SymbolicState*> states;
    bool answer = true;
};

class StateSetQuery : public fixtures::CompiledModelFixture
{
protected:
    void SetUp() override
    {
        fixtures::CompiledModelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(compile(queryModel));
        system->finalizeProcesses();
    }

    expression_t parse(const char* text)
    {
        const expression_t expression = VELK::parseExpression(text, &model, true);
        EXPECT_FALSE(expression.empty()) << text;
        return expression;
    }

    expression_t comma(const expression_t& left, const expression_t& right)
    {
        return expression_t::createBinary(VELK::ExprKind::COMMA, left, right, none, right.getType());
    }

    // The block { int[0,1000] total; total = total + j; }, run once per evaluated state.
    void makeBlock()
    {
        VELK::symbol_t j;
        model.getGlobals().frame.resolve("j", j);
        block = std::make_unique<VELK::BlockStatement>(VELK::frame_t::createFrame(model.getGlobals().frame));
        totalRecord.uid = total = block->frame.addSymbol("total", j.getType(), &totalRecord);
        const expression_t sum = expression_t::createBinary(
            VELK::ExprKind::PLUS, totalId(), expression_t::createIdentifier(j, none), none, j.getType());
        block->pushStatement(new VELK::ExprStatement(
            expression_t::createBinary(VELK::ExprKind::ASSIGN, totalId(), sum, none, j.getType())));
    }

    expression_t totalId() const { return expression_t::createIdentifier(total, none); }

    // total, 2 * 3, total + 1
    expression_t threeResults()
    {
        const expression_t plusOne = expression_t::createBinary(
            VELK::ExprKind::PLUS, totalId(), expression_t::createConstant(1, none), none, total.getType());
        return comma(totalId(), comma(parse("2 * 3"), plusOne));
    }

    // The initial state with j := value.
    SymbolicState* stateWithJ(int value)
    {
        SymbolicState* state = system->makeInitialState();
        system->findVariable("j")->setValue(state, value);
        return state;
    }

    const VELK::source_range_t none;
    std::unique_ptr<VELK::BlockStatement> block;
    VELK::variable_t totalRecord{VELK::symbol_t(), expression_t()};
    VELK::symbol_t total;
};

// The block runs on each evaluated state; after the search the three results are the block's
// total, a constant and an expression over the total, in list order; a lone result gives one.
TEST_F(StateSetQuery, LinksEvaluatesAndCompilesTheResultList)
{
    makeBlock();
    Counted<SSQLJob> job(new SSQLJob(block.get(), threeResults()));
    SymbolicState* state = stateWithJ(3);
    EXPECT_THROW(job->evaluate(state), Bug) << "not linked yet";
    job->link(compiler);
    EXPECT_EQ(job->getCodeSize(), 0);
    job->evaluate(state);
    job->evaluate(state);
    state->release();
    state = stateWithJ(5);
    job->evaluate(state);
    state->release();

    job->compile(compiler);
    ASSERT_EQ(job->getCodeSize(), 3);
    EXPECT_EQ(job->getCodeWord(0), 11);
    EXPECT_EQ(job->getCodeWord(1), 6);
    EXPECT_EQ(job->getCodeWord(2), 12);
    EXPECT_THROW(job->getCodeWord(3), Bug);
    EXPECT_THROW(job->getCodeWord(-1), Bug);

    Counted<SSQLJob> single(new SSQLJob(block.get(), totalId()));
    single->compile(compiler);
    ASSERT_EQ(single->getCodeSize(), 1);
    EXPECT_EQ(single->getCodeWord(0), 11);
}

class QueryFilterTest : public StateSetQuery
{
protected:
    void SetUp() override
    {
        StateSetQuery::SetUp();
        filter.connect(&keeper);
        property = compiler->makeExpression(parse("x <= 4 && j == 3"), nullptr);
        pipeline::sendProperty(filter, pipeline::expressionKey, property.get());
    }

    // A delayed state with j := value.
    SymbolicState* delayedState(int j)
    {
        SymbolicState* state = stateWithJ(j);
        state->delay();
        return state;
    }

    // Puts state; the filter's answer.
    bool putState(SymbolicState* state)
    {
        Successor successor{state, emptyEdgeTuple, nullptr};
        return filter.put(&successor);
    }

    QueryFilter filter;
    StateKeeper keeper;
    Counted<Expression> property;
};

// A satisfying state leaves restricted to the valuations that satisfy the property; a failing
// one goes back to the pool and the answer is false. The query runs on both.
TEST_F(QueryFilterTest, PassesSatisfyingStatesAndRunsTheQueryOnAll)
{
    makeBlock();
    Counted<SSQLJob> query(new SSQLJob(block.get(), totalId()));
    query->link(compiler);
    QueryJob job(query.get());
    pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(&job));

    EXPECT_TRUE(putState(delayedState(3)));
    ASSERT_EQ(keeper.states.size(), 1u);
    const dbm::fed_t& zone = keeper.states[0]->zone;
    EXPECT_TRUE(zone.satisfies(1, 0, dbm::boundToRaw(4, true)));
    EXPECT_FALSE(zone.satisfies(0, 1, dbm::boundToRaw(-4, false))) << "x > 4 is cut away";

    SymbolicState* failing = delayedState(5);
    const size_t pooled = system->pooledStates();
    EXPECT_FALSE(putState(failing));
    EXPECT_EQ(keeper.states.size(), 1u);
    EXPECT_EQ(system->pooledStates(), pooled + 1) << "the failing state is back in the pool";

    query->compile(compiler);
    EXPECT_EQ(query->getCodeWord(0), 3 + 5);
}

// Without a query (no job, or a job without one) only the property is tested; the answer of
// the next stage is the filter's answer for a satisfying state.
TEST_F(QueryFilterTest, WithoutAQueryOnlyTestsTheProperty)
{
    QueryJob noQuery(nullptr);
    pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(&noQuery));
    keeper.answer = false;
    EXPECT_FALSE(putState(delayedState(3)));
    EXPECT_EQ(keeper.states.size(), 1u);
    pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(nullptr));
    keeper.answer = true;
    EXPECT_TRUE(putState(delayedState(3)));
    EXPECT_EQ(keeper.states.size(), 2u);
}

// A missing property and a failing query are errors; either way the state goes back.
TEST_F(QueryFilterTest, ErrorsGiveTheStateBack)
{
    QueryFilter bare;
    bare.connect(&keeper);
    SymbolicState* state = stateWithJ(3);
    const size_t pooled = system->pooledStates();
    Successor successor{state, emptyEdgeTuple, nullptr};
    EXPECT_THROW(bare.put(&successor), Bug);
    EXPECT_EQ(system->pooledStates(), pooled + 1);

    makeBlock();
    Counted<SSQLJob> unlinked(new SSQLJob(block.get(), totalId()));
    QueryJob job(unlinked.get());
    pipeline::sendProperty(filter, pipeline::jobKey, static_cast<AbstractJob*>(&job));
    SymbolicState* unqueried = delayedState(3);
    EXPECT_EQ(system->pooledStates(), pooled);
    EXPECT_THROW(putState(unqueried), Bug);
    EXPECT_EQ(system->pooledStates(), pooled + 1);
    EXPECT_TRUE(keeper.states.empty());
}
}  // namespace
