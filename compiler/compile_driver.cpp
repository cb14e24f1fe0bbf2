// The compile driver: the order of the compilation steps, the errors that leave it, and the
// debugging dumps of the start-up switches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "base/start_up_switches.h"
#include "compiler/compile_dumps.h"
#include "compiler/compiler.h"
#include "compiler/model_faults.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/records.h"
#include "lang/core/system.h"
#include "runtime/exceptions.h"
#include "runtime/location_table.h"
#include "runtime/system.h"

using VELK::source_range_t;

Counted<System> Compiler::compile()
{
    // Drops the rows of any earlier compilation, so the compile-only dump holds only this model's
    // rows; the output stream stays as set.
    compileDumps().clear();
    // Faults raised while the fresh System and Program are prepared and the model is compiled are
    // reported with an empty source range, since no single declaration is to blame.
    reportFaultsAt(source_range_t(), [this] {
        Counted<System> created(new System());
        prepare(created, Counted<Program>(new Program(created)));
        compileModel();
    });
    // Swapping with an empty vector frees the storage as well; clear would keep the capacity of a
    // large array's values.
    std::vector<int32_t>().swap(initialValues);  // the last declaration's, one per element
    // A fault of the code generators shows here as a Bug, not as a jump into the unknown.
    program->verify();
    // Reached only when compilation and verification threw nothing.
    modelCompiled = true;

    const StartUpSwitches& switches = startUpSwitches();
    std::ostream& out = *compileDumps().output;
    // debugVm wins: with both switches on, the debug dump is written and compile returns normally,
    // and the compile-only dump and exit never happen.
    if (switches.debugVm) {
        writeDebugDump(out);
    } else if (switches.compileOnly) {
        writeCompileOnlyDump(out);
        out.flush();
        // Ends the process with status 0 after flushing, so in this case compile never returns.
        std::exit(0);
    }
    return system;
}

void Compiler::compileModel()
{
    // Each top-level declaration is handled in three ordered steps: its layout sizes and bounds,
    // then its initial values into initialValues with the cursor reset, then its code. Faults
    // point at the declaration's type.
    for (Symbol* child = rootScope->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        reportFaultsAt(declaredAt(child->getType()), [this, child] {
            evaluateBounds(child);
            prepareInitialValues(child);
            compileVariable("", child, false);
        });
    }

    // The location table is sized for every instance before any process is compiled.
    system->reserveLocations(countLocations());

    for (const VELK::instance_t& process : model->getProcesses()) {
        // A process with free parameters leaves its innermost expansion level current; names
        // resolve outwards from there.
        Symbol* symbol = currentScope->resolve(process.uid);
        // A process with no layout throws Bug, not a CompileError.
        if (symbol == nullptr) throw Bug("No layout for the process " + process.uid.getName());
        std::vector<int32_t> arguments;
        compileProcess(symbol->getName(), symbol, arguments);
    }

    compileProgressMeasures(model->getGlobals().progress);

    const VELK::expression_t before = model->getBeforeUpdate();
    // Before and after updates are compiled only when the model gives them, each with faults
    // reported at its own position.
    if (!before.empty()) {
        reportFaultsAt(before.getPosition(), [&] { system->addBeforeUpdate(compileUpdate(before)); });
    }
    const VELK::expression_t after = model->getAfterUpdate();
    if (!after.empty()) {
        reportFaultsAt(after.getPosition(), [&] { system->addAfterUpdate(compileUpdate(after)); });
    }

    if (model->hasPriorityDeclaration()) compilePriorities();

    system->setHasStopWatches(model->hasStopWatch());
    system->setHasStrictInvariants(model->hasStrictInvariants());
}

size_t Compiler::countLocations() const
{
    // Counted in 64 bits, each factor capped above the limit: two free parameters over
    // int[0,65535] made 2^32 instances, which 32 bits wrapped to a reservation of 0.
    constexpr uint64_t limit = LocationTable::maxLocations;
    // The loop runs over one factor per free parameter, for example int[0,9] over a 3-location
    // template gives 10 × 3 = 30 locations.
    uint64_t total = 0;
    for (const VELK::instance_t& process : model->getProcesses()) {
        const Symbol* level = rootScope->resolve(process.uid);
        if (level == nullptr) throw Bug("No layout for the process " + process.uid.getName());
        uint64_t instances = 1;
        for (int32_t k = 0; k < process.unbound && level != nullptr; ++k) {
            const uint64_t values = valueCount(level->getLowerBound(), level->getUpperBound());
            // Capping at limit + 1 keeps each product far below 2^64, so the next multiplication
            // cannot wrap.
            instances = std::min(instances * values, limit + 1);
            level = level->getFirstChild();
        }
        // A process without a template adds no locations.
        const uint64_t locations = process.templ == nullptr ? 0 : process.templ->locations.size();
        total += std::min(locations * instances, limit + 1);
        // The check runs after each process, so total is at most limit before each addition and
        // cannot wrap.
        if (total > limit) throw CompileError("Cannot handle systems with more than 65535 locations", 0, -1);
    }
    return static_cast<size_t>(total);
}

void Compiler::writeDebugDump(std::ostream& out) const
{
    currentScope->dump("", out);
    system->printVariables(out);
    out << '\n';
    program->print(out);
    out << '\n';
}

void Compiler::writeCompileOnlyDump(std::ostream& out) const
{
    const CompileDumps& dumps = compileDumps();
    out << "layout\n"
        << "#index:const:value\n"
        << "#index:clock:nr:name\n"
        << "#index:var:min:max:init:nr:name\n"
        << "#index:meta:min:max:init:nr:name\n"
        << "#index:cost\n"
        << "#index:location:flags:name\n"
        << "#index:static:min:max:name\n";
    system->printVariables(out);
    out << "\ninstructions\n#address: opcode\n";
    program->print(out);
    out << "\nprocesses\n#index:initial:name\n";
    const std::vector<Counted<Process>>& processes = system->getProcesses();
    for (size_t k = 0; k < processes.size(); ++k) {
        // A process with no recorded initial location prints -1.
        out << k << ':' << (k < dumps.initialLocations.size() ? dumps.initialLocations[k] : -1) << ':'
            << processes[k]->getName() << '\n';
    }
    out << "\nlocations\n#index:process:invariant\n" << dumps.locationRows;
    out << "\nedges\n#process:source:target:guard:sync:update\n" << dumps.edgeRows;
    out << "\nexpressions\n#address:reads:writes:text\n" << dumps.expressionRows;
}
