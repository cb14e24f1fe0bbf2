#ifndef QUORVA_TESTS_LANG_READERS_MODEL_FILES_H
#define QUORVA_TESTS_LANG_READERS_MODEL_FILES_H

// Model files of the end-to-end tests and the diagnostics of a read model in a comparable form.

#include "lang/core/position.h"
#include "lang/core/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace modelfiles {

/// The path of a file under tests/models; the tests run with QUORVA_SOURCE_DIR set.
inline std::string modelPath(const std::string& name)
{
    const char* root = std::getenv("QUORVA_SOURCE_DIR");
    return std::string(root == nullptr ? "." : root) + "/tests/models/" + name;
}

/// The whole text of a file under tests/models; fails the test when it cannot be read.
inline std::string modelText(const std::string& name)
{
    std::ifstream in(modelPath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << modelPath(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A diagnostic as "message @ path line:column" of its start (columns from 0).
inline std::string describe(const VELK::error_t& error)
{
    const int64_t column = static_cast<int64_t>(static_cast<uint32_t>(error.start)) -
                           static_cast<int64_t>(error.startLine.position);
    std::ostringstream text;
    text << error.message << " @ " << error.startLine.path << " " << error.startLine.line << ":" << column;
    return text.str();
}

/// Every diagnostic of the list, described, in order.
inline std::vector<std::string> describe(const std::vector<VELK::error_t>& errors)
{
    std::vector<std::string> texts;
    for (const VELK::error_t& error : errors) {
        texts.push_back(describe(error));
    }
    return texts;
}

/// The messages of the list, in order.
inline std::vector<std::string> messages(const std::vector<VELK::error_t>& errors)
{
    std::vector<std::string> texts;
    for (const VELK::error_t& error : errors) {
        texts.push_back(error.message);
    }
    return texts;
}

}  // namespace modelfiles

#endif
