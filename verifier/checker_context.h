// The process-wide values of the model checker set up last, installed and removed as one.
#ifndef QUORVA_VERIFIER_CHECKER_CONTEXT_H
#define QUORVA_VERIFIER_CHECKER_CONTEXT_H

#include "runtime/counted.h"
#include "runtime/symbolic_state.h"
#include "runtime/system.h"
#include "verifier/model_checker_options.h"

/// The values a set-up publishes for the whole process: the option record and the runtime
/// system (read by the list factories), the clock number of "#tau" and the trace measure (read
/// by the runtime and the pipeline), and the variables "#depth" and "#dist" (read by the cost
/// functions). A context is installed when it is made and removed when it is destroyed, however
/// the set-up ends; removal clears all of them, and with them the runtime's channel table and
/// table of interned edge tuples that the compile fills. The context made last is the one
/// installed: the server keeps one checker at a time.
class CheckerContext
{
public:
    /// Installs a context with nothing published, in place of any other.
    CheckerContext();
    /// Clears every value published and the runtime's tables, unless a newer context has been
    /// installed since (its values are not this one's to clear).
    ~CheckerContext();
    CheckerContext(const CheckerContext&) = delete;
    CheckerContext& operator=(const CheckerContext&) = delete;

    /// Publishes the clock number of "#tau" (-1: none).
    void setHiddenClock(int clock);
    /// Publishes the trace measure of the runtime (null: none).
    void setTraceMeasure(TraceMeasure measure);
    /// Publishes options and system, and system's variables "#depth" and "#dist".
    void publish(const ModelCheckerOptions& options, const Counted<System>& system);
};

/// The option record of the checker set up last (read by the list factories).
const ModelCheckerOptions& publishedOptions();
/// The runtime system of the checker set up last, or null.
System* publishedSystem();

#endif
