// A garland block with lamps switched by its skeleton animation.
#include "Source/Game/world/Garland.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "core/HashString.h"
#include "core/Random.h"

#include <string>

namespace
{
constexpr int32_t kGarlandRange = 2;
constexpr float kGarlandIntensity = 0.5f;
const Color3i kGarlandWhite(255, 255, 255);
const std::array<Color3i, 4> kGarlandColours = {Color3i(255, 250, 0), Color3i(255, 0, 0), Color3i(0, 225, 255),
                                                Color3i(25, 255, 0)};
// The slots each lamp tints: its own slot and its glow.
const std::array<std::array<const char*, 2>, Garland::kLamps> kGarlandSlots = {
    {{"lamp1", "light"}, {"lamp2", "light2"}, {"lamp3", "light3"}, {"lamp4", "light4"}}};

// The block type lists the skeletons of its cells, so the garland finds its own by position. Null
// when the cell has no entry or the entry has no adapter.
SpineAnimationEntity* CellSkeleton(const BlockType& type, const CellPos& cell)
{
    for (const BlockType::SpineCell& spine : type.spineCells)
        if (spine.x == cell.x && spine.y == cell.y && spine.adapter)
            return spine.adapter->GetInstance();
    return nullptr;
}

void TintLamp(SpineAnimationEntity& skeleton, size_t lamp, const Color3i& colour)
{
    for (const char* slot : kGarlandSlots[lamp])
        skeleton.SetSlotColor(HashString(slot), colour.r, colour.g, colour.b);
}
} // namespace

Garland::Garland(const CellPos& cell, int32_t blockType, const vec2f& centre)
    : BlockInstance(cell, blockType),
      DLightPos(centre, kGarlandRange, kGarlandIntensity, kGarlandWhite, true),
      m_centre(centre)
{
    m_replaceable = 1;
}

Garland::~Garland() = default;

void Garland::Update(float dt)
{
    (void)dt;
    // Testing the first lamp is enough, since the four are made in one pass.
    if (!m_lamps[0])
        for (std::unique_ptr<DLightPos>& lamp : m_lamps)
            lamp = std::make_unique<DLightPos>(m_centre, kGarlandRange, kGarlandIntensity, kGarlandWhite, true);
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const BlockType* type = world ? world->GetBlockType(m_blockType) : nullptr;
    SpineAnimationEntity* skeleton = type ? CellSkeleton(*type, m_cell) : nullptr;
    if (!skeleton)
        return;
    // Drains the queue until an empty name comes back, so an "on" followed by an "off" within one
    // update leaves the lamp off.
    for (String event = skeleton->PopEvent(); !event.empty(); event = skeleton->PopEvent())
    {
        const std::string name(event.c_str());
        for (size_t i = 0; i < m_lamps.size(); ++i)
        {
            // Event and bone names count from 1: index 0 answers to "lamp1_on" and "lamp1_off".
            // Other events fall through without effect.
            const std::string lamp = "lamp" + std::to_string(i + 1);
            if (name == lamp + "_on")
            {
                // The 4 must match the length of kGarlandColours, as the result is used as its
                // index.
                const Color3i colour = kGarlandColours[static_cast<size_t>(Random::Int(4))];
                // The light is placed where the bone stands at the moment of the event and does
                // not follow it afterwards. Without such a bone it sits at the garland's centre.
                const Skel::Bone* bone = skeleton->FindBone(lamp);
                const vec2f offset = bone ? vec2f(bone->worldX, bone->worldY) : vec2f(0.0f, 0.0f);
                m_lamps[i]->SetPosition(m_centre + offset);
                m_lamps[i]->SetActive(true);
                m_lamps[i]->SetColour(colour);
                TintLamp(*skeleton, i, colour);
            }
            else if (name == lamp + "_off")
            {
                // The position is left as it was, because the next "on" event sets it again.
                m_lamps[i]->SetActive(false);
                m_lamps[i]->SetColour(kGarlandWhite);
                TintLamp(*skeleton, i, kGarlandWhite);
            }
        }
    }
}
