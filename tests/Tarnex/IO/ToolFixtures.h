// Fixtures made at test time by the tools modders use (zip, 7zz, python3's zipfile): a case whose
// tool is missing is skipped with a message saying which.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace iotest
{
inline bool HasTool(const std::string& name)
{
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command inside a folder; true when it succeeded.
inline bool RunIn(const std::string& folder, const std::string& command)
{
    return std::system(("cd '" + folder + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace iotest

#define QM_REQUIRE_TOOL(tool) \
    do \
    { \
        if (!iotest::HasTool(tool)) \
            GTEST_SKIP() << "'" << (tool) << "' is not installed: this case needs it to make its fixture"; \
    } while (0)
