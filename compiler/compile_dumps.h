// The process-wide rows that the compile-only dump collects while a model is compiled.
#ifndef QUORVA_COMPILER_COMPILE_DUMPS_H
#define QUORVA_COMPILER_COMPILE_DUMPS_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

/// Text rows of the compile-only dump ("locations", "edges" and "expressions" sections) and
/// the variable index of every compiled process's initial location, in process order. Filled
/// only when QUORVA_COMPILE_ONLY is on; empty at start-up, emptied when a compilation begins
/// (so a process that goes on after a dump does not pile up rows), freed at exit.
struct CompileDumps
{
    std::string locationRows;
    std::string edgeRows;
    std::string expressionRows;
    std::vector<int32_t> initialLocations;
    /// Where both dumps are written: standard output, the stream of the protocol replies, unless
    /// a test puts another stream here (not owned; it must outlive the compilations).
    std::ostream* output;

    /// Empties the rows and the initial locations; the output stays.
    void clear();
};

/// The one set of dump rows of the process.
CompileDumps& compileDumps();

#endif
