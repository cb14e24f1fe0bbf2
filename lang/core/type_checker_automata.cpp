// Checks of the automaton side of a model: locations, edges, instances, processes, channel
// priorities and progress measures, and of the queries checked against it.

#include "lang/core/nesting_limit.h"
#include "lang/core/rate_decomposer.h"
#include "lang/core/type_checker.h"

#include <algorithm>

namespace VELK {
using namespace TypeKind;

// Checks the automaton parts of a model and its queries as the system traversal visits them:
// locations, edges, instances, processes, channel priorities and progress measures. Most visits
// type their expressions with checkExpression first and skip the later checks on a node that
// failed typing, so one fault is not reported again. Location invariants are also rewritten: a
// RateDecomposer splits them into the plain invariant, the cost rate and the clock rates, and the
// system records stopwatches and strict invariants. visitProperty checks queries, rejecting side
// effects, non-formulas and nested path quantifiers outside the control forms.
void TypeChecker::visitLocation(location_t& location)
{
    const expression_t invariant = location.invariant;
    if (invariant.empty() || !checkExpression(invariant)) {
        return;
    }
    if (!isInvariantOrRate(invariant)) {
        handleError(invariant, "Expression of type " + invariant.getType().toString() +
                                   " cannot be used as an invariant");
        return;
    }
    // Side effects are tested only after the type check has passed, so an invariant gets at most
    // one of these errors.
    if (invariant.hasSideEffect()) {
        handleError(invariant, "Invariant must be side-effect free");
        return;
    }
    RateDecomposer decomposer;
    decomposer.decompose(invariant);
    // The parts are chained to the left, which can nest far deeper than the invariant
    // itself: (i && x' == 1) && ((i && x' == 1) && ...) opens every conjunction.
    if (decomposer.invariant.getDepth() > maxNestingDepth) {
        handleError(invariant, deepExpressionMessage());
        return;
    }
    // The location is rewritten only after the depth check, so a rejected invariant leaves it
    // unchanged.
    location.invariant = decomposer.invariant;
    location.costRate = decomposer.costRate;
    // splice moves the rates to the front of the location's list and leaves decomposer.rates
    // empty.
    location.rates.splice(location.rates.begin(), decomposer.rates);
    if (!location.rates.empty()) {
        system->recordStopWatch();
    }
    // A strict invariant is both recorded on the system and warned about, at the rewritten
    // invariant.
    if (decomposer.strict) {
        system->recordStrictInvariant();
        handleWarning(location.invariant, "Strict invariant");
    }
}

void TypeChecker::visitEdge(edge_t& edge)
{
    if (!edge.select.empty()) {
        // Each select variable's declared type is checked and must be a bounded integer or a
        // scalar set; with no holder given, the error goes to the type itself.
        for (uint32_t i = 0; i < edge.select.getSize(); ++i) {
            const type_t type = edge.select[i].getType();
            checkType(type, false);
            checkFiniteDomain(type);
        }
    }
    const expression_t guard = edge.guard;
    if (!guard.empty() && checkExpression(guard)) {
        // The guard must have a guard type, and only a guard that has one is then tested for side
        // effects.
        if (!guard.getType().isGuardType()) {
            handleError(guard,
                        "Expression of type " + guard.getType().toString() + " cannot be used as a guard");
        } else if (guard.hasSideEffect()) {
            handleError(guard, "Guard must be side-effect free");
        }
    }
    // The synchronisation rules run only on a synchronisation that typed without error.
    if (!edge.sync.empty() && checkExpression(edge.sync)) {
        checkSynchronisation(edge);
    }
    // The update is checked even when the guard or the synchronisation failed; an empty update
    // counts as passed.
    checkAssignmentExpression(edge.assign);
}

void TypeChecker::checkSynchronisation(const edge_t& edge)
{
    const expression_t sync = edge.sync;
    // The channel is the synchronisation's first operand.
    const expression_t channel = sync.get(0);
    const type_t type = channel.getType();
    if (!type.isKind(CHANNEL)) {
        handleError(channel, "Channel expected");
    } else if (sync.hasSideEffect()) {
        handleError(sync, "Synchronisation must be side-effect free");
    } else if (!edge.guard.empty() && !edge.guard.getType().isIntOrBool()) {
        if (type.isKind(URGENT)) {
            handleError(sync, "Clock guards are not allowed on urgent edges");
        } else if (type.isKind(BROADCAST) && sync.getValue() == 0) {
            handleError(sync, "Clock guards are not allowed on broadcast receivers");
        }
    }
}

void TypeChecker::visitInstance(instance_t& instance)
{
    const type_t type = instance.uid.getType();
    for (uint32_t i = 0; i < type.size(); ++i) {
        checkType(type[i], false);
    }
    if (instance.parameters.empty()) {
        return;
    }
    const uint32_t first = type.size();
    // Arguments are matched from index type.size() on, at most instance.arguments of them and
    // never past the parameter list. With type.size() 2, 3 arguments and 4 parameters, bound is 5,
    // last is 4, and p runs over 2 and 3.
    const uint32_t bound = first + static_cast<uint32_t>(instance.arguments);
    const uint32_t last = std::min(bound, instance.parameters.getSize());
    for (uint32_t p = first; p < last; ++p) {
        const symbol_t parameter = instance.parameters[p];
        const auto argument = instance.mapping.find(parameter);
        // A parameter without a mapped argument, or with an empty one, is skipped.
        if (argument != instance.mapping.end() && !argument->second.empty()) {
            checkInstanceArgument(parameter, argument->second);
        }
    }
}

void TypeChecker::checkInstanceArgument(const symbol_t& parameter, const expression_t& argument)
{
    if (!checkExpression(argument)) {
        return;
    }
    if (argument.hasSideEffect()) {
        handleError(argument, "Argument must be side-effect free");
        return;
    }
    const type_t type = parameter.getType();
    // A const reference counts as a value, so it needs a compile-time computable argument rather
    // than a unique place.
    const bool byReference = type.isKind(REF) && !type.isConstant();
    // A reference must name one place; a value must be known before the model runs.
    const bool fits = byReference ? isUniqueReference(argument) : isCompileTimeComputable(argument);
    if (fits) {
        checkParameterCompatible(type, argument);
    } else {
        handleError(argument, "Incompatible argument");
    }
}

void TypeChecker::visitProcess(instance_t& process)
{
    if (process.parameters.empty()) {
        return;
    }
    // unbound is clamped into the range from 0 to the parameter count: -1 gives no free
    // parameters, and 5 with 3 parameters gives 3.
    const uint32_t free =
        std::min(static_cast<uint32_t>(std::max(process.unbound, 0)), process.parameters.getSize());
    for (uint32_t i = 0; i < free; ++i) {
        const symbol_t parameter = process.parameters[i];
        const type_t type = parameter.getType();
        // The process stands for one process per value, so the values must be finite.
        const bool bounded = type.isKind(SCALAR) || (type.isKind(INT) && type.isKind(RANGE));
        // A reference is refused even when the type it refers to is bounded.
        if (!bounded || type.isKind(REF)) {
            handleError(type, "Free process parameters must be a bounded integer or scalar.");
        }
        // Both errors can be reported for the same parameter.
        if (process.arrayDependencies.count(parameter) > 0) {
            handleError(type, "Free process parameters must not be used directly or "
                              "indirectly in an array declaration.");
        }
    }
}

void TypeChecker::visitSystemAfter(TimedAutomataSystem* checked)
{
    // Each priority declaration has a head channel and a tail of entries; the channels of both are
    // checked the same way.
    for (const chan_priority_t& priority : checked->getChanPriorities()) {
        checkPriorityChannel(priority.head);
        for (const chan_priority_t::entry& entry : priority.tail) {
            checkPriorityChannel(entry.second);
        }
    }
}

void TypeChecker::checkPriorityChannel(const expression_t& channel)
{
    if (channel.empty() || !checkExpression(channel)) {
        return;  // the keyword default, or already reported
    }
    type_t type = channel.getType();
    // Arrays of channels are unwrapped to their element type, so naming a whole array of channels
    // passes the channel test.
    while (type.isKind(ARRAY)) {
        type = type.subType();
    }
    if (!type.isKind(CHANNEL)) {
        handleError(channel, "Channel expected");
    }
    // Walks the index chain from the outside in: for c[i][j] it checks j, then i. Each index must
    // be fixed at compile time, and only an index that is gets tested for side effects.
    for (expression_t e = channel; e.getKind() == ExprKind::ARRAY; e = e.get(0)) {
        const expression_t index = e.get(1);
        if (!isCompileTimeComputable(index)) {
            handleError(index, "Must be computable at compile time");
        } else if (index.hasSideEffect()) {
            handleError(index, "Index must be side-effect free");
        }
    }
}

void TypeChecker::visitProgressMeasure(progress_t& measure)
{
    // Both parts are typed even when one fails, and a part whose typing failed is still tested
    // against int or bool.
    checkExpression(measure.guard);
    checkExpression(measure.measure);
    if (!measure.guard.empty() && !measure.guard.getType().isIntOrBool()) {
        handleError(measure.guard, "Progress measure must evaluate to a boolean");
    }
    if (!measure.measure.empty() && !measure.measure.getType().isIntOrBool()) {
        handleError(measure.measure, "Progress measure must evaluate to a value");
    }
}

namespace {
// Queries under the control forms may nest path quantifiers.
bool isControlForm(int kind) { return kind >= ExprKind::CONTROL && kind <= ExprKind::CONTROL_T; }
}

void TypeChecker::visitProperty(expression_t property)
{
    if (property.empty() || !checkExpression(property)) {
        return;
    }
    // A side effect is reported but does not stop the formula checks.
    if (property.hasSideEffect()) {
        handleError(property, "Property must be side-effect free");
    }
    if (!property.getType().isKind(FORMULA)) {
        handleError(property, "Property must be a valid formula");
        return;
    }
    // Control queries may nest path quantifiers, so their operands are not inspected.
    if (isControlForm(property.getKind())) {
        return;
    }
    // Only the direct operands are inspected; each must have a constraint type, else it is
    // reported as a nested path quantifier.
    for (int i = 0; i < property.getSize(); ++i) {
        const expression_t operand = property.get(i);
        if (!operand.getType().isConstraintType()) {
            handleError(operand, "Nesting of path quantifiers is not allowed");
        }
    }
}
}  // namespace VELK
