// The per-model driver of verification: set-up of the pipeline for a query, and the run.
#include "verifier/model_checker.h"

#include <cstdlib>
#include <memory>

#include "base/exceptions.h"
#include "compiler/compiler.h"
#include "compiler/program.h"
#include "lang/core/system.h"
#include "pipeline/sorting_filter.h"
#include "runtime/channel_table.h"
#include "runtime/edge_tuple.h"
#include "runtime/exceptions.h"
#include "runtime/logic_expressions.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/bit_state_list.h"
#include "storage/css.h"
#include "storage/hull_list.h"
#include "storage/passed_list.h"
#include "storage/passed_waiting_list.h"
#include "storage/statistics.h"
#include "storage/sweep_line_list.h"
#include "verifier/abstract_job.h"
#include "verifier/component_names.h"
#include "verifier/cost_functions.h"
#include "verifier/deadlock_expression.h"
#include "verifier/job_progress_filter.h"
#include "verifier/leads_to_checker.h"
#include "verifier/liveness_checker.h"
#include "verifier/property_builder.h"
#include "verifier/result_sinks.h"
#include "verifier/robust_reachability.h"
#include "verifier/ssql_job.h"
#include "verifier/symmetry_filter.h"
#include "verifier/trace_store.h"

using pipeline::sendProperty;

namespace {

// Numbers of options.searchOrder as this file compares them; createPassedWaitingList refuses any
// number above closestToTargetFirst.
enum SearchOrder : int
{
    breadthFirst = 0,
    depthFirst = 1,
    randomDepthFirst = 2,
    smallestCostFirst = 3,
    cheapestSuccessorFirst = 4,
    closestToTargetFirst = 5,
};

// Numbers of options.traceCriterion; checkSearchOrder sets noCriterion for the plain search orders
// unless an optimal trace is asked.
enum Criterion : int
{
    noCriterion = 0,
    fastestTrace = 1,
    slowestTrace = 2,
    shortestTrace = 3,
};

// A copy of the options of the last set-up, written by publish. The list factories at the end of
// this file have no checker to ask, so they read this copy.
ModelCheckerOptions publishedOptionRecord;
// Holds the system of the last set-up from publish until reset. createPassedWaitingList reads its
// progress measures to choose a sweep-line list.
Counted<System> publishedSystemReference;

// Adapts depthCost, which takes a pointer, to the reference form that setTraceMeasure receives.
// installCostFunctions installs it only for the shortest-trace criterion.
int depthTraceMeasure(const SymbolicState& state) { return depthCost(&state); }

/// Whether a property type searches for a counter-example (its verdict code is reversed).
bool searchesCounterExample(int type)
{
    // For these five types the check searches for a witness against the property, so a found state
    // means a violation. runJob turns the verdict code round with 3 - code.
    return type == invariantProperty || type == eventuallyProperty || type == leadsToProperty ||
           type == robustInvariantProperty || type == driftInvariantProperty;
}

bool isReachabilityType(int type)
{
    // These are the same four types that check hands to checkReachability. runJob uses this test
    // to decide whether a property without deadlock may run as reachability without deadlock.
    return type == invariantProperty || type == reachabilityProperty || type == driftInvariantProperty ||
           type == driftReachabilityProperty;
}

/// Drives a checker that reports loops (the liveness and leads-to checkers): its properties,
/// one search from initial (the checker's from the put on) and the pair its sink received.
/// On an exception nothing is finished; the caller deletes the checker.
CheckResult runLoopCheck(pipeline::Filter<Successor, std::pair<int, int>>& checker, ModelChecker& owner,
                         AbstractJob* job, SymbolicState* initial, const Counted<Expression>& e)
{
    // The sink records whether the checker reported, and the pair of trace ids that it received.
    TraceStopSink sink(&checker);
    Successor start;
    start.state = initial;
    // Only the set-up steps are guarded. If one of them throws, the initial state has not yet been
    // put into the checker, so it is released here before the exception passes on.
    try {
        if (storage::DefaultStatisticsCollector* statistics = job->getStatistics()) {
            sendProperty(checker, pipeline::statisticsKey,
                         static_cast<storage::StatisticsCollector*>(statistics));
        }
        owner.sendProperties(&checker);
        checker.connect(&sink);
        sendProperty(checker, pipeline::jobKey, job);
        sendProperty(checker, pipeline::expressionKey, e.get());
        checker.init();
    } catch (...) {
        initial->release();
        throw;
    }
    // The search runs between put and finish, and the sink is read only after finish.
    checker.put(&start);
    checker.finish();
    CheckResult result;
    result.found = sink.isFound();
    result.traceFrom = sink.getFrom();
    result.traceTo = sink.getTo();
    return result;
}
}

// Read by createPassedWaitingList and createPassedList.
const ModelCheckerOptions& publishedOptions() { return publishedOptionRecord; }

System* publishedSystem() { return publishedSystemReference.get(); }

// Sets up with empty property bounds, reachability without deadlock and no drift. Compile and
// evaluation errors are added to the model's errors instead of being thrown. Any other exception,
// such as the SystemException of checkSearchOrder, reaches the caller.
ModelChecker::ModelChecker(VELK::TimedAutomataSystem* model, const ModelCheckerOptions& options)
    : model(model), options(options)
{
    try {
        setup(ExtrapolationInfo(), true, false);
    } catch (const CompileError& error) {
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
    } catch (const CannotEvaluateExpression& error) {
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
    }
}

ModelChecker::~ModelChecker()
{
    // reset keeps the trace store, so it is dropped separately here.
    reset();
    traceStore.reset();
}

void ModelChecker::reset()
{
    // The reachability filter is deleted before the compiler and system it was configured with are
    // released.
    delete reachability;
    reachability = nullptr;
    compiler.reset();
    system.reset();
    // Clearing the published system makes createPassedWaitingList see null and choose no
    // sweep-line list.
    publishedSystemReference.reset();
    setCostVariables(nullptr, nullptr);
    // -1 marks that there is no hidden clock; configureFilters tests for it.
    setHiddenClock(-1);
    ChannelTable::clear();
    EdgeTupleTable::clear();
    setTraceMeasure(nullptr);
}

bool ModelChecker::canReuse(const ExtrapolationInfo& info, bool withoutDeadlock, bool withDrift)
{
    ExtrapolationInfo modelBounds;
    system->accept(modelBounds);
    // Model bounds and property bounds are merged into the flag. Once it is true, canReuse
    // refuses, and setup recomputes the flag from scratch on the rebuild.
    differenceConstraints =
        differenceConstraints || modelBounds.hasDifferenceConstraints() || info.hasDifferenceConstraints();
    // Reuse needs all of these: bounds that compare with the last set-up, no cost function, a
    // representation other than bit-state, the reuse option, the same deadlock and drift flags,
    // and no interrupted search.
    return !differenceConstraints && info.compare(bounds) && infimumCost == nullptr &&
           supremumCost == nullptr && pruningCost == nullptr && traceMeasure == nullptr &&
           options.representation != 2 && options.reuse && withoutDeadlock == reachabilityWithoutDeadlock &&
           withDrift == drift && !searchInterrupted;
}

void ModelChecker::setup(const ExtrapolationInfo& info, bool withoutDeadlock, bool withDrift)
{
    // After a failed compile system is null, so canReuse is not consulted and everything is
    // rebuilt.
    if (system && canReuse(info, withoutDeadlock, withDrift)) return;
    reset();
    drift = withDrift;
    compiler = new Compiler(model);
    system = compiler->compile();
    // checkSearchOrder may clear traceCriterion. addInternalVariables and installCostFunctions
    // read traceCriterion, so they must come after it, and before finalizeProcesses adds the
    // internal variables.
    checkSearchOrder();
    addInternalVariables();
    system->finalizeProcesses();
    reachabilityWithoutDeadlock = withoutDeadlock;
    nonZeroClockAssignment = compiler->hasNonZeroClockAssignment();
    installCostFunctions();

    // The bounds start empty on each rebuild, so bounds from an earlier property do not carry
    // over.
    bounds = ExtrapolationInfo();
    bounds.merge(info);
    // The bound of "#tau" goes into the map that the lower/upper extrapolation reads as the
    // lower-bound constants: with it only in the other map, the extrapolation dropped the lower
    // bounds of "#tau" that the fastest-trace cost reads, and the cost came out too small.
    if (options.traceCriterion == fastestTrace)
        bounds.addUpperBound(static_cast<cindex_t>(hiddenClock()), infiniteCost);

    // Model constraints are merged into a copy. The stored bounds stay those of the property plus
    // the #tau bound.
    ExtrapolationInfo all(bounds);
    system->accept(all);
    differenceConstraints = all.hasDifferenceConstraints();
    if (differenceConstraints &&
        (options.traceCriterion == fastestTrace || options.traceCriterion == slowestTrace)) {
        throw SystemException("Cannot find slowest or fastest trace for models with difference constraints.");
    }

    // The extrapolation kind depends on differenceConstraints and reachabilityWithoutDeadlock,
    // which are both set above.
    configureFilters(extrapolationKind());
    // The list factories read the published options and system. Publishing therefore comes before
    // any filter is built from the configuration.
    publish();
    // A trace store is made only when a trace is asked (kind 1 or 2). Without one, every state
    // gets trace id -1.
    if (options.traceKind != 0) {
        traceStore = new MemoryTraceStore();
    } else {
        traceStore.reset();
    }
    reachability = configuration.createFilter(nullptr, reachabilityFilterName);
    if (reachability == nullptr) throw Bug("No reachability component is configured");
    sendProperties(reachability);
    // The drift member is sent by address. It lives as long as the checker.
    sendProperty(*reachability, pipeline::maniDriftKey, &drift);
    // The rebuilt stores hold no partial search, so they may serve queries again.
    searchInterrupted = false;
}

void ModelChecker::checkSearchOrder()
{
    switch (options.searchOrder) {
    case breadthFirst:
    case depthFirst:
    case randomDepthFirst:
        // For example, breadth-first with some trace and fastest becomes no criterion, so no #tau
        // clock and no cost function is installed.
        if (options.traceKind != 2) options.traceCriterion = noCriterion;
        break;
    case smallestCostFirst:
    case cheapestSuccessorFirst:
        // Smallest-cost and cheapest-successor orders sort by the criterion's cost, so they refuse
        // to run without a criterion.
        if (options.traceCriterion == noCriterion) {
            throw SystemException(
                "Cannot use search order based on an optimality criterion without an optimality criterion.");
        }
        break;
    case closestToTargetFirst:
        // The distance variable is later found as "#dist" by publish, and distanceCost orders the
        // search in sendProperties.
        system->addDistanceVariable();
        break;
    default:
        break;
    }
}

void ModelChecker::addInternalVariables()
{
    if (options.traceCriterion == fastestTrace) {
        // The hidden clock index is the dimension read before #tau is added. A value other than -1
        // makes configureFilters choose lower/upper local extrapolation for kind 3.
        setHiddenClock(static_cast<int>(system->dimension()));
        system->addClock("#tau");
    } else if (options.traceCriterion == shortestTrace) {
        // The depth counter is the variable that publish finds as "#depth".
        system->addDepthCounter();
    }
}

void ModelChecker::installCostFunctions()
{
    // Everything is cleared first, so a change of criterion leaves no stale function. Slowest
    // trace installs none.
    infimumCost = supremumCost = pruningCost = traceMeasure = nullptr;
    if (options.traceCriterion == fastestTrace) {
        // Fastest trace uses time as infimum and pruning cost, with no supremum.
        infimumCost = pruningCost = timeCost;
    } else if (options.traceCriterion == shortestTrace) {
        infimumCost = supremumCost = pruningCost = traceMeasure = depthCost;
    }
    // This is depthTraceMeasure for shortest trace and null otherwise.
    setTraceMeasure(traceMeasure != nullptr ? depthTraceMeasure : nullptr);
}

int ModelChecker::extrapolationKind() const
{
    // An explicit option wins. Otherwise, difference constraints give 2, and reachability without
    // deadlock gives 4 rather than 3. For example, an invariant property without deadlock, with no
    // difference constraints, gives 4.
    if (options.extrapolation != 0) return options.extrapolation;
    if (differenceConstraints) return 2;
    return reachabilityWithoutDeadlock ? 4 : 3;
}

void ModelChecker::publish()
{
    // If the variable does not exist, the lookup finds nothing. The variables exist only for
    // shortest trace (#depth) and for closest-to-target order (#dist).
    setCostVariables(system->findVariable("#depth"), system->findVariable("#dist"));
    publishedOptionRecord = options;
    publishedSystemReference = system;
}

void ModelChecker::configureFilters(int kind)
{
    // Starting from the defaults each time removes any alias made by an earlier set-up.
    configuration = FilterConfiguration();
    configuration.set(progressFilterName, makeProgressFilter);
    if (options.searchOrder == randomDepthFirst)
        configuration.set(sortingFilterName, makeRandomSortingFilter);
    if (options.searchOrder == cheapestSuccessorFirst)
        configuration.set(sortingFilterName, makeCostSortingFilter);
    // Symmetry reduction applies only with scalarsets, when not disabled, and when no trace is
    // asked.
    if (compiler->hasScalarsets() && !symmetryDisabled() && options.traceKind == 0) {
        configuration.set(symmetryFilterName, makeSymmetryFilter);
    }
    if (system->getHasPriorities()) configuration.alias(copyFilterName, priorityFilterName);
    switch (kind) {
    // extrapolationKind returns the option only when it is nonzero, and its own choices are 2 to
    // 4, so kind 0 cannot arrive.
    case 0:
        throw Bug("Unreachable");
    case 1:
        configuration.remove(extrapolationFilterName);
        break;
    case 2:
        configuration.alias(extrapolationFilterName, differenceExtrapolationFilterName);
        break;
    case 3:
        // With a hidden clock, the local choice becomes lower/upper local extrapolation.
        configuration.alias(extrapolationFilterName, hiddenClock() == -1 ? localExtrapolationFilterName
                                                                         : luLocalExtrapolationFilterName);
        break;
    case 4:
        configuration.alias(extrapolationFilterName, luLocalExtrapolationFilterName);
        break;
    default:
        break;
    }
    configuration.set(passedWaitingListName, createPassedWaitingList);
    configuration.set(passedListName, createPassedList);
}

void ModelChecker::sendProperties(pipeline::Connectable* top)
{
    using namespace pipeline;
    // A new state store is made on every call. It is compact exactly when the representation is 1.
    Counted<storage::CSS> store(new storage::CSS(*system, options.representation == 1));
    bool reduce = options.representation == 1;
    sendProperty(*top, reduceKey, &reduce);
    sendProperty(*top, colorStateSetKey, store.get());
    sendProperty(*top, reuseKey, &options.reuse);
    sendProperty(*top, systemKey, system.get());
    sendProperty(*top, traceStoreKey, traceStore.get());
    sendProperty(*top, expressionInfoKey, &bounds);
    bool silent = !options.progress;
    sendProperty(*top, silentKey, &silent);
    // The reuse-keys flag is set only for breadth-first search.
    bool reuseKeys = options.searchOrder == breadthFirst;
    sendProperty(*top, reuseKeysKey, &reuseKeys);
    sendProperty(*top, pruningKey, pruningCost);
    sendProperty(*top, infCostKey, infimumCost);
    sendProperty(*top, supCostKey, supremumCost);
    // The number of hash bits: the options give the table 2^hashBits buckets (2^27 by default).
    int passedSize = options.hashBits;
    sendProperty(*top, passedSizeKey, &passedSize);
    sendProperty(*top, spaceOptKey, &options.reduction);
    sendProperty(*top, scalarsetInfoKey, &compiler->getScalarsetInfo());
    // An explicit extrapolation option decides, and only 4 means lower/upper. Under automatic
    // extrapolation the flag follows reachabilityWithoutDeadlock.
    bool lowerUpper = options.extrapolation != 0 ? options.extrapolation == 4 : reachabilityWithoutDeadlock;
    sendProperty(*top, extrapolateLUKey, &lowerUpper);
    // Smallest-cost-first orders by the pruning cost. Closest-to-target orders by distanceCost
    // with target order 0.
    if (options.searchOrder == smallestCostFirst) {
        sendProperty(*top, priorityFunctionKey, pruningCost);
    } else if (options.searchOrder == closestToTargetFirst) {
        int order = 0;
        sendProperty(*top, targetOrderKey, &order);
        sendProperty(*top, priorityFunctionKey, static_cast<CostFunction>(distanceCost));
    }
}

PropertyBuilder* ModelChecker::newPropertyBuilder() { return new PropertyBuilder(model); }

Counted<Expression> ModelChecker::makePropertyExpression(AbstractJob* forJob)
{
    // The deadlock expression is shared by every side of the property that is compiled below.
    Counted<Expression> deadlock(new DeadlockExpr(&configuration, system.get()));
    const VELK::expression_t property = forJob->getProperty();
    Counted<Expression> e;
    switch (forJob->getType()) {
    case invariantProperty:
    case eventuallyProperty:
    case robustInvariantProperty:
    case driftInvariantProperty:
        // These types are checked by searching for a state, or a path, that satisfies the negated
        // property.
        e = compiler->makeExpression(property[0], deadlock)->negate();
        break;
    case reachabilityProperty:
    case alwaysPathProperty:
    case robustReachabilityProperty:
    case driftReachabilityProperty:
        e = compiler->makeExpression(property[0], deadlock);
        break;
    case leadsToProperty:
        // For leads-to, both sides are joined in one expression that is handed to the leads-to
        // checker.
        e = Counted<Expression>(new OrExpr(compiler->makeExpression(property[0], deadlock),
                                           compiler->makeExpression(property[1], deadlock)));
        break;
    default:
        throw Bug("Invalid property type");
    }
    // The property's code joined the model's program: checked the same way.
    compiler->getProgram()->verify();
    return e;
}

void ModelChecker::run(AbstractJob* forJob)
{
    // The check methods read the job member, so it is set for the whole run and cleared on every
    // way out.
    job = forJob;
    job->setStatus(jobRunning);
    try {
        // Without a compiled system (an earlier compile failed) the property cannot be read
        // for its clock bounds: compile first, so that a faulty model is reported as such.
        if (!system) setup(ExtrapolationInfo(), true, false);
        ExtrapolationInfo info;
        // The expression is built here only to collect its clock bounds. runJob may rebuild the
        // set-up and then builds the expression again.
        makePropertyExpression(job)->accept(info);
        runJob(info, job);
    } catch (const CompileError& error) {
        // Marking the search interrupted makes the next setup rebuild instead of reusing stores
        // that may be partial.
        searchInterrupted = true;
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
        job->setStatus(jobError);
    } catch (const CannotEvaluateExpression& error) {
        searchInterrupted = true;
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
        job->setStatus(jobError);
    } catch (...) {
        // Any other error also marks the job as failed, but it is passed on to the caller.
        searchInterrupted = true;
        job->setStatus(jobError);
        job = nullptr;
        throw;
    }
    job = nullptr;
}

bool ModelChecker::isApproximate(bool withoutDeadlock) const
{
    // Convex hulls (representation 3) always give an approximate answer. Difference constraints
    // with non-zero clock assignments do as well.
    if (options.representation == 3) return true;
    if (differenceConstraints && nonZeroClockAssignment) return true;
    // Lower/upper extrapolation is approximate with difference constraints, or when deadlock is
    // checked. Local extrapolation is approximate only with difference constraints.
    if (options.extrapolation == 4) return differenceConstraints || !withoutDeadlock;
    if (options.extrapolation == 3) return differenceConstraints;
    return false;
}

void ModelChecker::runJob(const ExtrapolationInfo& info, AbstractJob* forJob)
{
    const int type = forJob->getType();
    const bool withDrift = type == driftInvariantProperty || type == driftReachabilityProperty;
    // Only a reachability type whose property does not mention deadlock may run as reachability
    // without deadlock.
    const bool withoutDeadlock = isReachabilityType(type) && !containsDeadlock(forJob->getProperty());
    setup(info, withoutDeadlock, withDrift);
    SSQLJob* query = forJob->getQuery();
    if (query != nullptr) query->link(compiler);
    const Counted<Expression> e = makePropertyExpression(forJob);
    bool approximate = isApproximate(withoutDeadlock);
    // The error goes to the job, but the search still runs.
    if (options.representation == 2 && approximate) {
        forJob->error("Cannot use under-approximation for system with expressions over clock differences and "
                      "non-zero assignments to clocks.");
    }
    // The flag stays set if check throws. It is cleared only when check returns normally.
    searchInterrupted = true;
    const CheckResult result = check(e, type);
    searchInterrupted = false;
    // The use of stopwatches also makes the result approximate.
    if (!approximate) approximate = system->getStopWatchUsed();

    // Found and exact gives 0, found and approximate gives 1, not found with bit-state gives 2,
    // and any other not-found gives 3. For example, an invariant with no violating state found
    // exactly gives 3, which is turned round to 0, so the job is satisfied.
    int code = result.found ? (approximate ? 1 : 0) : (options.representation == 2 ? 2 : 3);
    if (searchesCounterExample(type)) code = 3 - code;
    // Traces are given only for an exact result that has a trace id, and only when a trace store
    // exists.
    if (result.traceFrom != -1 && !approximate && traceStore) {
        forJob->setTraces(traceStore->getTrace(result.traceFrom),
                          traceStore->createTrace(result.traceFrom, result.traceTo));
    }
    if (query != nullptr) query->compile(compiler);
    // Maps the codes 0 to 3 to job statuses in order.
    static const int statusOfCode[] = {jobSatisfied, jobMaySatisfy, jobMayViolate, jobNotSatisfied};
    forJob->setStatus(statusOfCode[code]);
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
    SymbolicState* state = system->makeInitialState();
    // Without a trace store the state gets no trace entry.
    if (!traceStore) {
        state->traceId = -1;
        return state;
    }
    try {
        // The root entry has no parent (-1). If appending fails, the new state is released before
        // the exception passes on.
        state->traceId = traceStore->append(nullptr, -1);
    } catch (...) {
        state->release();
        throw;
    }
    return state;
}

CheckResult ModelChecker::checkReachability(const Counted<Expression>& e)
{
    std::unique_ptr<StopSink> sink;
    // Trace kinds 0 and 1 use StopSink. The optimal kind 2 uses MinCostSink, which is given the
    // infimum cost.
    if (options.traceKind == 0 || options.traceKind == 1) {
        sink.reset(new StopSink(reachability, infimumCost));
    } else if (options.traceKind == 2) {
        sink.reset(new MinCostSink(reachability, infimumCost));
    } else {
        throw Bug("Cannot handle the requested trace type.");
    }
    if (storage::DefaultStatisticsCollector* statistics = job->getStatistics()) {
        sendProperty(*reachability, pipeline::statisticsKey,
                     static_cast<storage::StatisticsCollector*>(statistics));
    }
    // The sink and keyed properties are attached before init starts the filter.
    reachability->connect(sink.get());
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
    // The trace id of the state the sink kept becomes the start of the trace.
    if (const SymbolicState* goal = sink->getState()) {
        result.found = true;
        result.traceFrom = goal->traceId;
    }
    return result;
}

CheckResult ModelChecker::checkLiveness(const Counted<Expression>& e)
{
    // The unique_ptr deletes the checker even when runLoopCheck throws.
    std::unique_ptr<LivenessChecker> checker(makeLivenessChecker(&configuration));
    return runLoopCheck(*checker, *this, job, makeInitialState(), e);
}

CheckResult ModelChecker::checkLeadsTo(const Counted<Expression>& e)
{
    // The leads-to checker is given the set-up's reachability filter as well as the configuration.
    std::unique_ptr<LeadsToChecker> checker(makeLeadsToChecker(reachability, &configuration));
    return runLoopCheck(*checker, *this, job, makeInitialState(), e);
}

CheckResult ModelChecker::checkRobustReachability(const Counted<Expression>& e)
{
    // The callback lets the robust search send this set-up's properties to each filter it builds.
    // The verdict gives no end trace id.
    const RobustVerdict verdict =
        searchRobustly(configuration, *system, traceStore.get(), job, e, infimumCost,
                       [this](pipeline::Connectable* top) { sendProperties(top); });
    CheckResult result;
    result.found = verdict.found;
    result.traceFrom = verdict.traceFrom;
    return result;
}

pipeline::Connectable* createPassedWaitingList(FilterConfiguration*, const char*)
{
    const ModelCheckerOptions& options = publishedOptions();
    // Order numbers above closestToTargetFirst are refused here. The other numbers pass through
    // checkSearchOrder's default case.
    if (options.searchOrder > closestToTargetFirst) throw Bug("Order not supported");
    // Breadth-first gives 0, and smallest-cost and closest-to-target give 2. Depth-first, random
    // depth-first and cheapest-successor keep 1.
    int waitingOrder = 1;
    if (options.searchOrder == breadthFirst) waitingOrder = 0;
    if (options.searchOrder == smallestCostFirst || options.searchOrder == closestToTargetFirst)
        waitingOrder = 2;
    // A sweep-line list is used only when it is not disabled and the published system has progress
    // measures.
    const bool sweepLine = !storage::sweepLineDisabled() && publishedSystem() != nullptr &&
                           !publishedSystem()->getProgressMeasures().empty();

    storage::PassedWaitingList* list = nullptr;
    switch (options.representation) {
    case 0:
    case 1:
        list = sweepLine
                   ? static_cast<storage::PassedWaitingList*>(storage::newCSSSweepLinePassedWaitingList())
                   : storage::newCSSPassedWaitingList();
        break;
    case 2:
        list = storage::newCSSBitStateHashingPassedWaitingList();
        break;
    case 3:
        list = sweepLine
                   ? static_cast<storage::PassedWaitingList*>(storage::newCHSweepLinePassedWaitingList())
                   : storage::newCHPassedWaitingList();
        break;
    default:
        throw Bug("Representation not supported");
    }
    sendProperty(*list, pipeline::stateOrderKey, &waitingOrder);
    return list;
}

pipeline::Connectable* createPassedList(FilterConfiguration*, const char*)
{
    // The passed list chosen by representation follows the same grouping as the passed-waiting
    // list: 0 and 1 share a kind, and other numbers are refused.
    switch (publishedOptions().representation) {
    case 0:
    case 1:
        return storage::newCSSPassedList();
    case 2:
        return storage::newBitStatePassedList();
    case 3:
        return storage::newCHPassedList();
    default:
        throw Bug("Representation not supported");
    }
}
