// A test fixture that points the framework at a file engine over a fresh temporary folder.
#pragma once

#include "framework/engBaseObject.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override { engSetEngine(&engine); }
    void TearDown() override { engSetEngine(nullptr); }

    std::string Path(const std::string& name) const { return dir / name; }
    std::u16string WPath(const std::string& name) const { return Utf8ToWideString(dir / name); }

    FakeFileEngine engine;
    testsupport::TempDir dir;
};
