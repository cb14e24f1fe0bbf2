// A compiler over a parsed model whose global declarations are compiled as the compile driver
// compiles them, with a state to run generated code on: shared by the code generation tests.
#ifndef QUORVA_TESTS_COMPILER_CODE_GENERATION_FIXTURE_H
#define QUORVA_TESTS_COMPILER_CODE_GENERATION_FIXTURE_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "compiler/program.h"
#include "compiler/symbol.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "machine_fixtures.h"
#include "runtime/channel_table.h"
#include "runtime/system.h"
#include "runtime/variable.h"

namespace fixtures {

/// The process every model gets when the test gives none.
inline const char* const trivialProcess = "process P() { state A; init A; }\nsystem P;";

class CodeGenerationFixture : public ::testing::Test
{
protected:
    void SetUp() override { ChannelTable::clear(); }
    void TearDown() override { ChannelTable::clear(); }

    /// Parses declarations (and processes), prepares the compiler and, unless told not to,
    /// compiles every global declaration in order and makes the state of the initial values.
    void load(const std::string& declarations, bool compileGlobals = true,
              const std::string& processes = trivialProcess)
    {
        const std::string text = declarations + "\n" + processes;
        const bool parsed = VELK::parseTextSystem(text.c_str(), &model, true);
        std::string errors;
        for (const VELK::error_t& error : model.getErrors()) errors += error.message + "\n";
        ASSERT_TRUE(parsed) << errors;
        compiler->prepare(system, new Program(system));
        program = compiler->getProgram();
        root = compiler->getScope();
        if (!compileGlobals) return;
        for (Symbol* child = root->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            compileDeclaration(child);
        }
        makeState();
    }

    /// What the compile driver does for one global declaration.
    void compileDeclaration(Symbol* symbol)
    {
        compiler->evaluateBounds(symbol);
        compiler->prepareInitialValues(symbol);
        compiler->compileVariable("", symbol, false);
    }

    /// A state holding the initial value of every state and meta variable, every clock at 0.
    void makeState()
    {
        state.integers.assign(static_cast<size_t>(system->getIntegerCount()), 0);
        state.meta.assign(static_cast<size_t>(system->getMetaCount()), 0);
        state.clocks.assign(system->dimension(), 0);
        for (int index : system->getInitialised()) {
            Variable* variable = system->getVariable(static_cast<size_t>(index));
            variable->setValue(&state, variable->getInitialValue());
        }
    }

    /// The expression text typed against the globals.
    VELK::expression_t parse(const std::string& text)
    {
        const VELK::expression_t expression = VELK::parseExpression(text.c_str(), &model, true);
        EXPECT_FALSE(expression.empty()) << text;
        return expression;
    }

    /// The global symbol of the name.
    VELK::symbol_t global(const std::string& name) const
    {
        VELK::symbol_t symbol;
        model.getGlobals().frame.resolve(name, symbol);
        return symbol;
    }

    /// The layout node of a global.
    Symbol* node(const std::string& name) const { return root->resolve(global(name)); }

    /// The runtime variable of that name; fails the test when there is none.
    Variable* variable(const std::string& name) const
    {
        Variable* found = system->findVariable(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    /// The current value of a named variable in the state.
    int32_t valueOf(const std::string& name) { return variable(name)->getValue(&state); }

    /// The entry of the value code of text, ended by halt.
    int32_t compileValue(const std::string& text)
    {
        const VELK::expression_t expression = parse(text);
        const int32_t entry = program->currentAddress();
        compiler->generateValue(expression);
        program->emit(0, -1, Opcode::Halt);
        return entry;
    }

    /// Compiles text as a value and runs it on the state: its value (the last word).
    int32_t evaluate(const std::string& text)
    {
        const int32_t entry = compileValue(text);
        return program->stackAt(program->run(&state, entry));
    }

    VELK::TimedAutomataSystem model;
    Counted<System> system{new System()};
    Counted<Compiler> compiler{new Compiler(&model)};
    Counted<Program> program;
    Symbol* root = nullptr;
    PointState state;
};

}  // namespace fixtures

#endif
