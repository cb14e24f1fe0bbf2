// Reading the compiler's start-up switches from the environment, once.
#include "compiler/compile_switches.h"

#include <cstdlib>

namespace {
bool defined(const char* name) { return std::getenv(name) != nullptr; }

// Fixed during static initialisation, before any command is read.
[[maybe_unused]] const CompileSwitches& switchesReadAtStartUp = compileSwitches();
}  // namespace

const CompileSwitches& compileSwitches()
{
    static const CompileSwitches switches{defined("QUORVA_DEBUG_VM"), defined("QUORVA_COMPILE_ONLY"),
                                          defined("QUORVA_FORCE_FULL_PRIORITY_ORDER")};
    return switches;
}
