// The compile dumps of three small XML models, byte for byte against the expected files in
// tests/models/compile: one with functions, one with free parameters and selects, one with
// priorities. The switches are read once at start-up, so CTest runs this again with
// QUORVA_DEBUG_VM, QUORVA_COMPILE_ONLY and both defined; each run checks what its switches ask.

#include "compiled_model_fixture.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/start_up_switches.h"
#include "compiler/compile_dumps.h"

namespace {

using fixtures::CompiledModelFixture;

class CompileDumpsOf : public CompiledModelFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        CompiledModelFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(parseXml(fixtures::modelText(file(".xml"))));
    }
    void TearDown() override
    {
        compileDumps().output = &std::cout;
        CompiledModelFixture::TearDown();
    }

    /// The model's file with the suffix, under tests/models.
    static std::string file(const std::string& suffix)
    {
        return std::string("compile/") + GetParam() + suffix;
    }
};

TEST_P(CompileDumpsOf, AreWhatTheSwitchesAskFor)
{
    const StartUpSwitches& switches = startUpSwitches();
    if (switches.compileOnly && !switches.debugVm) {
        // The dump ends the process: compile in a child that writes it into a file.
        const std::string path = ::testing::TempDir() + GetParam() + ".compile_only";
        EXPECT_EXIT(
            {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                compileDumps().output = &out;
                compiler->compile();
            },
            ::testing::ExitedWithCode(0), "");
        std::ifstream in(path, std::ios::binary);
        std::ostringstream written;
        written << in.rdbuf();
        EXPECT_EQ(written.str(), fixtures::modelText(file(".compile_only.txt")));
        return;
    }
    // Otherwise compiling returns: with the debug dump written, or nothing.
    std::ostringstream out;
    compileDumps().output = &out;
    system = compiler->compile();
    EXPECT_EQ(out.str(), switches.debugVm ? fixtures::modelText(file(".debug_vm.txt")) : "");
}

INSTANTIATE_TEST_SUITE_P(CompileDriver, CompileDumpsOf,
                         ::testing::Values("functions", "free_parameters", "priorities"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
