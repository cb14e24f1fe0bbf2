// Conjunctions and disjunctions of runtime expressions, and makeConjunction.
//
// A wide exists becomes a left-leaning chain of thousands of OrExprs, so evaluation, negation
// and visiting of AndExpr and OrExpr run as loops over an explicit stack of frames, one per
// open node, instead of recursing into operands. Other expressions are evaluated through
// their own operations.
#include "runtime/logic_expressions.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "dbm/fed.h"
#include "runtime/clock_expression.h"
#include "runtime/expression_visitor.h"
#include "runtime/public_state.h"
#include "runtime/small_buffer.h"
#include "runtime/symbolic_state.h"

namespace {
// Chains up to this depth keep their frames off the heap.
constexpr size_t inlineFrames = 16;

// The node as a chain link when it is exactly an AndExpr or an OrExpr, else null.
LogicExpression* asLink(Expression* e)
{
    const std::type_info& type = typeid(*e);
    return type == typeid(OrExpr) || type == typeid(AndExpr) ? static_cast<LogicExpression*>(e) : nullptr;
}

bool isExactlyClockExpr(Expression* e) { return typeid(*e) == typeid(ClockExpr); }

// ---- Evaluation ----------------------------------------------------------------------------

// Where a frame is in the evaluation of its node.
enum class Stage : uint8_t
{
    start,          // nothing evaluated yet
    first,          // waiting for the first operand's value
    second,         // waiting for the second operand's value, which decides alone
    secondOfUnion,  // waiting for right on the zone; left's zone is on the zone stack
};

// The order in which an OrExpr evaluates its operands.
enum class Order : uint8_t
{
    leftFirst,
    rightFirst,
    zoneUnion,  // both touch clocks on a symbolic state: left and right each on the zone
};

struct Frame
{
    LogicExpression* node;
    PublicState* state;
    SymbolicState* symbolic;  // set in the zoneUnion order
    Stage stage;
    Order order;
};

// What a frame asks for next: the value of an operand on a state, or its own result.
struct Step
{
    Expression* operand;  // null when the frame returns
    PublicState* state;
    int32_t result;
};

Step call(Expression* operand, PublicState* state) { return {operand, state, 0}; }

Step finish(int32_t result) { return {nullptr, nullptr, result}; }

class Evaluation
{
public:
    int32_t run(LogicExpression* root, PublicState* state)
    {
        push(root, state);
        int32_t value = 0;
        bool haveValue = false;
        for (;;) {
            Step step = haveValue ? resume(frames.back(), value) : start(frames.back());
            if (step.operand == nullptr) {
                frames.pop_back();
                value = step.result;
                if (frames.empty()) return value;
                haveValue = true;
            } else if (LogicExpression* link = asLink(step.operand)) {
                push(link, step.state);
                haveValue = false;
            } else {
                value = step.operand->evaluate(step.state);
                haveValue = true;
            }
        }
    }

private:
    void push(LogicExpression* node, PublicState* state)
    {
        frames.push_back({node, state, nullptr, Stage::start, Order::leftFirst});
    }

    Step start(Frame& f)
    {
        Expression* left = f.node->getLeft().get();
        Expression* right = f.node->getRight().get();
        f.stage = Stage::first;
        if (!f.node->isDisjunction() || left->isTrivial()) return call(left, f.state);
        if (right->isTrivial()) {
            f.order = Order::rightFirst;
            return call(right, f.state);
        }
        f.symbolic = f.state->getSymbolicState();
        if (f.symbolic == nullptr) return call(left, f.state);
        // Keep the zone Z aside (a shared reference) and evaluate left on the symbolic state.
        f.order = Order::zoneUnion;
        zones.push_back(f.symbolic->zone);
        return call(left, f.symbolic);
    }

    Step resume(Frame& f, int32_t value)
    {
        if (f.stage == Stage::second) return finish(f.order == Order::zoneUnion ? value : value != 0);
        if (!f.node->isDisjunction()) return resumeAnd(f, value);
        if (f.order == Order::zoneUnion) return resumeUnion(f, value);
        if (value != 0) return finish(1);
        f.stage = Stage::second;
        Expression* other = f.order == Order::leftFirst ? f.node->getRight().get() : f.node->getLeft().get();
        return call(other, f.state);
    }

    Step resumeAnd(Frame& f, int32_t value)
    {
        if (value == 0) return finish(0);
        f.stage = Stage::second;
        return call(f.node->getRight().get(), f.state);
    }

    Step resumeUnion(Frame& f, int32_t value)
    {
        SymbolicState* s = f.symbolic;
        if (f.stage == Stage::first) {
            if (value == 0) {
                // Nothing satisfies left: right alone decides, on the original zone.
                s->zone = zones.back();
                zones.pop_back();
                f.stage = Stage::second;
            } else {
                // Set Z and left aside and evaluate right on Z.
                std::swap(s->zone, zones.back());
                f.stage = Stage::secondOfUnion;
            }
            return call(f.node->getRight().get(), s);
        }
        if (value != 0)
            s->zone.unionWith(zones.back());
        else
            s->zone = zones.back();
        zones.pop_back();
        return finish(1);
    }

    SmallBuffer<Frame, inlineFrames> frames;
    std::vector<dbm::fed_t> zones;  // zones set aside by open zoneUnion frames, innermost last
};

// ---- Visiting and negation -----------------------------------------------------------------

// A frame of a post-order walk: 0 before the left operand, 1 before the right, 2 done.
struct WalkFrame
{
    LogicExpression* node;
    int next;
};

// Walks the chain below root in post order: leaf(e) for every operand that is not a link,
// node(link) for every link after both of its operands.
template <typename Leaf, typename Node>
void walk(LogicExpression* root, Leaf leaf, Node node)
{
    SmallBuffer<WalkFrame, inlineFrames> frames;
    frames.push_back({root, 0});
    while (!frames.empty()) {
        WalkFrame& f = frames.back();
        if (f.next == 2) {
            LogicExpression* done = f.node;
            frames.pop_back();
            node(done);
            continue;
        }
        Expression* operand = (f.next++ == 0 ? f.node->getLeft() : f.node->getRight()).get();
        if (LogicExpression* link = asLink(operand))
            frames.push_back({link, 0});
        else
            leaf(operand);
    }
}

// The conjunction of two negations built here and held nowhere else. When a is such a
// ClockExpr, b's terms are appended to it in place: the result equals makeConjunction's, and
// negating a chain of n clock disjuncts stays linear instead of copying n^2 / 2 terms.
Counted<Expression> conjoinFresh(Counted<Expression> a, const Counted<Expression>& b)
{
    if (a->getReferenceCount() == 1 && isExactlyClockExpr(a.get()) && isExactlyClockExpr(b.get())) {
        static_cast<ClockExpr*>(a.get())->append(static_cast<const ClockExpr&>(*b));
        return a;
    }
    return makeConjunction(a, b);
}
}  // namespace

LogicExpression::LogicExpression(bool disjunction, bool trivial, bool convex, Counted<Expression> left,
                                 Counted<Expression> right)
    : Expression(trivial, convex, unionOf(left->getReadVariables(), right->getReadVariables())),
      left(std::move(left)), right(std::move(right)), disjunction(disjunction)
{}

int32_t LogicExpression::evaluate(PublicState* state) { return Evaluation().run(this, state); }

void LogicExpression::accept(ExpressionVisitor& visitor)
{
    walk(
        this, [&](Expression* leaf) { leaf->accept(visitor); },
        [&](LogicExpression* link) {
            if (link->isDisjunction())
                visitor.visitOrExpr(static_cast<const OrExpr&>(*link));
            else
                visitor.visitAndExpr(static_cast<const AndExpr&>(*link));
        });
}

Counted<Expression> LogicExpression::negate()
{
    // Negations of finished operands, in walk order; a link replaces its two by one.
    std::vector<Counted<Expression>> results;
    walk(
        this, [&](Expression* leaf) { results.push_back(leaf->negate()); },
        [&](LogicExpression* link) {
            Counted<Expression> right = std::move(results.back());
            results.pop_back();
            Counted<Expression> left = std::move(results.back());
            results.pop_back();
            if (link->isDisjunction())
                results.push_back(conjoinFresh(std::move(left), right));
            else
                results.push_back(new OrExpr(std::move(left), std::move(right)));
        });
    return std::move(results.back());
}

AndExpr::AndExpr(Counted<Expression> left, Counted<Expression> right)
    : LogicExpression(false, left->isTrivial() && right->isTrivial(), left->isConvex() && right->isConvex(),
                      left, right)
{}

OrExpr::OrExpr(Counted<Expression> left, Counted<Expression> right)
    : LogicExpression(true, left->isTrivial() && right->isTrivial(), left->isTrivial() && right->isConvex(),
                      left, right)
{}

Counted<Expression> makeConjunction(const Counted<Expression>& a, const Counted<Expression>& b)
{
    if (isExactlyClockExpr(a.get()) && isExactlyClockExpr(b.get()))
        return new ClockExpr(static_cast<const ClockExpr&>(*a), static_cast<const ClockExpr&>(*b));
    return new AndExpr(a, b);
}
