// Test doubles and builders shared by the runtime tests.
#include "runtime_fixtures.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "runtime/trivial_expressions.h"

namespace fixtures {

// The clock vector is moved in and the integer and meta vectors are zero-filled to the requested
// sizes. The locations vector starts empty, so a test must fill it before getLocation is called
// for a process.
PointState::PointState(std::vector<int32_t> clocks, size_t integerCount, size_t metaCount)
    : integers(integerCount, 0), meta(metaCount, 0), clocks(std::move(clocks))
{}

// The difference is taken in 64 bits, so subtracting two extreme int32 clock values cannot
// overflow. For example, with clocks {0, 7}, satisfies(1, 0, rawWeak(7)) tests 7 <= 7 and holds,
// while rawStrict(7) tests 7 < 7 and fails.
bool PointState::satisfies(int i, int j, raw_t bound)
{
    int64_t difference = int64_t{clocks[static_cast<size_t>(i)]} - clocks[static_cast<size_t>(j)];
    int64_t b = dbm::rawToBound(bound);
    return dbm::rawIsWeak(bound) ? difference <= b : difference < b;
}

// The call count, the pointer and a copy of all n constraints are stored before checking, so a
// test sees them even when an early constraint fails. The check stops at the first unsatisfied
// constraint, and the valuation is never changed.
bool PointState::constrainN(const dbm::ClockConstraint* constraints, int n)
{
    ++constrainCalls;
    lastConstraints = constraints;
    lastConstraintValues.assign(constraints, constraints + n);
    for (int k = 0; k < n; ++k)
        if (!satisfies(static_cast<int>(constraints[k].i), static_cast<int>(constraints[k].j),
                       constraints[k].bound))
            return false;
    return true;
}

StubExpression::StubExpression(int32_t value, std::set<int> reads, std::set<int> changes)
    : TrivialExpression(std::move(reads), std::move(changes)), value(value)
{}

int32_t StubExpression::evaluate(PublicState*)
{
    ++evaluations;
    return value;
}

Counted<Expression> constant(int32_t value) { return new Constant(value); }

// The clock indices and the bound are Constant expressions. An index of 0 leaves its
// possible-clock set empty, and the bound range collapses to b..b.
ClockTerm clockTerm(int i, int j, int32_t b, bool strict)
{
    ClockTerm term;
    term.clockI = constant(i);
    term.clockJ = constant(j);
    term.bound = constant(b);
    term.strict = strict;
    if (i != 0) term.possibleClocksI = {i};
    if (j != 0) term.possibleClocksJ = {j};
    term.boundMin = b;
    term.boundMax = b;
    return term;
}

Counted<Expression> clockExpr(int i, int j, int32_t b, bool strict)
{
    return new ClockExpr(clockTerm(i, j, b, strict));
}

// The zone starts from setInit, where every clock is non-negative, and each constraint narrows it
// in turn. Contradicting constraints leave an empty zone rather than failing.
dbm::fed_t zoneOf(cindex_t dim, std::initializer_list<dbm::ClockConstraint> constraints)
{
    dbm::fed_t zone(dim);
    zone.setInit();
    for (const auto& c : constraints) zone.constrain(c.i, c.j, c.bound);
    return zone;
}

bool holds(const dbm::fed_t& zone, std::vector<int32_t> point)
{
    return zone.containsInt(point.data(), static_cast<cindex_t>(point.size()));
}

namespace {
struct SmallStackRun
{
    const std::function<void()>* body;
    std::exception_ptr failure;
};

// Every exception is caught here, because one escaping the thread's start routine would end the
// process. The captured exception is handed back to runOnSmallStack, which rethrows it after the
// join.
void* runBody(void* argument)
{
    auto* run = static_cast<SmallStackRun*>(argument);
    try {
        (*run->body)();
    } catch (...) {
        run->failure = std::current_exception();
    }
    return nullptr;
}
}  // namespace

// run lives on the caller's stack, which stays valid because the caller joins before returning.
// The attribute object can be destroyed right after pthread_create.
void runOnSmallStack(size_t stackBytes, const std::function<void()>& body)
{
    SmallStackRun run{&body, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    int started = pthread_create(&thread, &attributes, runBody, &run);
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
    // The failure is read only after pthread_join, so the thread has finished writing it.
    if (run.failure) std::rethrow_exception(run.failure);
}

}  // namespace fixtures
