// A test fixture that points the framework at the real Linux engine, running in a fresh
// temporary folder as its working folder with a small pack mounted, so that framework file
// operations meet the engine's lower-casing, letter-case matching, kept folder listings and packs
// (the fake engine of EngineFixture has none of them).
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "framework/engBaseObject.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/Tarnex/IO/ZipBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class LinuxEngineFixture : public ::testing::Test
{
protected:
    // The pack's content: "data/packed.xml" and "saves/template.sav".
    static constexpr char kPack[] = "test.pak";

    void SetUp() override
    {
        work.Dir().Write(kPack, iotest::BuildZip({{"data/packed.xml", "<packed/>", 8, {}},
                                                  {"saves/template.sav", "template", 0, {}}}));
        static const char* const kArgs[] = {"quarrymoot"};
        engine = std::make_unique<Tarnex::LinuxEngine>(1, kArgs);
        ASSERT_TRUE(engine->AddPack(u"test.pak"));
        engSetEngine(engine.get());
    }
    void TearDown() override
    {
        engSetEngine(nullptr);
        engine.reset();
    }

    // A path inside the working folder, as the disk spells it.
    std::string Disk(const std::string& name) const { return work.Dir() / name; }

    iotest::WorkingFolder work;
    std::unique_ptr<Tarnex::LinuxEngine> engine;
};
