/*
 * Tests Statement::returns() for every statement kind and how statements own and release what they
 * hold. The parameterized cases show returns() is true for a return, a block whose last statement
 * returns, a do-while whose body returns and an if whose two branches both return. It is false for
 * the other shown kinds, including loops and switch, case and default blocks that end in a return.
 * Probe statements log their own destruction, showing that deleting a block deletes each nested
 * statement once, and that popStatement hands the last statement to the caller.
 */
#include "lang/core/statement.h"

#include "model_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace VELK;
using fixture::num;

namespace {
Statement* ret() { return new ReturnStatement(num(0)); }
Statement* expr() { return new ExprStatement(num(1)); }

// Builds a block of BlockType over a fresh frame; args are its extra constructor arguments, such
// as the switch or case expression, and the block takes the statements pushed into it.
template <typename BlockType, typename... Args>
Statement* blockOf(std::vector<Statement*> statements, Args... args)
{
    auto* block = new BlockType(frame_t::createFrame(), args...);
    for (Statement* statement : statements) {
        block->pushStatement(statement);
    }
    return block;
}

struct ReturnsCase
{
    const char* name;
    std::function<Statement*()> make;
    bool returns;
};

// Lets gtest name each case by its name in failure output.
void PrintTo(const ReturnsCase& c, std::ostream* os) { *os << c.name; }

class Returns : public testing::TestWithParam<ReturnsCase>
{};

TEST_P(Returns, FollowsTheRuleOfTheStatementKind)
{
    // Deleting the statement also deletes what it holds, so each case releases its nested
    // statements.
    const std::unique_ptr<Statement> statement(GetParam().make());
    EXPECT_EQ(statement->returns(), GetParam().returns);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, Returns,
    testing::Values(
        ReturnsCase{"empty", [] { return new EmptyStatement(); }, false},
        ReturnsCase{"expression", [] { return expr(); }, false},
        ReturnsCase{"assert", [] { return new AssertStatement(num(1)); }, false},
        ReturnsCase{"break", [] { return new BreakStatement(); }, false},
        ReturnsCase{"continue", [] { return new ContinueStatement(); }, false},
        ReturnsCase{"return with value", [] { return ret(); }, true},
        ReturnsCase{"return without value", [] { return new ReturnStatement(); }, true},
        ReturnsCase{"for around return", [] { return new ForStatement(num(0), num(1), num(2), ret()); },
                    false},
        ReturnsCase{"while around return", [] { return new WhileStatement(num(1), ret()); }, false},
        ReturnsCase{"iteration around return",
                    [] { return new IterationStatement(symbol_t(), frame_t::createFrame(), ret()); }, false},
        ReturnsCase{"iteration without body",
                    [] { return new IterationStatement(symbol_t(), frame_t::createFrame(), nullptr); },
                    false},
        ReturnsCase{"do-while around return", [] { return new DoWhileStatement(ret(), num(1)); }, true},
        ReturnsCase{"do-while around expression", [] { return new DoWhileStatement(expr(), num(1)); }, false},
        ReturnsCase{"empty block", [] { return blockOf<BlockStatement>({}); }, false},
        ReturnsCase{"block ending in return",
                    [] {
                        // Only the last statement counts, and here it is the return.
                        return blockOf<BlockStatement>({expr(), ret()});
                    },
                    true},
        ReturnsCase{"block with return before expression",
                    [] {
                        // The return is not last, so the block does not count as returning.
                        return blockOf<BlockStatement>({ret(), expr()});
                    },
                    false},
        ReturnsCase{"switch ending in return", [] { return blockOf<SwitchStatement>({ret()}, num(0)); },
                    false},
        ReturnsCase{"case ending in return", [] { return blockOf<CaseStatement>({ret()}, num(0)); }, false},
        ReturnsCase{"default ending in return", [] { return blockOf<DefaultStatement>({ret()}); }, false},
        ReturnsCase{"if returning without else", [] { return new IfStatement(num(1), ret()); }, false},
        ReturnsCase{"if returning in both branches", [] { return new IfStatement(num(1), ret(), ret()); },
                    true},
        ReturnsCase{"if returning in then only", [] { return new IfStatement(num(1), ret(), expr()); },
                    false},
        ReturnsCase{"if returning in else only", [] { return new IfStatement(num(1), expr(), ret()); },
                    false}));

TEST(ReturnStatement, WithoutValueHoldsTheEmptyExpression) { EXPECT_TRUE(ReturnStatement().value.empty()); }

// Records the destruction of each probe, so that ownership faults show as missing or
// repeated names (and as leaks or double frees under the sanitizer build).
struct Probe : EmptyStatement
{
    // Keeps a reference to log, which must outlive the probe; each test declares the log before
    // the statements.
    Probe(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Probe() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(StatementDeletion, ReleasesEveryNestedStatementOnceAndBlocksLastFirst)
{
    std::vector<std::string> log;
    auto probe = [&log](const char* name) { return new Probe(log, name); };

    auto* body = new BlockStatement(frame_t::createFrame());
    body->pushStatement(probe("first"));
    body->pushStatement(nullptr);  // null entries are skipped
    body->pushStatement(new ForStatement(num(0), num(1), num(2), probe("for")));
    body->pushStatement(new IterationStatement(symbol_t(), frame_t::createFrame(), probe("iteration")));
    body->pushStatement(new WhileStatement(num(1), probe("while")));
    body->pushStatement(new DoWhileStatement(probe("do"), num(1)));
    body->pushStatement(new IfStatement(num(1), probe("then"), probe("else")));
    body->pushStatement(new IfStatement(num(1), probe("lonely then")));
    auto* cases = new SwitchStatement(frame_t::createFrame(), num(0));
    cases->pushStatement(blockOf<CaseStatement>({probe("case")}, num(1)));
    cases->pushStatement(blockOf<DefaultStatement>({probe("default")}));
    body->pushStatement(cases);
    body->pushStatement(probe("last"));
    delete body;

    // Block children go last first, while an if releases its then branch before its else; the null
    // entry adds nothing and each probe appears once.
    EXPECT_EQ(log, (std::vector<std::string>{"last", "default", "case", "lonely then", "then", "else", "do",
                                             "while", "iteration", "for", "first"}));
}

TEST(BlockStatement, PopHandsOverTheLastStatementAndRefusesAnEmptyBlock)
{
    std::vector<std::string> log;
    BlockStatement block(frame_t::createFrame());
    // Both pop and back throw on an empty block rather than touching a missing element.
    EXPECT_THROW(block.popStatement(), std::logic_error);
    EXPECT_THROW(block.back(), std::logic_error);

    Statement* first = new Probe(log, "first");
    Statement* second = new Probe(log, "second");
    block.pushStatement(first);
    block.pushStatement(second);
    EXPECT_EQ(block.back(), second);
    // The popped statement now belongs to the caller; the block keeps only first.
    std::unique_ptr<Statement> popped(block.popStatement());
    EXPECT_EQ(popped.get(), second);
    EXPECT_EQ(block.back(), first);
    EXPECT_EQ(std::vector<Statement*>(block.begin(), block.end()), std::vector<Statement*>{first});

    // The builder's pattern: wrap the popped body and push the wrapper back.
    block.pushStatement(new WhileStatement(num(1), popped.release()));
    // No probe has been destroyed: the block did not delete what it popped, and the while now owns
    // second, released with the block at scope end.
    EXPECT_TRUE(log.empty());
}
}  // namespace
