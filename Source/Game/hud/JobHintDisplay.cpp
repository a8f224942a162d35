// Shows the job system's refusal hints through the tutorial hint manager and its messages on
// screen.
#include "Source/Game/ai/IJobHints.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"

namespace
{
class JobHintDisplay final : public IJobHints
{
public:
    void ShowCellHint(const std::string& key, const CellPos& cell, const std::string& argument) override
    {
        // The text is localised first and the argument put in afterwards, so the key stays a plain
        // string-table key. Only the first "%1" is replaced, and a text without one is shown
        // unchanged.
        std::string text = WideToUtf8(Localize(key));
        if (!argument.empty())
            if (const size_t at = text.find("%1"); at != std::string::npos)
                text.replace(at, 2, argument);
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        const float size = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
        // Half a cell is added to reach the middle: with a cell size of 20, cell x 3 gives 3 * 20
        // + 10 = 70. Without a world the size is 0 and the point falls on (0, 0).
        const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                           static_cast<float>(cell.y) * size + size * 0.5f);
        Helper::Instance()->AddHint(String("Help"), String(text.c_str()), centre, kHintSeconds);
    }
    void ShowMessage(const std::string& text, int32_t id, int32_t category) override
    {
        Messager::AddMessage(String(text.c_str()), id, category);
    }
};

JobHintDisplay s_jobHintDisplay;
// The comma expression runs Install during static initialisation and yields true. It must stay
// below s_jobHintDisplay, since statics of one source file are initialised in the order they are
// written.
const bool s_jobHintsInstalled = (IJobHints::Install(&s_jobHintDisplay), true);
} // namespace
