// The running game's screen states and dialog slots: the ids its screens, its windows and their
// tests name, without the game itself.
#pragma once

#include <cstdint>

struct GameScreens
{
    // Screen states: the modal screen shown; 0 while the world is played.
    enum ScreenState : int32_t
    {
        kScreenPlay = 0,
        kScreenQuit = 3,
        kScreenDescription = 4,
        kScreenShop = 5,
        kScreenGameMenu = 6,
        kScreenLevelUp = 7,
        kScreenDiary = 8,
        kScreenTaskComplete = 9,
        kScreenCharacter = 10,
        kScreenInventory = 11,
        kScreenRestartQuestion = 12,
        kScreenSign = 13,
        kScreenStartDialog = 15,
        kScreenInitial = 16,
        kScreenLevelChoice = 17,
        kScreenLeaveWorld = 18,
        kScreenRestart = 19,
        kScreenPortalExit = 20,
        kScreenOptions = 21,
        kScreenPortalPassing = 22,
        kScreenTechTree = 23,
        kScreenCustomGame = 24,
        kScreenSlots = 25,
        kScreenYesNo = 27,
        kScreenMatchStatistics = 28,
        kScreenBiomeEnter = 29,
        kScreenMultiplayerSettings = 30,
        kScreenRecruit = 31,
        kScreenChat = 32,
        kScreenReturnHome = 33,
        kScreenNetworkSetup = 34,
        kScreenNetworkWait = 35,
        kScreenNetworkEndStatistics = 36,
    };

    // The dialog slots, each created on first open and kept for reuse.
    enum DialogSlot : int32_t
    {
        kSlotNetworkSetup = 0,
        kSlotQuestion,
        kSlotDescription,
        kSlotShop,
        kSlotDiary,
        kSlotTaskComplete,
        kSlotLevelUp,
        kSlotSign,
        kSlotInventory,
        kSlotPortalPassing,
        kSlotGameMenu,
        kSlotOptions,
        kSlotTechTree,
        kSlotMatchStatistics,
        kSlotCustomGame,
        kSlotSlots,
        kSlotTutorial,
        kSlotMultiplayerSettings,
        kSlotRecruit,
        kSlotChat,
        kSlotNetworkEndStatistics,
        kSlotLevelChoice,
        kSlotCharacter,
        kDialogSlotCount,
    };
};
