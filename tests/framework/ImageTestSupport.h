// The fixture of the image tests: the image engine double as the framework's engine, inside a
// fresh working folder (its files are real files there), with an application so that the log
// passes its lines on, and a listener that keeps them.
#pragma once

#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

#include <memory>

class ImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->AddListener(&heard);
    }
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&heard);
        app.reset();
        engSetEngine(nullptr);
    }

    iotest::WorkingFolder work;
    FakeImageEngine engine;
    LogCollector heard;
    std::unique_ptr<RecordingApp> app;
};
