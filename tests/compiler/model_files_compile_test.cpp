// Every model under tests/models that the readers accept also compiles, into a system whose
// byte code passes the code check and whose processes can be prepared for a search.

#include "compiled_model_fixture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/program.h"

namespace {

using fixtures::CompiledModelFixture;

/// The XML files under tests/models, folders included, relative to it and in sorted order.
std::vector<std::string> modelFiles()
{
    std::vector<std::string> files;
    const std::filesystem::path root = fixtures::modelFolder();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") {
            files.push_back(entry.path().lexically_relative(root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ModelFile : public CompiledModelFixture, public ::testing::WithParamInterface<std::string>
{};

TEST_P(ModelFile, CompilesWhenTheReadersAcceptIt)
{
    const std::string path = fixtures::modelPath(GetParam());
    int read = -1;
    try {
        read = VELK::parseXMLSystemFile(path.c_str(), &model, true);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "the readers refuse it: " << error.what();
    }
    if (read != 0 || model.hasErrors())
        GTEST_SKIP() << "the readers refuse it: " << fixtures::errorsOf(model);
    try {
        system = compiler->compile();
    } catch (const CompileError& error) {
        FAIL() << "CompileError: " << error.what();
    }
    compiler->getProgram()->verify();
    system->finalizeProcesses();
    EXPECT_EQ(system->getLocationTable().size(), system->getLocationTable().capacity());
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFile, ::testing::ValuesIn(modelFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);  // no ".xml"
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                             }
                             return name;
                         });

}  // namespace
