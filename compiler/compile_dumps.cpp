// The process-wide rows of the compile-only dump.
#include "compiler/compile_dumps.h"

CompileDumps& compileDumps()
{
    static CompileDumps dumps;
    return dumps;
}
