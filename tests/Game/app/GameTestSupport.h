// Shared pieces of the running game's tests: an engine double that also serves console keys,
// and a fixture that makes a fresh game and lets every singleton of the game go afterwards.
#pragma once

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/TaskManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/FarmManager.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/saves/SaveWriter.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "framework/engBaseObject.h"
#include "framework/engInput.h"
#include "framework/engTimerManager.h"
#include "framework/engXml.h"
#include "tests/framework/FakeAudioEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace gametest
{
// The application engine double with a console (keys to hand out and the text written) and a
// sound side whose channels and streams play until a test ends them.
class ConsoleEngine : public FakeAudioEngine
{
public:
    int ConsoleReadKey() override
    {
        if (keys.empty())
            return 0;
        const int key = keys.front();
        keys.pop_front();
        return key;
    }
    int ConsoleWriteText(const char16_t* text) override
    {
        console += Narrow(text);
        return 1;
    }
    int ConsoleWrite(const char16_t* text) override
    {
        console += Narrow(text) + "\n";
        return 1;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            keys.push_back(static_cast<unsigned char>(c));
    }
    static std::string Narrow(const char16_t* text)
    {
        std::string out;
        for (; text && *text; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }

    std::deque<int> keys;
    std::string console;
};

// A sound catalogue of the running game's own sounds, the start-up quiet time over.
inline void UseTestSounds()
{
    engXml xml;
    xml.Parse(R"(<sounds><sound name="menu" file="menu.ogg" properties="ambient,music,loop" />
                 <sound name="day_gameplay" file="day.ogg" properties="ambient,music,loop" />
                 <sound name="night_gameplay" file="night.ogg" properties="ambient,music,loop" />
                 <sound name="item_fly" file="fly.ogg" /></sounds>)");
    Sounds::Instance()->LoadCatalogueFrom(xml.GetRoot());
    Sounds::Instance()->SetQuietTime(0.0f);
}

// Lets go of every singleton the running game and its stand-ins make, so that each test starts
// clean.
inline void ReleaseGameSingletons()
{
    Game::ReleaseInstance();
    // Its worker was joined when the game went; its marks and failures go with the test.
    SaveWriter::ReleaseInstance();
    HLK_Client::DestroyInstance();
    HLK_Client::ClearReleaseRequest();
    HLK_Server::DestroyInstance();
    Lobby::DestroyInstance();
    Lobby::ClearReleaseRequest();
    Lobby::SetLayerDisabled(false);
    NotifyManager::ReleaseInstance();
    DialogManager::ReleaseInstance();
    AIManager::ReleaseInstance();
    LevelConfig::ReleaseInstance();
    Profile::ReleaseInstance();
    Sounds::ReleaseInstance();
    Scale::ReleaseInstance();
    Frustum::ReleaseInstance();
    Render::ReleaseInstance();
    Messager::ReleaseInstance();
    CharLevels::ReleaseInstance();
    HLK_Listener::DestroyInstance();
    HLK_Listener::SetPendingLobby(0);
    PendingJoinLobbyId = 0;
    BiomeLevelFile.clear();
    LuaGameScript::ReleaseInstance();
    PrizeManager::ReleaseInstance();
    MonstersManager::ReleaseInstance();
    Weather::ReleaseInstance();
    TaskManager::ReleaseInstance();
    BlocksManager::ReleaseInstance();
    EventsManager::ReleaseInstance();
    QuestsManager::ReleaseInstance();
    FarmManager::ReleaseInstance();
    MiniMap::ReleaseInstance();
    FireManager::ReleaseInstance();
    SpineScreenMessage::ReleaseInstance();
    Helper::ReleaseInstance();
    SpineLayoutManager::ReleaseInstance();
    GameChat::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
    Store::Shutdown();
    GameSettings::SetTwoTouchScroll(false);
    NetworkHelper::SetLocalPlayerIndex(-1);
    engInput* input = engInput::Instance();
    input->ctrl = input->shift = input->alt = 0;
}

class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        ReleaseGameSingletons();
    }
    void TearDown() override
    {
        ReleaseGameSingletons();
        // Lets the timer manager drop the stopped tickers.
        engTimerManager::Instance()->Update(0.0f);
        engSetEngine(nullptr);
    }
    // A fresh game that is loaded and played: loading over, screen state 0.
    Game* PlayingGame()
    {
        Game* game = Game::Instance();
        game->SetLoading(false);
        game->SetScreenState(Game::kScreenPlay);
        return game;
    }

    ConsoleEngine engine;
};
} // namespace gametest
