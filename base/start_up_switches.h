// The process's debugging and tuning switches, taken from the environment once at start-up.
#ifndef QUORVA_BASE_START_UP_SWITCHES_H
#define QUORVA_BASE_START_UP_SWITCHES_H

/// Which switches are on. A switch is on when its environment variable is defined at all; the
/// value is never read.
struct StartUpSwitches
{
    /// QUORVA_DEBUG_VM: dump the symbol tree, the variable layout and the listing after every
    /// successful compilation.
    bool debugVm;
    /// QUORVA_COMPILE_ONLY: write the compile-only dump after the first successful compilation
    /// and end the process.
    bool compileOnly;
    /// QUORVA_FORCE_FULL_PRIORITY_ORDER: channel priorities must form one total order.
    bool forceFullPriorityOrder;
    /// QUORVA_DISABLE_OPTIMISER: byte code is emitted without optimisation.
    bool disableOptimiser;
    /// QUORVA_DISABLE_SWEEPLINE: models with progress measures are searched with the plain list.
    bool disableSweepLine;
    /// QUORVA_DISABLE_SYMMETRY: no symmetry reduction for models with scalarsets.
    bool disableSymmetry;
    /// QUORVA_OLD_SYNTAX: the server reads uploaded models in the old syntax.
    bool oldSyntax;
};

/// The switches as the environment defined them at start-up; later changes of the environment
/// are not seen.
const StartUpSwitches& startUpSwitches();

#endif
