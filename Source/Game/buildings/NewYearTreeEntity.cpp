// The new-year tree's lamps: their events, colours, slots and lights.
#include "Source/Game/buildings/NewYearTreeEntity.h"

#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <string>

// Switches four lamps from the events of the tree's skeleton animation. Update creates the lights
// once, then drains the event queue into OnLampEvent, which matches each event against the lamp
// table and changes both the world light and the skeleton slots. The lights and slots of one lamp
// share one colour, so they stay in step.
REGISTER_GAME_OBJECT(NewYearTreeEntity)

namespace
{
// Ties the two event names of a lamp to the bone its light sits on and the slots it tints. The
// row's index is also the index into m_lamps, so the order of the rows matters.
struct Lamp
{
    const char* on;
    const char* off;
    const char* bone;
    std::array<const char*, 2> slots;
};

// The first lamp's slots are "lamp" and "light"; the others carry their number.
const std::array<Lamp, NewYearTreeEntity::kLamps> kLampTable = {{
    {"lamp1_on", "lamp1_off", "lamp1", {"lamp", "light"}},
    {"lamp2_on", "lamp2_off", "lamp2", {"lamp2", "light2"}},
    {"lamp3_on", "lamp3_off", "lamp3", {"lamp3", "light3"}},
    {"lamp4_on", "lamp4_off", "lamp4", {"lamp4", "light4"}},
}};
} // namespace

const Color3i NewYearTreeEntity::kDarkColour(255, 255, 255);

const std::array<Color3i, 4>& NewYearTreeEntity::LampColours()
{
    static const std::array<Color3i, 4> colours = {Color3i(255, 250, 0), Color3i(255, 0, 0), Color3i(0, 225, 255),
                                                   Color3i(25, 255, 0)};
    return colours;
}

NewYearTreeEntity::~NewYearTreeEntity() = default;

void NewYearTreeEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    // The four lights are made together, so testing the first one is enough.
    if (!m_lamps[0])
        for (std::unique_ptr<DLightPos>& lamp : m_lamps)
            lamp = std::make_unique<DLightPos>(GetTransform()->GetPosition(), kLampRange, kLampIntensity, kDarkColour,
                                               true);
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    if (!instance)
        return;
    // The event of the skeleton's last update first, then those still waiting; the last pop
    // leaves no current event, so that a frame without a skeleton update repeats none.
    for (String event = instance->GetCurrentEvent(); !event.empty(); event = instance->PopEvent())
        OnLampEvent(std::string(event.c_str()));
}

void NewYearTreeEntity::OnLampEvent(const std::string& event)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    for (size_t i = 0; i < kLampTable.size(); ++i)
    {
        const Lamp& lamp = kLampTable[i];
        DLightPos* light = m_lamps[i].get();
        const bool on = event == lamp.on;
        // An event that is neither of this lamp's names leaves it as it was.
        if (!on && event != lamp.off)
            continue;
        // The draw happens once per lighting, before the light and the slots are set, so both get
        // the same colour.
        const Color3i colour = on ? LampColours()[static_cast<size_t>(Random::Int(4))] : kDarkColour;
        if (light)
        {
            if (on)
            {
                const float size = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
                const vec2i& cell = GetCellPos();
                // Half a cell is added to reach the middle: cell (3, 2) with a size of 64 gives
                // (224, 160). The bone's offset is then added to that.
                const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size,
                                   (static_cast<float>(cell.y) + 0.5f) * size);
                const vec2f bone = skeleton ? skeleton->GetBonePosition(lamp.bone, 1, 1.0f) : vec2f(0.0f, 0.0f);
                light->SetPosition(centre + bone);
            }
            light->SetActive(on);
            light->SetColour(colour);
        }
        // Slots are tinted even when the light does not exist yet, as in a call before the first
        // update.
        if (instance)
            for (const char* slot : lamp.slots)
                instance->SetSlotColor(HashString(slot), colour.r, colour.g, colour.b);
    }
}
