// The running game's services for the quests and the event log, installed at program start.
#include "Source/Game/app/Game.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Sounds.h"

namespace
{
// The log's clicks open their windows as the HUD's buttons do: a window whose screen is not built
// yet closes at once and gives the game back, so that the player is never left paused in front of
// a window that draws nothing.
void OpenDiary(Game& game, int32_t tab)
{
    // The screen state and the pause flag are read before the window opens, because they must
    // describe the game as it was. CloseScreenNotBuilt gets them to go back to; read after
    // ShowDiary, they could already be those of the diary.
    const int32_t state = game.GetScreenState();
    const uint8_t paused = game.Screens().GetPaused();
    game.ShowDiary(tab);
    game.Screens().CloseScreenNotBuilt(GameScreens::kSlotDiary, GameScreens::kScreenDiary, state, paused);
}

// Keeps the same order as OpenDiary: remember, open, then hand the remembered values to
// CloseScreenNotBuilt. A new window opener here has to follow it too.
void OpenTechTree(Game& game)
{
    const int32_t state = game.GetScreenState();
    const uint8_t paused = game.Screens().GetPaused();
    game.ShowTechTree(false, true);
    game.Screens().CloseScreenNotBuilt(GameScreens::kSlotTechTree, GameScreens::kScreenTechTree, state, paused);
}

void OpenShop(Game& game)
{
    const int32_t state = game.GetScreenState();
    const uint8_t paused = game.Screens().GetPaused();
    game.ShowShop();
    game.Screens().CloseScreenNotBuilt(GameScreens::kSlotShop, GameScreens::kScreenShop, state, paused);
}

// Opens the diary on its tab when due.
class DiaryNotify final : public INotify
{
public:
    // The delay goes to the base class, and the page is only stored here and used when the notice
    // fires.
    DiaryNotify(Game* game, int32_t page, float delay) : INotify(delay), m_game(game), m_page(page) {}
    void Fire() override
    {
        if (m_game)
            OpenDiary(*m_game, m_page);
    }
    // Two diary notices count as equal when they belong to the same game. The page is left out, so
    // a notice for page 1 equals one for page 3, while a notice of another type is never equal.
    bool Equals(const INotify& other) const override
    {
        const auto* o = dynamic_cast<const DiaryNotify*>(&other);
        return o && o->m_game.Get() == m_game.Get();
    }
    int32_t GetPage() const { return m_page; }

private:
    // A counted reference, so the game object stays valid for as long as the notice waits for its
    // delay.
    Ref<Game> m_game;
    int32_t m_page;
};

class GameQuestsHost final : public QuestsHost
{
public:
    // The game takes a list of finished tasks, so the single task is wrapped in a list of one
    // counted reference.
    void PostTaskComplete(QuestInstance* task, float delay) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->PostTaskComplete({Ref<QuestInstance>(task)}, delay);
    }
    void RefreshTaskIndicator() override
    {
        // The HUD is null both without a game and before the game has one. The count is not
        // updated here but queued as a notice with no delay.
        Game* game = Game::InstanceIfExists();
        if (FastPanelDialog* hud = game ? game->GetHud() : nullptr)
            NotifyManager::Instance()->Add(
                Ref<INotify>(new Notify<FastPanelDialog>(hud, &FastPanelDialog::UpdateQuestCount, 0.0f)), false);
    }
    // The tutorials by name ("first_task") and by task-completed trigger, through the tutorial
    // window's own starts.
    void ShowTutorial(const char* name) override { TutorialDialog::StartByName(name ? name : ""); }
    void StartTutorialOnTaskCompleted(const std::string& taskName) override
    {
        TutorialDialog::StartOnTaskCompleted(taskName);
    }
    // Only queues the notice, and the diary opens when DiaryNotify fires. The technology tree and
    // the shop below open within the call itself.
    void ShowDiary(int32_t page, float delay) override
    {
        if (Game* game = Game::InstanceIfExists())
            NotifyManager::Instance()->Add(Ref<INotify>(new DiaryNotify(game, page, delay)), true);
    }
    void ShowTechTree() override
    {
        if (Game* game = Game::InstanceIfExists())
            OpenTechTree(*game);
    }
    void ShowShop() override
    {
        if (Game* game = Game::InstanceIfExists())
            OpenShop(*game);
    }
    bool TechText(uint32_t hash, std::string& out) const override { return Reciper::TechText(hash, out); }
    bool IsCameraAnimating() const override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->GetCameraAnimation().IsAnyPlaying();
    }
    void ScrollCameraTo(const vec2f& point) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ScrollCameraTo(point, true);
    }
    // Selecting no worker is how the current selection is cleared.
    void DropSelectedWorker() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SelectWorker(nullptr);
    }
    bool HasBlockBeenBuilt() const override { return World::HasBlockBeenBuilt(); }
    void PlaySound(const char* name) override
    {
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String(name), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    }
    // Without a world the answer is 1 rather than 0, so a caller may still divide by it.
    int32_t GetCellSize() const override
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        return world ? world->GetCellSize() : 1;
    }
};

GameQuestsHost s_gameQuestsHost;
// The comma expression makes the registration part of initialising a constant, which needs no call
// from elsewhere. Objects in one source file are initialised from top to bottom, so the host has
// to stay declared above this line.
const bool s_questsHostInstalled = (QuestsHost::Set(&s_gameQuestsHost), true);
} // namespace
