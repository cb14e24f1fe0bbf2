/*
 * Exercises the statement visitor bases through small concrete visitors. AbstractStatementVisitor
 * subclasses see only leaf statements, and the tests show that a compound statement's accept
 * returns the result of the last leaf it visited, or 0 when none was visited. ExpressionVisitor
 * subclasses see each expression: a function's local initialisers come before its statements, and
 * a compound statement's own expressions come before its nested statements. The change and
 * dependency collectors add the symbols they find to a set the caller owns.
 */
#include "lang/core/statement_visitor.h"

#include "model_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace VELK;
using fixture::assign;
using fixture::binary;
using fixture::id;
using fixture::intType;
using fixture::num;

namespace {
// Visits return statements with 7 and every other leaf with 1.
struct LeafResults : AbstractStatementVisitor
{
    std::vector<std::string> leaves;
    // Compound statements hand their leaves here; returning 7 for a return and 1 otherwise lets
    // each expectation tell which leaf was visited last.
    int visitStatement(Statement* statement) override
    {
        const bool isReturn = dynamic_cast<ReturnStatement*>(statement) != nullptr;
        leaves.push_back(isReturn ? "return" : "leaf");
        return isReturn ? 7 : 1;
    }
};

TEST(AbstractStatementVisitor, ResultIsThatOfTheLastVisitedStatement)
{
    LeafResults visitor;
    BlockStatement empty(frame_t::createFrame());
    // An empty block visits nothing and yields 0.
    EXPECT_EQ(empty.accept(&visitor), 0);

    BlockStatement block(frame_t::createFrame());
    block.pushStatement(new ExprStatement(num(1)));
    block.pushStatement(new ReturnStatement());
    // The expression statement gives 1 and the return gives 7; 7 comes back because the return was
    // pushed last.
    EXPECT_EQ(block.accept(&visitor), 7);

    IfStatement withElse(num(1), new ReturnStatement(), new BreakStatement());
    // With an else branch the break is visited after the return, so the result is 1; without one
    // the then-branch's 7 is returned.
    EXPECT_EQ(withElse.accept(&visitor), 1);
    IfStatement withoutElse(num(1), new ReturnStatement());
    EXPECT_EQ(withoutElse.accept(&visitor), 7);
    DoWhileStatement loop(new ReturnStatement(), num(1));
    EXPECT_EQ(loop.accept(&visitor), 7);
    SwitchStatement cases(frame_t::createFrame(), num(0));
    cases.pushStatement(new ContinueStatement());
    EXPECT_EQ(cases.accept(&visitor), 1);
    // An iteration with no body visits no statement, so it returns 0, as the empty block does.
    IterationStatement open(symbol_t(), frame_t::createFrame(), nullptr);
    EXPECT_EQ(open.accept(&visitor), 0);
}

// Records the text of every visited expression, "-" for an empty one.
struct Recorder : ExpressionVisitor
{
    std::vector<std::string> seen;
    void visitExpression(expression_t e) override { seen.push_back(e.empty() ? "-" : e.toString()); }
};

TEST(ExpressionVisitor, VisitsExpressionsBeforeNestedStatementsAndInitialisersFirst)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    const symbol_t x = model.global(intType(), "x");
    fixture::FunctionBuilder f = model.function(nullptr, intType(), "f", {{intType(), "p"}});
    const symbol_t p = f.parameter(0);
    f.add(new ExprStatement(assign(x, id(p))));
    // Although a is declared after the first statement, its initialiser 10 is recorded first, and
    // b's missing initialiser records "-"; the trailing "-" comes from the return with no value.
    const symbol_t a = f.local(intType(), "a", num(10));  // declared after a statement
    const symbol_t b = f.local(intType(), "b");
    // Each loop records its own expressions before its body: the for gives 1, 2, 3 then 4, and the
    // do-while records its condition 7 before its body 8.
    f.add(new ForStatement(num(1), num(2), num(3), new ExprStatement(num(4))));
    f.add(new WhileStatement(num(5), new ExprStatement(num(6))));
    f.add(new DoWhileStatement(new ExprStatement(num(8)), num(7)));
    f.add(new IfStatement(num(9), new ExprStatement(num(11)), new AssertStatement(num(12))));
    auto* cases = new SwitchStatement(frame_t::createFrame(f.current()->frame), num(13));
    auto* first = new CaseStatement(frame_t::createFrame(cases->frame), num(14));
    first->pushStatement(new BreakStatement());
    cases->pushStatement(first);
    auto* other = new DefaultStatement(frame_t::createFrame(cases->frame));
    other->pushStatement(new ExprStatement(num(15)));
    cases->pushStatement(other);
    f.add(cases);
    f.add(new IterationStatement(symbol_t(), frame_t::createFrame(), new ExprStatement(num(16))));
    // The nested block's initialiser id(a) and statement id(b) are recorded as "a" and "b", after
    // the iteration's 16.
    f.open();
    f.local(intType(), "c", id(a));
    f.add(new ExprStatement(id(b)));
    f.close();
    f.add(new ReturnStatement());

    Recorder recorder;
    // Traversing the body through ExpressionVisitor yields 0 for the whole body.
    EXPECT_EQ(f.record()->body->accept(&recorder), 0);
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"10", "-",  "x = p", "1",  "2",  "3",  "4",  "5", "6", "7", "8",
                                        "9",  "11", "12",    "13", "14", "15", "16", "a", "b", "-"}));
}

TEST(Collectors, GatherWrittenAndReadSymbolsWithoutClearingTheSet)
{
    TimedAutomataSystem system;
    fixture::ModelBuilder model(system);
    const symbol_t x = model.global(intType(), "x");
    const symbol_t y = model.global(intType(), "y");
    const symbol_t i = model.global(intType(), "i");
    const symbol_t z = model.global(intType(), "z");
    const symbol_t untouched = model.global(intType(), "untouched");
    fixture::FunctionBuilder f = model.function(nullptr, fixture::voidType(), "f");
    const symbol_t local = f.local(intType(), "local");  // no initialiser: nothing to collect
    f.add(new DoWhileStatement(new ExprStatement(assign(x, num(1))), binary(ExprKind::LT, id(y), num(3))));
    f.add(new ForStatement(assign(i, num(0)), binary(ExprKind::LT, id(i), num(2)),
                           expression_t::createUnary(ExprKind::POST_INCREMENT, id(i), fixture::at(0, -1)),
                           new ExprStatement(assign(z, id(local)))));

    // Both sets start with a symbol the body never mentions; it is still present afterwards,
    // showing that the collectors add to the set without clearing it.
    std::set<symbol_t> changes{untouched};
    std::set<symbol_t> depends{untouched};
    CollectChangesVisitor changesCollector(&changes);
    CollectDependenciesVisitor dependsCollector(&depends);
    f.record()->body->accept(&changesCollector);
    f.record()->body->accept(&dependsCollector);

    EXPECT_EQ(changes, (std::set<symbol_t>{untouched, x, i, z}));
    // The read set also holds x and z, which the body only assigns, and local, which is read in z
    // = local; local has no initialiser, so that read is what puts it there.
    EXPECT_EQ(depends, (std::set<symbol_t>{untouched, x, y, i, z, local}));
}
}  // namespace
