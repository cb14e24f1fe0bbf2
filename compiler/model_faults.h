// Turning what a model provokes while it is compiled into CompileErrors at source ranges.
#ifndef QUORVA_COMPILER_MODEL_FAULTS_H
#define QUORVA_COMPILER_MODEL_FAULTS_H

#include <stdexcept>

#include "lang/core/handles.h"
#include "runtime/exceptions.h"

/// Runs step and lets every fault it raises leave as a CompileError, so that a client's model
/// never ends the server: CompileError unchanged, CannotEvaluateExpression at its own range,
/// and internal errors the model provoked (Bug, UndefinedRangeException and other logic
/// errors, runtime limits) with their text at range, the range of what step compiles.
/// Nested calls report at the innermost range.
template <typename Step>
void reportFaultsAt(const VELK::source_range_t& range, Step&& step)
{
    try {
        step();
    } catch (const CompileError&) {
        throw;
    } catch (const CannotEvaluateExpression& error) {
        // int a[4 / Z] with Z = 0: "Division by zero" at 4 / Z.
        const auto [start, end] = error.getPosition();
        throw CompileError(error.what(), start, end);
    } catch (const std::logic_error& error) {
        // The invariant x <= 1 + (exists (i : int[0,1]) b[i]) has no range for its bound: its
        // UndefinedRangeException went past every handler and ended the server.
        throw CompileError(error.what(), range.start, range.end);
    } catch (const std::runtime_error& error) {
        throw CompileError(error.what(), range.start, range.end);
    }
}

#endif
