// Models read from text or XML and compiled by the compile driver, with the runtime system to
// inspect: shared by the compile driver, process, constraint, priority and dump tests.
#ifndef QUORVA_TESTS_COMPILER_COMPILED_MODEL_FIXTURE_H
#define QUORVA_TESTS_COMPILER_COMPILED_MODEL_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "lang/core/position.h"
#include "lang/core/system.h"
#include "lang/readers/parse_entry_points.h"
#include "runtime/channel_table.h"
#include "runtime/exceptions.h"
#include "runtime/process.h"
#include "runtime/system.h"

namespace fixtures {

/// The folder tests/models: from QUORVA_SOURCE_DIR, which CTest sets, or else next to this file.
inline std::filesystem::path modelFolder()
{
    const char* root = std::getenv("QUORVA_SOURCE_DIR");
    if (root != nullptr) return std::filesystem::path(root) / "tests" / "models";
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "models";
}

/// The path of a file under tests/models.
inline std::string modelPath(const std::string& name) { return (modelFolder() / name).string(); }

/// The whole text of a file under tests/models; fails the test when it cannot be read.
inline std::string modelText(const std::string& name)
{
    std::ifstream in(modelPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << modelPath(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Every error of the model, one per line.
inline std::string errorsOf(const VELK::TimedAutomataSystem& model)
{
    std::string errors;
    for (const VELK::error_t& error : model.getErrors()) errors += error.message + "\n";
    return errors;
}

/// A model read by the library's entry points and compiled by Compiler::compile. The channel
/// table is process-wide: it is emptied around every test, as the model checker empties it
/// when it drops a model.
class CompiledModelFixture : public ::testing::Test
{
protected:
    void SetUp() override { ChannelTable::clear(); }
    void TearDown() override { ChannelTable::clear(); }

    /// Reads a textual model (new syntax); fails the test with the model's errors.
    void parseText(const std::string& text)
    {
        ASSERT_TRUE(VELK::parseTextSystem(text.c_str(), &model, true)) << errorsOf(model);
    }

    /// Reads an XML model (new syntax); fails the test with the model's errors.
    void parseXml(const std::string& xml)
    {
        ASSERT_EQ(VELK::parseXMLSystem(xml.c_str(), &model, true), 0);
        ASSERT_FALSE(model.hasErrors()) << errorsOf(model);
    }

    /// Reads and compiles a textual model; fails the test on any error.
    void compile(const std::string& text)
    {
        ASSERT_NO_FATAL_FAILURE(parseText(text));
        try {
            system = compiler->compile();
        } catch (const CompileError& error) {
            FAIL() << "CompileError: " << error.what();
        }
    }

    /// The message and source range of the CompileError that compiling the textual model
    /// raises; fails the test when it compiles.
    struct Refusal
    {
        std::string message;
        std::pair<int, int> range;
    };
    Refusal refusal(const std::string& text)
    {
        parseText(text);
        if (::testing::Test::HasFatalFailure()) return {};
        try {
            compiler->compile();
        } catch (const CompileError& error) {
            return {error.what(), error.getPosition()};
        }
        ADD_FAILURE() << "compiled";
        return {};
    }

    /// The compiled process of that name; fails the test when there is none.
    Process* process(const std::string& name) const
    {
        for (const Counted<Process>& candidate : system->getProcesses()) {
            if (candidate->getName() == name) return candidate.get();
        }
        ADD_FAILURE() << "no process " << name;
        return nullptr;
    }

    /// The part of the textual model text that the source range covers; empty for (0, -1).
    std::string sourceAt(const std::string& text, std::pair<int, int> range) const
    {
        if (range.second < range.first) return "";
        const VELK::position_t& line = model.findPosition(static_cast<uint32_t>(range.first));
        const size_t offset =
            static_cast<size_t>(line.offset) + static_cast<size_t>(range.first) - line.position;
        return text.substr(offset, static_cast<size_t>(range.second - range.first));
    }

    VELK::TimedAutomataSystem model;
    Counted<Compiler> compiler{new Compiler(&model)};
    Counted<System> system;
};

}  // namespace fixtures

#endif
