// The compiler's start-up switches, taken from the environment once before the first command.
#ifndef QUORVA_COMPILER_COMPILE_SWITCHES_H
#define QUORVA_COMPILER_COMPILE_SWITCHES_H

/// Which debugging and tuning switches of the compiler are on. A switch is on when its
/// environment variable is defined at all; the value is never read.
struct CompileSwitches
{
    /// QUORVA_DEBUG_VM: dump the symbol tree, the variable layout and the listing after every
    /// successful compilation.
    bool debugVm;
    /// QUORVA_COMPILE_ONLY: write the compile-only dump after the first successful compilation
    /// and end the process.
    bool compileOnly;
    /// QUORVA_FORCE_FULL_PRIORITY_ORDER: channel priorities must form one total order.
    bool forceFullPriorityOrder;
};

/// The switches as the environment defined them at start-up; later changes of the
/// environment are not seen.
const CompileSwitches& compileSwitches();

#endif
