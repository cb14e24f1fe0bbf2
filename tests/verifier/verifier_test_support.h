// Helpers of the verifier tests: a small hand-built system, a recording target, a test job and
// a sink that accepts or rejects successors.
#ifndef QUORVA_TESTS_VERIFIER_VERIFIER_TEST_SUPPORT_H
#define QUORVA_TESTS_VERIFIER_VERIFIER_TEST_SUPPORT_H

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/connectable.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "verifier/abstract_job.h"
#include "verifier/trace.h"

namespace verifiertest {

/// A system without processes: the reference clock, x and "#tau" (clock 2), and the meta
/// variables "#depth" and "#dist". States come from its pool; the pool size shows leaks.
class SmallSystem
{
public:
    static constexpr int tauClock = 2;

    SmallSystem()
    {
        system->addClock("t(0)");
        system->addClock("x");
        system->addClock("#tau");
        depth = system->addMetaVariable("#depth", 0, 2147483647, 0);
        dist = system->addMetaVariable("#dist", 0, 2147483647, 0);
    }

    /// A pooled state with "#depth" = depthValue, "#dist" = distValue and the zero zone.
    SymbolicState* state(int depthValue = 0, int distValue = 0)
    {
        SymbolicState* s = system->takeState();
        s->traceId = -1;
        s->zone.setZero();
        depth->setValue(s, depthValue);
        dist->setValue(s, distValue);
        return s;
    }

    size_t pooled() const { return system->pooledStates(); }

    Counted<System> system{new System()};
    Variable* depth;
    Variable* dist;
};

/// A component that records the properties it is sent: each key, and the int of
/// "verifier:MINCOST" at the time of the call.
class RecordingTarget : public pipeline::Connectable
{
public:
    void setProperty(const char* key, void* value) override
    {
        keys.push_back(key);
        if (key == pipeline::minCostKey) bounds.push_back(*pipeline::minCostKey.unwrap(value));
        if (key == pipeline::stopKey) stops.push_back(*pipeline::stopKey.unwrap(value));
    }

    std::vector<const char*> keys;
    std::vector<int> bounds;
    std::vector<bool> stops;
};

/// A job that counts ticks and, when asked, fails on a tick.
class TestJob : public AbstractJob
{
public:
    void setTraces(const Counted<Trace>& p, const Counted<Trace>& l) override
    {
        path = p;
        loop = l;
    }
    void setStatus(int s) override { status = s; }
    int getType() override { return 0; }
    VELK::expression_t getProperty() override { return VELK::expression_t(); }
    storage::DefaultStatisticsCollector* getStatistics() override { return nullptr; }
    void tick() override
    {
        ++ticks;
        if (failOnTick) throw std::runtime_error("cancelled");
    }
    [[noreturn]] void error(const char* message) override { throw std::runtime_error(message); }

    int ticks = 0;
    bool failOnTick = false;
    int status = jobNotRun;
    Counted<Trace> path;
    Counted<Trace> loop;
};

/// The last stage of a chain: answers `answer`, gives back rejected states at once and keeps
/// accepted ones until it is destroyed. Items are SymbolicState or Successor.
template <typename T>
class AnsweringSink : public pipeline::Sink<T>
{
public:
    ~AnsweringSink() override
    {
        for (SymbolicState* s : kept) s->release();
    }
    bool put(T* item) override
    {
        SymbolicState* s = stateOf(item);
        seen.push_back(s->traceId);
        if (answer) {
            kept.push_back(s);
        } else {
            s->release();
        }
        return answer;
    }

    bool answer = true;
    /// The trace identifier of every state seen, in order.
    std::vector<int> seen;
    std::vector<SymbolicState*> kept;

private:
    static SymbolicState* stateOf(SymbolicState* s) { return s; }
    static SymbolicState* stateOf(Successor* s) { return s->state; }
};

}  // namespace verifiertest

#endif
