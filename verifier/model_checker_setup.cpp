// The model checker's set-up: construction, compiling the model for a query, specialising the
// component configuration for the options and the keyed properties sent to a search.
#include "verifier/model_checker.h"

#include <memory>

#include "base/exceptions.h"
#include "base/start_up_switches.h"
#include "compiler/compiler.h"
#include "lang/core/system.h"
#include "pipeline/hidden_clock_filter.h"
#include "pipeline/sorting_filter.h"
#include "runtime/exceptions.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "storage/css.h"
#include "verifier/checker_context.h"
#include "verifier/component_names.h"
#include "verifier/cost_functions.h"
#include "verifier/job_progress_filter.h"
#include "verifier/property_builder.h"
#include "verifier/symmetry_filter.h"
#include "verifier/trace_store.h"

using pipeline::sendProperty;

namespace {
int depthTraceMeasure(const SymbolicState& state) { return depthCost(&state); }
}

ModelChecker::ModelChecker(VELK::TimedAutomataSystem* model, const ModelCheckerOptions& options)
    : model(model), options(options)
{
    try {
        setup(ExtrapolationInfo(), true, false, false);
    } catch (const CompileError& error) {
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
    } catch (const CannotEvaluateExpression& error) {
        model->addError(error.getPosition().first, error.getPosition().second, error.what());
    }
}

ModelChecker::~ModelChecker()
{
    reset();
    traceStore.reset();
}

void ModelChecker::reset()
{
    delete reachability;
    reachability = nullptr;
    compiler.reset();
    system.reset();
    context.reset();
}

bool ModelChecker::canReuse(const ExtrapolationInfo& info, bool withoutDeadlock, bool withDrift,
                            bool forRobust)
{
    ExtrapolationInfo modelBounds;
    system->accept(modelBounds);
    differenceConstraints =
        differenceConstraints || modelBounds.hasDifferenceConstraints() || info.hasDifferenceConstraints();
    return !differenceConstraints && info.compare(bounds) && infimumCost == nullptr &&
           supremumCost == nullptr && pruningCost == nullptr && traceMeasure == nullptr &&
           options.representation != bitStateRepresentation && options.reuse &&
           withoutDeadlock == reachabilityWithoutDeadlock && withDrift == drift && forRobust == robust &&
           !searchInterrupted;
}

void ModelChecker::setup(const ExtrapolationInfo& info, bool withoutDeadlock, bool withDrift, bool forRobust)
{
    if (system && canReuse(info, withoutDeadlock, withDrift, forRobust)) return;
    const int compiledCriterion = searchCriterion();
    robust = forRobust;
    // A compile no run has used yet (the one made at construction) is what a new compile would
    // give: the model is compiled once for the first query, not at upload and again. A
    // simulation that met a stopped clock has marked the system, which a new compile would not;
    // a compile for another criterion has other internal variables.
    if (!system || !compiledForNoRun || system->getStopWatchUsed() || compiledCriterion != searchCriterion())
        compile();
    prepare(info, withoutDeadlock, withDrift);
}

int ModelChecker::searchCriterion() const
{
    // The robust search ends at its first goal and prunes no cost: the clock "#tau", which no
    // transition resets, would only make its state space endless (E<>* P1.cs on Fischer 5 with
    // the fastest trace ran for minutes; with some trace it ends in a fraction of a second).
    return robust ? static_cast<int>(noCriterion) : options.traceCriterion;
}

void ModelChecker::compile()
{
    compiledForNoRun = false;
    reset();
    context.reset(new CheckerContext());
    compiler = new Compiler(model);
    system = compiler->compile();
    checkSearchOrder();
    addInternalVariables();
    system->finalizeProcesses();
    nonZeroClockAssignment = compiler->hasNonZeroClockAssignment();
    installCostFunctions();
    compiledForNoRun = true;
}

void ModelChecker::prepare(const ExtrapolationInfo& info, bool withoutDeadlock, bool withDrift)
{
    delete reachability;
    reachability = nullptr;
    drift = withDrift;
    reachabilityWithoutDeadlock = withoutDeadlock;
    bounds = ExtrapolationInfo();
    bounds.merge(info);
    // The bound of "#tau" goes into the map that the lower/upper extrapolation reads as the
    // lower-bound constants: with it only in the other map, the extrapolation dropped the lower
    // bounds of "#tau" that the fastest-trace cost reads, and the cost came out too small.
    if (searchCriterion() == fastestTrace)
        bounds.addUpperBound(static_cast<cindex_t>(hiddenClock()), infiniteCost);

    ExtrapolationInfo all(bounds);
    system->accept(all);
    differenceConstraints = all.hasDifferenceConstraints();
    if (differenceConstraints && (searchCriterion() == fastestTrace || searchCriterion() == slowestTrace)) {
        throw SystemException("Cannot find slowest or fastest trace for models with difference constraints.");
    }

    configureFilters(extrapolationKind());
    publish();
    if (options.traceKind != noTrace) {
        traceStore = new MemoryTraceStore();
    } else {
        traceStore.reset();
    }
    searchInterrupted = false;
}

pipeline::Filter<Successor, Successor>& ModelChecker::reachabilitySearch()
{
    if (reachability != nullptr) return *reachability;
    // Built for the first search of a set-up, with its lists and state store: a set-up that
    // never searches (the one at construction) builds none.
    std::unique_ptr<pipeline::Filter<Successor, Successor>> made(
        configuration.createFilter(nullptr, reachabilityFilterName));
    if (!made) throw Bug("No reachability component is configured");
    sendProperties(made.get(), newStateStore().get());
    sendProperty(*made, pipeline::maniDriftKey, &drift);
    reachability = made.release();
    return *reachability;
}

void ModelChecker::checkSearchOrder()
{
    // The criteria each search takes (takesCriterion) are refused here and listed by the check
    // tool's help: both read the same rules.
    if (ignoresCriterion(options.traceKind, options.searchOrder)) options.traceCriterion = noCriterion;
    if (options.searchOrder == closestToTargetFirst) system->addDistanceVariable();
    if (options.traceCriterion == noCriterion && ordersByCost(options.searchOrder)) {
        throw SystemException(
            "Cannot use search order based on an optimality criterion without an optimality criterion.");
    }
    // The optimal trace keeps the cheapest goal by a cost function, which only a criterion
    // gives: an optimal trace without one called a null cost function.
    if (options.traceCriterion == noCriterion && needsCriterion(options.traceKind, options.searchOrder))
        throw SystemException("Cannot find an optimal trace without an optimality criterion.");
    if (!hasCostFunction(searchCriterion()))
        throw SystemException("Cannot search by optimality criterion %d: it has no cost function.",
                              static_cast<int>(searchCriterion()));
}

void ModelChecker::addInternalVariables()
{
    if (searchCriterion() == fastestTrace) {
        // The model may already have every clock a zone can hold.
        if (system->dimension() >= System::maxClocks) {
            throw SystemException("Too many clocks for the fastest trace, which needs a clock of its own: a "
                                  "system has at most %u, the reference clock included",
                                  static_cast<unsigned>(System::maxClocks));
        }
        context->setHiddenClock(static_cast<int>(system->dimension()));
        system->addClock("#tau");
    } else if (searchCriterion() == shortestTrace) {
        system->addDepthCounter();
    }
}

void ModelChecker::installCostFunctions()
{
    infimumCost = supremumCost = pruningCost = traceMeasure = nullptr;
    if (searchCriterion() == fastestTrace) {
        infimumCost = pruningCost = timeCost;
    } else if (searchCriterion() == shortestTrace) {
        infimumCost = supremumCost = pruningCost = traceMeasure = depthCost;
    }
    context->setTraceMeasure(traceMeasure != nullptr ? depthTraceMeasure : nullptr);
}

int ModelChecker::extrapolationKind() const
{
    if (options.extrapolation != automaticExtrapolation) return options.extrapolation;
    if (differenceConstraints) return differenceExtrapolation;
    return reachabilityWithoutDeadlock ? lowerUpperExtrapolation : localExtrapolation;
}

void ModelChecker::publish() { context->publish(options, system); }

void ModelChecker::configureFilters(int kind)
{
    configuration = FilterConfiguration();
    configuration.set(progressFilterName, makeProgressFilter);
    if (options.searchOrder == randomDepthFirst)
        configuration.set(sortingFilterName, makeRandomSortingFilter);
    if (options.searchOrder == cheapestSuccessorFirst)
        configuration.set(sortingFilterName, makeCostSortingFilter);
    if (compiler->hasScalarsets() && !startUpSwitches().disableSymmetry && options.traceKind == noTrace) {
        configuration.set(symmetryFilterName, makeSymmetryFilter);
    }
    if (system->getHasPriorities()) configuration.alias(copyFilterName, priorityFilterName);
    switch (kind) {
    case automaticExtrapolation:
        throw Bug("Unreachable");
    case noExtrapolation:
        // The clock "#tau" is the search's own, not the model's: it is bounded as every other
        // kind bounds it, or a periodic model would make every zone new.
        if (hiddenClock() == -1) {
            configuration.remove(extrapolationFilterName);
        } else {
            configuration.set(extrapolationFilterName, makeHiddenClockFilter);
        }
        break;
    case differenceExtrapolation:
        configuration.alias(extrapolationFilterName, differenceExtrapolationFilterName);
        break;
    case localExtrapolation:
        configuration.alias(extrapolationFilterName, hiddenClock() == -1 ? localExtrapolationFilterName
                                                                         : luLocalExtrapolationFilterName);
        break;
    case lowerUpperExtrapolation:
        configuration.alias(extrapolationFilterName, luLocalExtrapolationFilterName);
        break;
    default:
        break;
    }
    configuration.set(passedWaitingListName, createPassedWaitingList);
    configuration.set(passedListName, createPassedList);
}

Counted<storage::CSS> ModelChecker::newStateStore() const
{
    return Counted<storage::CSS>(new storage::CSS(*system, options.representation == compactRepresentation));
}

void ModelChecker::sendProperties(pipeline::Connectable* top, storage::CSS* store)
{
    using namespace pipeline;
    bool reduce = options.representation == compactRepresentation;
    sendProperty(*top, reduceKey, &reduce);
    sendProperty(*top, colorStateSetKey, store);
    sendProperty(*top, reuseKey, &options.reuse);
    sendProperty(*top, systemKey, system.get());
    sendProperty(*top, traceStoreKey, traceStore.get());
    sendProperty(*top, expressionInfoKey, &bounds);
    bool silent = !options.progress;
    sendProperty(*top, silentKey, &silent);
    bool reuseKeys = options.searchOrder == breadthFirst;
    sendProperty(*top, reuseKeysKey, &reuseKeys);
    sendProperty(*top, pruningKey, pruningCost);
    sendProperty(*top, infCostKey, infimumCost);
    sendProperty(*top, supCostKey, supremumCost);
    int passedSize = options.hashBits;
    sendProperty(*top, passedSizeKey, &passedSize);
    sendProperty(*top, spaceOptKey, &options.reduction);
    sendProperty(*top, scalarsetInfoKey, &compiler->getScalarsetInfo());
    bool lowerUpper = options.extrapolation != automaticExtrapolation
                          ? options.extrapolation == lowerUpperExtrapolation
                          : reachabilityWithoutDeadlock;
    sendProperty(*top, extrapolateLUKey, &lowerUpper);
    if (options.searchOrder == smallestCostFirst) {
        sendProperty(*top, priorityFunctionKey, pruningCost);
    } else if (options.searchOrder == closestToTargetFirst) {
        int order = 0;
        sendProperty(*top, targetOrderKey, &order);
        sendProperty(*top, priorityFunctionKey, static_cast<CostFunction>(distanceCost));
    }
}

PropertyBuilder* ModelChecker::newPropertyBuilder() { return new PropertyBuilder(model); }
