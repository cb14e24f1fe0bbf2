// The process-wide rows of the compile-only dump.
#include "compiler/compile_dumps.h"

#include <iostream>

void CompileDumps::clear()
{
    locationRows.clear();
    edgeRows.clear();
    expressionRows.clear();
    initialLocations.clear();
}

CompileDumps& compileDumps()
{
    static CompileDumps dumps{{}, {}, {}, {}, &std::cout};
    return dumps;
}
