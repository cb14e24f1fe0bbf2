// The per-model driver of verification: set-up of the pipeline for a query, and the run.
#ifndef QUORVA_VERIFIER_MODEL_CHECKER_H
#define QUORVA_VERIFIER_MODEL_CHECKER_H

#include <memory>

#include "base/object.h"
#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/extrapolation_info.h"
#include "runtime/system.h"
#include "verifier/filter_configuration.h"
#include "verifier/model_checker_options.h"
#include "verifier/property_type.h"
#include "verifier/verdict.h"

class AbstractJob;
class CheckerContext;
class Compiler;
class Expression;
class PropertyBuilder;
class SymbolicState;
class TraceStore;
namespace VELK {
class TimedAutomataSystem;
}
namespace storage {
class CSS;
}

/// The driver of verification for one model and one option record. Compiles the model for a
/// query (or reuses the last set-up when nothing that matters changed), configures the
/// pipeline for the options, runs the checker of the property type and reports to the job.
class ModelChecker : public base::Object
{
public:
    /// A checker for model (not owned; it must outlive the checker) with a copy of options.
    /// Compiles the model once: a compile fault is added to the model's errors and leaves the
    /// checker without a runtime system. The option checks raise SystemException.
    ModelChecker(VELK::TimedAutomataSystem* model, const ModelCheckerOptions& options);
    ~ModelChecker() override;

    /// Drops everything a set-up made, except the trace store, configuration and bounds.
    virtual void reset();
    /// Resets the configuration to the defaults and specialises it for the options and the
    /// extrapolation kind (1 to 4).
    virtual void configureFilters(int extrapolationKind);
    /// Compiles and prepares the pipeline for a property with clock bounds info, unless the
    /// last set-up can serve it. A robust property is searched as for some trace: its set-up
    /// has no optimality criterion.
    virtual void setup(const ExtrapolationInfo& info, bool reachabilityWithoutDeadlock, bool drift,
                       bool robust);
    /// A new builder of query properties on the checker's model (count 0).
    virtual PropertyBuilder* newPropertyBuilder();
    /// The runtime expression handed to the checker for the job's property.
    virtual Counted<Expression> makePropertyExpression(AbstractJob* job);

    /// Decides the job's property; everything is reported through the job. Errors of the model
    /// or the property give status 5 and return; any other exception gives status 5 and passes.
    void run(AbstractJob* job);

    /// A new state store on the set-up's system, compact for the compact representation.
    Counted<storage::CSS> newStateStore() const;
    /// Sends the keyed properties of the set-up, with store as the state store, to top.
    void sendProperties(pipeline::Connectable* top, storage::CSS* store);

    FilterConfiguration& getFilterConfiguration() { return configuration; }
    VELK::TimedAutomataSystem* getTimedAutomataSystem() const { return model; }
    /// The runtime system of the last successful set-up, or null.
    Counted<System> getSystem() const { return system; }
    const ModelCheckerOptions& getOptions() const { return options; }
    /// The trace store of the last set-up, or null.
    TraceStore* getTraceStore() const { return traceStore.get(); }

protected:
    /// The checker of type run on e for the current job (only during run).
    virtual CheckResult check(const Counted<Expression>& e, int type);

private:
    // Set-up (model_checker_setup.cpp).
    void compile();
    void prepare(const ExtrapolationInfo& info, bool reachabilityWithoutDeadlock, bool drift);
    /// The reachability search of the set-up, built at its first use.
    pipeline::Filter<Successor, Successor>& reachabilitySearch();
    bool canReuse(const ExtrapolationInfo& info, bool reachabilityWithoutDeadlock, bool drift, bool robust);
    /// The optimality criterion of the current set-up: the option's, none for a robust search.
    int searchCriterion() const;
    void checkSearchOrder();
    void addInternalVariables();
    void installCostFunctions();
    int extrapolationKind() const;
    void publish();

    // The run (model_checker_run.cpp).
    void runJob(const ExtrapolationInfo& info, AbstractJob* job);
    SearchQuality searchQuality(bool reachabilityWithoutDeadlock) const;
    CheckResult checkReachability(const Counted<Expression>& e);
    CheckResult checkLiveness(const Counted<Expression>& e);
    CheckResult checkLeadsTo(const Counted<Expression>& e);
    CheckResult checkRobustReachability(const Counted<Expression>& e);
    CheckResult checkLoops(pipeline::Filter<Successor, std::pair<int, int>>& checker,
                           const Counted<Expression>& e);
    SymbolicState* makeInitialState();

    VELK::TimedAutomataSystem* model;
    Counted<Compiler> compiler;
    Counted<System> system;
    bool nonZeroClockAssignment = false;
    bool differenceConstraints = false;
    bool reachabilityWithoutDeadlock = false;
    bool drift = false;
    bool robust = false;
    pipeline::CostFunction infimumCost = nullptr;
    pipeline::CostFunction supremumCost = nullptr;
    pipeline::CostFunction pruningCost = nullptr;
    pipeline::CostFunction traceMeasure = nullptr;
    FilterConfiguration configuration;
    pipeline::Filter<Successor, Successor>* reachability = nullptr;
    AbstractJob* job = nullptr;
    ExtrapolationInfo bounds;
    ModelCheckerOptions options;
    Counted<TraceStore> traceStore;
    /// The process-wide values of this checker's set-up, removed with it.
    std::unique_ptr<CheckerContext> context;
    /// Set when a search ended by an exception: its stored states are incomplete (a state
    /// marked passed whose successors were never made) and must not answer another query.
    bool searchInterrupted = false;
    /// Set while the compiled system has not served a run.
    bool compiledForNoRun = false;
};

#endif
