// The Compiler object: construction and release, set-up, the model checker's queries, shared
// expression operations and the refused statement kinds.
#include "compiler/compiler.h"

#include <utility>

#include <boost/format.hpp>

#include "compiler/expression_analyser.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/system.h"
#include "runtime/exceptions.h"
#include "runtime/system.h"

namespace {
[[noreturn]] void notImplemented() { throw Bug("Not implemented"); }
}  // namespace

Compiler::Compiler(VELK::TimedAutomataSystem* model) : scalarsetInfo(this), model(model) {}

Compiler::~Compiler()
{
    // The system holds expressions that hold the program, which held the system: with that
    // last link the three kept each other alive for ever once the compiler had gone. Whoever
    // still holds the system keeps it (and through it the program) for as long as they like.
    if (program) program->releaseSystem();
}

void Compiler::prepare(Counted<System> newSystem, Counted<Program> newProgram)
{
    if (program) program->releaseSystem();  // as on release: the old system goes with its holders
    system = std::move(newSystem);
    program = std::move(newProgram);
    analyser = new ExpressionAnalyser(this);
    rootScope = new Symbol();
    setScope(rootScope.get());
    rootScope->addFrame(model->getGlobals().frame);
}

Counted<Program> Compiler::getProgram() const { return program; }

Variable* Compiler::getVariable(size_t index) const { return system->getVariable(index); }

int32_t Compiler::constantAt(size_t index) const
{
    if (!system->getVariables()[index]->isConstant()) throw Bug("Problem in getDeclaredRange(). Please report this.");
    return system->valueOf(index, nullptr);
}

void Compiler::setScope(Symbol* scope)
{
    currentScope = scope;
    analyser->setScope(scope);
}

Counted<Expression> Compiler::makeConstant(int32_t value)
{
    const int32_t entry = program->currentAddress();
    program->emit(0, -1, Opcode::Push, value);
    program->emit(0, -1, Opcode::Halt);
    return program->makeExpression(entry, {}, {});
}

bool Compiler::hasNonZeroClockAssignment()
{
    for (VELK::instance_t& process : model->getProcesses()) {
        Symbol* scope = currentScope->resolve(process.uid);
        if (scope == nullptr) throw Bug(boost::format("No scope for process %1%") % process.uid.getName());
        // Inside the process its parameters and locals resolve with their declared ranges.
        setScope(scope);
        bool found = false;
        for (const VELK::edge_t& edge : process.templ->edges) {
            found = assignsPositiveToClock(edge.assign);
            if (found) break;
        }
        setScope(scope->getParent());
        if (found) return true;
    }
    return false;
}

bool Compiler::assignsPositiveToClock(const VELK::expression_t& expression) const
{
    if (expression.empty()) return false;
    if (expression.getKind() == VELK::ExprKind::ASSIGN &&
        expression[0].getType().isKind(VELK::TypeKind::CLOCK) &&
        analyser->getRange(expression[1]).upper > 0) {
        return true;
    }
    for (int i = 0; i < expression.getSize(); ++i) {
        if (assignsPositiveToClock(expression[i])) return true;
    }
    return false;
}

int Compiler::visitEmptyStatement(VELK::EmptyStatement*) { return 0; }

int Compiler::visitSwitchStatement(VELK::SwitchStatement*) { notImplemented(); }

int Compiler::visitCaseStatement(VELK::CaseStatement*) { notImplemented(); }

int Compiler::visitDefaultStatement(VELK::DefaultStatement*) { notImplemented(); }

int Compiler::visitBreakStatement(VELK::BreakStatement*) { notImplemented(); }

int Compiler::visitContinueStatement(VELK::ContinueStatement*) { notImplemented(); }
