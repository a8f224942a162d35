// A world for the quest tests: a few resources, recipes and block types (rock and brick of the
// "stone" property, a bench that yields a comfortable sofa, a wall with one child block, an ore
// that yields coal), the
// recipe book, and helpers that make requirements from XML and events from values.
#pragma once

#include "Source/Game/quests/QuestEventCode.h"
#include "Source/Game/quests/QuestRequire.h"
#include "core/FileUtils.h"
#include "framework/engXml.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <string>
#include <vector>

namespace questtest
{
using P = engRequestParam;

class QuestWorldTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        Load(SimpleRecipes(3) + R"(<recipe name="rc" produce="coal" ingredients="stone-1"/>)",
             StandardResources() + R"(<resource name="sofa" properties="comfort"/>)"
                                   R"(<resource name="helm" application="equip" class="helmet"/>)"
                                   R"(<resource name="lamp" properties="light"/>)");
        Blocks(
            R"(<block name="rock" resource="stone" properties="stone"/>)"
            R"(<block name="brick" properties="stone,bricken"/><block name="bench" resource="sofa"/>)"
            R"(<block name="wall"><childs><block name="left"/></childs></block><block name="ore" resource="coal"/>)");
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }

    int32_t BlockIndex(const char* name) { return Block(name).id; }
    int32_t Res(const char* name) const { return ResourceIndex(name); }

    // A requirement made by its element name and read from the element.
    static Ref<QuestRequire> Make(const std::string& xml)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str())) << xml;
        const engXmlNode root = document.GetRoot();
        Ref<QuestRequire> made = QuestRequire::Create(HashName(root.GetName()));
        EXPECT_TRUE(made) << xml;
        if (made)
            made->Load(root);
        return made;
    }
    static P Values(std::vector<P> values) { return P::FromArray(values); }
    static P Cell(int32_t x, int32_t y) { return P::FromCell(vec2i(x, y)); }
    static P Int(int32_t v) { return P(v); }

    // The kind hash and the record, as a task writes them.
    static std::vector<uint8_t> Record(const QuestRequire& r)
    {
        testsupport::MemoryByteStream out;
        EXPECT_TRUE(r.WriteKind(out));
        EXPECT_TRUE(r.SaveState(out));
        return out.Bytes();
    }
    // A requirement of the kind the record names, read at the version; null when it fails.
    static Ref<QuestRequire> Read(const std::vector<uint8_t>& bytes, int version = SaveVersion::kCurrent)
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(bytes);
        int32_t kind = 0;
        if (!FileUtils::ReadInt(in, kind))
            return Ref<QuestRequire>();
        Ref<QuestRequire> made = QuestRequire::Create(static_cast<uint32_t>(kind));
        if (!made || !made->LoadState(in))
            return Ref<QuestRequire>();
        return made;
    }
};
} // namespace questtest

#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestsHost.h"

namespace questtest
{
// The game's side of the quests, recorded.
class RecordingQuestsHost : public QuestsHost
{
public:
    RecordingQuestsHost() { QuestsHost::Set(this); }
    ~RecordingQuestsHost() override { QuestsHost::Set(nullptr); }
    RecordingQuestsHost(const RecordingQuestsHost&) = delete;
    RecordingQuestsHost& operator=(const RecordingQuestsHost&) = delete;

    void PostTaskComplete(QuestInstance* task, float delay) override
    {
        completed.push_back(Ref<QuestInstance>(task));
        completeDelay = delay;
    }
    void RefreshTaskIndicator() override { ++indicatorRefreshes; }
    void ShowTutorial(const char* name) override { tutorials.push_back(name); }
    void StartTutorialOnTaskCompleted(const std::string& taskName) override { completedTutorials.push_back(taskName); }
    void ShowDiary(int32_t page, float delay) override
    {
        diaryPages.push_back(page);
        diaryDelay = delay;
    }
    void ShowTechTree() override { ++techTrees; }
    void ShowShop() override { ++shops; }
    bool TechText(uint32_t hash, std::string& out) const override
    {
        for (const auto& [key, text] : techTexts)
            if (HashName(key) == hash)
            {
                out = text;
                return true;
            }
        return false;
    }
    bool IsCameraAnimating() const override { return cameraAnimating; }
    void ScrollCameraTo(const vec2f& point) override { scrolls.push_back(point); }
    void DropSelectedWorker() override { ++workerDrops; }
    int32_t GetCellSize() const override { return 16; }
    bool HasBlockBeenBuilt() const override { return blockBuilt; }
    void PlaySound(const char* name) override { sounds.push_back(name); }

    std::vector<Ref<QuestInstance>> completed;
    float completeDelay = 0.0f;
    int indicatorRefreshes = 0;
    std::vector<std::string> tutorials;
    std::vector<std::string> completedTutorials;
    std::vector<int32_t> diaryPages;
    float diaryDelay = 0.0f;
    int techTrees = 0;
    int shops = 0;
    std::vector<std::pair<std::string, std::string>> techTexts;
    bool cameraAnimating = false;
    std::vector<vec2f> scrolls;
    int workerDrops = 0;
    bool blockBuilt = true;
    std::vector<std::string> sounds;
};
} // namespace questtest
