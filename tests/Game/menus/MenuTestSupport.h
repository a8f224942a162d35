// Shared pieces of the start-up menu tests: a fixture that runs in a folder of its own with the
// game's data documents, an image engine double whose screen size the test chooses and whose
// user folder lies in that folder, the application object that answers the screen size, and a
// click on a layout element as the layout reports it.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/Singleton.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "framework/engGameApp.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace menutest
{
// The image engine with a chosen screen size.
class ScreenEngine : public FakeImageEngine
{
public:
    void GetVideoMode(int* width, int* height, int* windowed) override
    {
        FakeImageEngine::GetVideoMode(width, height, windowed);
        if (width)
            *width = screenWidth;
        if (height)
            *height = screenHeight;
    }
    int screenWidth = 1024;
    int screenHeight = 768;
};

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        m_user = Utf8ToWideString(dir / "user");
        engine.texts[ENG_USER_FOLDER] = m_user;
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
        dir.Write("data/voduv_resources.xml", "<resources/>");
        MakeApp();
        // The process's texts are read where they are first asked for: here, where there are none,
        // rather than in the folder of whichever test asks first.
        engLocal::Instance();
    }
    void TearDown() override
    {
        m_app.reset();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // The application again, so that it reads the screen size of the engine.
    void MakeApp()
    {
        m_app.reset();
        m_app = std::make_unique<engGameApp>(u"Quarrymoot", u"test", 0);
    }
    // The definitions document ("data/templates.xml") read with its planet types.
    void Templates(const std::string& inner)
    {
        dir.Write("data/templates.xml", "<templates>" + inner + "</templates>");
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        new XmlLoader();
        new PlanetTypes();
    }
    // A layout file "Layouts/<name>.xml" of a 1024 x 768 screen.
    void Layout(const std::string& name, const std::string& inner)
    {
        dir.Write("Layouts/" + name + ".xml", "<root size=\"1024|768\">" + inner + "</root>");
    }

    // A release of the element, over it or (hovered false) after the pointer left it.
    static uint32_t Click(Dialog& dialog, const char* name, bool hovered = true)
    {
        engLayoutObject* element = dialog.FindElement(name);
        EXPECT_NE(element, nullptr) << name;
        return element ? Click(dialog, element, hovered) : 0;
    }
    static uint32_t Click(Dialog& dialog, engLayoutObject* element, bool hovered = true)
    {
        const vec2f at = element->GetWorldPosition();
        const vec2i point = hovered ? vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)) : vec2i(-900, -900);
        dialog.GetLayout()->HandleInput(engLayoutObject::kMove, point);
        return dialog.OnRequest(engRequest(element, engLayoutObject::kRequestEvent, element->GetName(),
                                           engRequestParam::FromText("unclick")));
    }
    static std::u16string Argument(const Dialog& dialog, const char* name, int n)
    {
        auto* text = dynamic_cast<engLayoutText*>(dialog.FindElement(name));
        return text ? text->GetArgument(n) : u"?";
    }

    ScreenEngine engine;
    testsupport::TempDir dir;

private:
    std::filesystem::path m_previous;
    std::u16string m_user;
    std::unique_ptr<engGameApp> m_app;
};
} // namespace menutest
