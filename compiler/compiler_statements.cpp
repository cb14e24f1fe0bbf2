// Statement code generation of the Compiler: the operations that compile function bodies and
// query blocks. Placeholders until statement code generation fills them in here.
#include "compiler/compiler.h"

#include "runtime/exceptions.h"

namespace {
[[noreturn]] void notYetGenerated() { throw Bug("Not implemented"); }
}  // namespace

int Compiler::visitExprStatement(VELK::ExprStatement*) { notYetGenerated(); }

int Compiler::visitAssertStatement(VELK::AssertStatement*) { notYetGenerated(); }

int Compiler::visitForStatement(VELK::ForStatement*) { notYetGenerated(); }

int Compiler::visitIterationStatement(VELK::IterationStatement*) { notYetGenerated(); }

int Compiler::visitWhileStatement(VELK::WhileStatement*) { notYetGenerated(); }

int Compiler::visitDoWhileStatement(VELK::DoWhileStatement*) { notYetGenerated(); }

int Compiler::visitBlockStatement(VELK::BlockStatement*) { notYetGenerated(); }

int Compiler::visitIfStatement(VELK::IfStatement*) { notYetGenerated(); }

int Compiler::visitReturnStatement(VELK::ReturnStatement*) { notYetGenerated(); }
