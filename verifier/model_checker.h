// The per-model driver of verification: set-up of the pipeline for a query, and the run.
#ifndef QUORVA_VERIFIER_MODEL_CHECKER_H
#define QUORVA_VERIFIER_MODEL_CHECKER_H

#include "base/object.h"
#include "pipeline/filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "runtime/counted.h"
#include "runtime/extrapolation_info.h"
#include "runtime/system.h"
#include "verifier/filter_configuration.h"
#include "verifier/model_checker_options.h"

class AbstractJob;
class Compiler;
class Expression;
class PropertyBuilder;
class SymbolicState;
class TraceStore;
namespace VELK {
class TimedAutomataSystem;
}

/// What a check found: whether the goal was reached, and the trace records of the goal state
/// and (for the liveness checkers) of the state that closes a cycle; -1 when there is none.
struct CheckResult
{
    bool found = false;
    int traceFrom = -1;
    int traceTo = -1;
};

/// The property types of the query forms A[], E<>, E[], A<>, -->, A[]*, E<>*, A[]+ and E<>+.
enum PropertyType : int
{
    invariantProperty = 0,
    reachabilityProperty = 1,
    alwaysPathProperty = 2,
    eventuallyProperty = 3,
    leadsToProperty = 4,
    robustInvariantProperty = 5,
    robustReachabilityProperty = 6,
    driftInvariantProperty = 7,
    driftReachabilityProperty = 8,
};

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
    /// last set-up can serve it.
    virtual void setup(const ExtrapolationInfo& info, bool reachabilityWithoutDeadlock, bool drift);
    /// The checker of type run on e.
    virtual CheckResult check(const Counted<Expression>& e, int type);
    /// A new builder of query properties on the checker's model (count 0).
    virtual PropertyBuilder* newPropertyBuilder();
    /// The runtime expression handed to the checker for the job's property.
    virtual Counted<Expression> makePropertyExpression(AbstractJob* job);

    /// Decides the job's property; everything is reported through the job. Errors of the model
    /// or the property give status 5 and return; any other exception gives status 5 and passes.
    void run(AbstractJob* job);

    /// Sends the keyed properties of the set-up to top.
    void sendProperties(pipeline::Connectable* top);

    FilterConfiguration& getFilterConfiguration() { return configuration; }
    VELK::TimedAutomataSystem* getTimedAutomataSystem() const { return model; }
    /// The runtime system of the last successful set-up, or null.
    Counted<System> getSystem() const { return system; }
    const ModelCheckerOptions& getOptions() const { return options; }
    /// The trace store of the last set-up, or null.
    TraceStore* getTraceStore() const { return traceStore.get(); }

private:
    bool canReuse(const ExtrapolationInfo& info, bool reachabilityWithoutDeadlock, bool drift);
    void checkSearchOrder();
    void addInternalVariables();
    void installCostFunctions();
    int extrapolationKind() const;
    void publish();
    void runJob(const ExtrapolationInfo& info, AbstractJob* job);
    bool isApproximate(bool reachabilityWithoutDeadlock) const;
    CheckResult checkReachability(const Counted<Expression>& e);
    CheckResult checkLiveness(const Counted<Expression>& e);
    CheckResult checkLeadsTo(const Counted<Expression>& e);
    CheckResult checkRobustReachability(const Counted<Expression>& e);
    SymbolicState* makeInitialState();

    VELK::TimedAutomataSystem* model;
    Counted<Compiler> compiler;
    Counted<System> system;
    bool nonZeroClockAssignment = false;
    bool differenceConstraints = false;
    bool reachabilityWithoutDeadlock = false;
    bool drift = false;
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
    /// Set when a search ended by an exception: its stored states are incomplete (a state
    /// marked passed whose successors were never made) and must not answer another query.
    bool searchInterrupted = false;
};

/// The option record of the checker set up last (read by the list factories).
const ModelCheckerOptions& publishedOptions();
/// The runtime system of the checker set up last, or null.
System* publishedSystem();

/// The factory of "passed-waiting-list" for the published options and system.
pipeline::Connectable* createPassedWaitingList(FilterConfiguration* configuration, const char* name);
/// The factory of "passed-list" for the published options.
pipeline::Connectable* createPassedList(FilterConfiguration* configuration, const char* name);

#endif
