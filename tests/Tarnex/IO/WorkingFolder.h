// Runs a test inside a fresh temporary folder as the working folder, as the game runs in its own.
#pragma once

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace iotest
{
class WorkingFolder
{
public:
    WorkingFolder() : m_previous(std::filesystem::current_path()) { std::filesystem::current_path(m_dir.Path()); }
    ~WorkingFolder() { std::filesystem::current_path(m_previous); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const testsupport::TempDir& Dir() const { return m_dir; }

private:
    testsupport::TempDir m_dir;
    std::filesystem::path m_previous;
};
} // namespace iotest
