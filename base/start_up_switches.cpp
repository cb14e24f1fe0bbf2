// Reading the start-up switches from the environment, once.
#include "base/start_up_switches.h"

#include <cstdlib>

namespace {
bool defined(const char* name) { return std::getenv(name) != nullptr; }

// Fixed during static initialisation, before any command is read.
[[maybe_unused]] const StartUpSwitches& switchesReadAtStartUp = startUpSwitches();
}  // namespace

const StartUpSwitches& startUpSwitches()
{
    static const StartUpSwitches switches{defined("QUORVA_DEBUG_VM"),
                                          defined("QUORVA_COMPILE_ONLY"),
                                          defined("QUORVA_FORCE_FULL_PRIORITY_ORDER"),
                                          defined("QUORVA_DISABLE_OPTIMISER"),
                                          defined("QUORVA_DISABLE_SWEEPLINE"),
                                          defined("QUORVA_DISABLE_SYMMETRY"),
                                          defined("QUORVA_OLD_SYNTAX")};
    return switches;
}
