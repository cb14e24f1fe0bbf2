// The model checker's run: the property expression, the check of each property type and the
// verdict reported to the job.
#include "verifier/model_checker.h"

#include <memory>

#include "base/exceptions.h"
#include "compiler/compiler.h"
#include "compiler/program.h"
#include "dbm/bound_out_of_range.h"
#include "lang/core/system.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/pooled_state.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/css.h"
#include "storage/statistics.h"
#include "verifier/abstract_job.h"
#include "verifier/deadlock_expression.h"
#include "verifier/leads_to_checker.h"
#include "verifier/liveness_checker.h"
#include "verifier/property_builder.h"
#include "verifier/result_sinks.h"
#include "verifier/robust_reachability.h"
#include "verifier/ssql_job.h"
#include "verifier/trace_store.h"

using pipeline::sendProperty;

namespace {
// The message that runJob reports when the chosen options would make the search both incomplete
// (bit-state representation) and approximate; the run then ends with an error status and does no
// search.
const char underApproximationRefusal[] =
    "Cannot use under-approximation for system with expressions over clock differences and non-zero "
    "assignments to clocks.";

/// Sends the job's statistics collector, when it has one, to top.
void sendStatistics(pipeline::Connectable& top, AbstractJob& job)
{
    if (storage::DefaultStatisticsCollector* statistics = job.getStatistics())
        sendProperty(top, pipeline::statisticsKey, static_cast<storage::StatisticsCollector*>(statistics));
}
}

// Compiles the job's property into the expression that the search looks for, so a found state
// means the same thing for every kind. The four invariant-like kinds are negated, so the search
// looks for a state that breaks the property. The reachability kinds are compiled as they are. For
// leads-to, the two operands are joined in one OrExpr.
Counted<Expression> ModelChecker::makePropertyExpression(AbstractJob* forJob)
{
    // Built from the current configuration and compiled system, so this must follow a setup; it is
    // rebuilt on each call and handed to each compile of a sub-expression.
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    const VELK::expression_t property = forJob->getProperty();
    auto compile = [&]() -> Counted<Expression> {
        switch (forJob->getType()) {
        case invariantProperty:
        case eventuallyProperty:
        case robustInvariantProperty:
        case driftInvariantProperty:
            return compiler->makeExpression(property[0], deadlock)->negate();
        case reachabilityProperty:
        case alwaysPathProperty:
        case robustReachabilityProperty:
        case driftReachabilityProperty:
            return compiler->makeExpression(property[0], deadlock);
        case leadsToProperty:
            return Counted<Expression>(new OrExpr(compiler->makeExpression(property[0], deadlock),
                                                  compiler->makeExpression(property[1], deadlock)));
        default:
            throw Bug("Invalid property type");
        }
    };
    Counted<Expression> expression = compile();
    // The property's code joined the model's program: checked the same way.
    compiler->getProgram()->verify();
    return expression;
}

// On a CompileError, CannotEvaluateExpression or BoundOutOfRange, the fault is recorded on the
// model and the job ends with an error status. Any other exception also marks the job as failed
// but is rethrown. On every path, job is cleared before leaving.
void ModelChecker::run(AbstractJob* forJob)
{
    job = forJob;
    job->setStatus(jobRunning);
    // A fault of the model found while it runs ends the query with an error on the model.
    const auto fail = [this](std::pair<int, int> position, const char* message) {
        // Both flags make the next setup start afresh. canReuse refuses while searchInterrupted is
        // set, and setup recompiles when compiledForNoRun is false.
        searchInterrupted = true;
        compiledForNoRun = false;
        model->addError(position.first, position.second, message);
        job->setStatus(jobError);
    };
    try {
        // Without a compiled system (an earlier compile failed) the property cannot be read
        // for its clock bounds: compile first, so that a faulty model is reported as such.
        if (!system) setup(ExtrapolationInfo(), true, false);
        // Visiting the property collects its clock bounds. runJob sets up with them and then
        // compiles the property again, because that setup may have replaced the compiler and the
        // system.
        ExtrapolationInfo info;
        makePropertyExpression(job)->accept(info);
        runJob(info, job);
    } catch (const CompileError& error) {
        fail(error.getPosition(), error.what());
    } catch (const CannotEvaluateExpression& error) {
        fail(error.getPosition(), error.what());
    } catch (const dbm::BoundOutOfRange& error) {
        // A bound the zone library derived, a sum of the model's bounds along a path of clocks,
        // lies beyond the raw range: "Clock bound out of range", as for a constant beyond the
        // model limit, with no place in the model to point at.
        fail({0, -1}, error.what());
    } catch (...) {
        // The same clean-up as fail, but the model gets no error because there is no position to
        // give. job is cleared before the rethrow, so it does not point at a job that has ended.
        searchInterrupted = true;
        compiledForNoRun = false;
        job->setStatus(jobError);
        job = nullptr;
        throw;
    }
    job = nullptr;
}

// Example: lower/upper extrapolation with a query that mentions deadlock (withoutDeadlock false)
// is approximate. Local extrapolation without difference constraints is exact. Automatic
// extrapolation is approximate only through the first two branches.
SearchQuality ModelChecker::searchQuality(bool withoutDeadlock) const
{
    SearchQuality quality;
    quality.incomplete = options.representation == bitStateRepresentation;
    // The extrapolation option is read as set: automatic extrapolation never approximates here.
    if (options.representation == convexHullRepresentation) {
        quality.approximate = true;
    } else if (differenceConstraints && nonZeroClockAssignment) {
        quality.approximate = true;
    } else if (options.extrapolation == lowerUpperExtrapolation) {
        quality.approximate = differenceConstraints || !withoutDeadlock;
    } else if (options.extrapolation == localExtrapolation) {
        quality.approximate = differenceConstraints;
    }
    return quality;
}

void ModelChecker::runJob(const ExtrapolationInfo& info, AbstractJob* forJob)
{
    const int type = forJob->getType();
    // Only reachability kinds whose property does not mention deadlock count as without deadlock.
    // extrapolationKind needs this flag before it may choose lower/upper extrapolation.
    const bool withoutDeadlock = isReachabilityType(type) && !containsDeadlock(forJob->getProperty());
    setup(info, withoutDeadlock, isDriftType(type));
    // This compile is now used by a run, so the next setup that cannot reuse it compiles again.
    compiledForNoRun = false;
    SSQLJob* query = forJob->getQuery();
    if (query != nullptr) query->link(compiler);
    // Recompiled after setup, against the compiler that setup may just have made.
    const Counted<Expression> e = makePropertyExpression(forJob);
    SearchQuality quality = searchQuality(withoutDeadlock);
    if (quality.incomplete && quality.approximate) {
        forJob->error(underApproximationRefusal);
        // A job's error may return: the refusal ends the run all the same.
        forJob->setStatus(jobError);
        return;
    }
    // The flag stays set if check throws, so a half-finished search is never reused. It is cleared
    // only once check has returned.
    searchInterrupted = true;
    const CheckResult result = check(e, type);
    searchInterrupted = false;
    // Stopwatches are known only after the search, because the system marks them while it runs. A
    // result from a system that stopped time is treated as approximate.
    if (!quality.approximate) quality.approximate = system->getStopWatchUsed();

    // Traces are stored only for an exact result that has a recorded goal (traceFrom is not -1)
    // and only when a trace store exists.
    if (result.traceFrom != -1 && !quality.approximate && traceStore) {
        forJob->setTraces(traceStore->getTrace(result.traceFrom),
                          traceStore->createTrace(result.traceFrom, result.traceTo));
    }
    if (query != nullptr) query->compile(compiler);
    forJob->setStatus(verdictStatus(result.found, quality, searchesCounterExample(type)));
}

CheckResult ModelChecker::check(const Counted<Expression>& e, int type)
{
    switch (type) {
    case invariantProperty:
    case reachabilityProperty:
    case driftInvariantProperty:
    case driftReachabilityProperty:
        return checkReachability(e);
    case alwaysPathProperty:
    case eventuallyProperty:
        return checkLiveness(e);
    case leadsToProperty:
        return checkLeadsTo(e);
    case robustInvariantProperty:
    case robustReachabilityProperty:
        return checkRobustReachability(e);
    default:
        throw Bug("Unsupported property type.");
    }
}

SymbolicState* ModelChecker::makeInitialState()
{
    PooledState state(system->makeInitialState());
    // Without a trace store, every trace id stays -1, which the result reads as "no trace".
    state->traceId = traceStore ? traceStore->append(nullptr, -1) : -1;
    return state.handOut();
}

CheckResult ModelChecker::checkReachability(const Counted<Expression>& e)
{
    // An optimal trace keeps the cheapest goal by the infimum cost. The other kinds stop at the
    // first goal.
    pipeline::Filter<Successor, Successor>* reachability = &reachabilitySearch();
    std::unique_ptr<StopSink> sink;
    if (options.traceKind == noTrace || options.traceKind == someTrace) {
        sink.reset(new StopSink(reachability, infimumCost));
    } else if (options.traceKind == optimalTrace) {
        sink.reset(new MinCostSink(reachability, infimumCost));
    } else {
        throw Bug("Cannot handle the requested trace type.");
    }
    sendStatistics(*reachability, *job);
    reachability->connect(sink.get());
    // The properties are sent before init, which reads them.
    sendProperty(*reachability, pipeline::jobKey, job);
    sendProperty(*reachability, pipeline::expressionKey, e.get());
    reachability->init();

    Successor initial;
    try {
        initial.state = makeInitialState();
        reachability->put(&initial);
    } catch (...) {
        initial.condition.reset();
        reachability->finish();
        throw;
    }
    reachability->finish();

    CheckResult result;
    // A goal state means found. Its trace id becomes traceFrom, and traceTo keeps its default.
    if (const SymbolicState* goal = sink->getState()) {
        result.found = true;
        result.traceFrom = goal->traceId;
    }
    return result;
}

// Runs a loop checker, used for liveness and leads-to, from the initial state. Each run gets a new
// state store. The sink reports whether a cycle was found and the two ends of its trace.
CheckResult ModelChecker::checkLoops(pipeline::Filter<Successor, std::pair<int, int>>& checker,
                                     const Counted<Expression>& e)
{
    TraceStopSink sink(&checker);
    // Held by PooledState until handOut, so if sending the properties throws, the state goes back
    // to its pool.
    PooledState initial(makeInitialState());
    sendStatistics(checker, *job);
    sendProperties(&checker, newStateStore().get());
    checker.connect(&sink);
    sendProperty(checker, pipeline::jobKey, job);
    sendProperty(checker, pipeline::expressionKey, e.get());
    checker.init();
    Successor start;
    start.state = initial.handOut();
    checker.put(&start);
    checker.finish();
    CheckResult result;
    result.found = sink.isFound();
    result.traceFrom = sink.getFrom();
    result.traceTo = sink.getTo();
    return result;
}

CheckResult ModelChecker::checkLiveness(const Counted<Expression>& e)
{
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(&configuration));
    return checkLoops(*checker, e);
}

CheckResult ModelChecker::checkLeadsTo(const Counted<Expression>& e)
{
    // The leads-to checker is built on the reachability search of this set-up.
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(&reachabilitySearch(), &configuration));
    return checkLoops(*checker, e);
}

CheckResult ModelChecker::checkRobustReachability(const Counted<Expression>& e)
{
    // The robust search calls back for each pipeline top it builds, giving each a new state store.
    // Only traceFrom is taken from its verdict.
    const RobustVerdict verdict =
        searchRobustly(configuration, *system, traceStore.get(), job, e, infimumCost,
                       [this](pipeline::Connectable* top) { sendProperties(top, newStateStore().get()); });
    CheckResult result;
    result.found = verdict.found;
    result.traceFrom = verdict.traceFrom;
    return result;
}
