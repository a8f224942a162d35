// The incubator's click, its states, fire, visible egg and hint, and what a crash gives back.
#include "Source/Game/buildings/IncubatorEntity.h"

#include "Source/Game/buildings/IIncubator.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/ILayoutHint.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/render/SpineRenderBehaviour.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/MathUtils.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

REGISTER_GAME_OBJECT(IncubatorEntity)

const HashString IncubatorEntity::kOn("on");
const HashString IncubatorEntity::kOff("off");

namespace
{
// The constructor puts this tag on the incubator itself; the egg object made in ShowEgg does not
// get it.
const HashString kEggTag("dig_obstacle");

// Half a cell's side, used to shift the attached children. The fallback of 30 matches a blocksize
// of 60.
float HalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    return config ? static_cast<float>(config->blocksize / 2) : 30.0f;
}
} // namespace

IncubatorEntity::IncubatorEntity()
{
    SetDrawLayer(kDrawLayer);
    AddTag(kEggTag);
}

IncubatorEntity::~IncubatorEntity() = default;

// The states come from the template, so the "on" and "off" that Update switches between have to be
// defined there.
void IncubatorEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (item)
        AddStates(item->states);
}

void IncubatorEntity::Awake()
{
    ItemEntity::Awake();
    m_tasks = new TaskBehaviour();
    AddComponent(m_tasks);
}

void IncubatorEntity::Start()
{
    ItemEntity::Start();
    m_incubator = nullptr;
    // The breeding part is found by its interface, so the entity does not depend on the concrete
    // class. The first match wins; without one the pointer stays null, and clicks and updates do
    // nothing for breeding.
    for (GameBehaviour* behaviour : GetBehaviours())
        if (auto* incubator = dynamic_cast<IIncubator*>(behaviour))
        {
            m_incubator = incubator;
            break;
        }
    // A resource other than -1 means that an egg was already breeding before Start, as after
    // loading.
    if (m_incubator && m_incubator->GetResource() != -1)
        ShowEgg();
}

std::string IncubatorEntity::HintText(float progress)
{
    const std::string word = WideToUtf8(Localize("Breeding"));
    char percent[16];
    std::snprintf(percent, sizeof percent, "%d%%", ClampedInt(progress * 100.0f));
    // A progress of 0.5 gives the localised word, a space and "50%".
    return word + " " + percent;
}

int32_t IncubatorEntity::EggStage(float progress)
{
    // A progress of 0.2 gives floor(0.6) = 0, so stage 1; 0.5 gives floor(1.5) = 1, so stage 2. A
    // full 1.0 would give 4, which the minimum holds at 3.
    return std::min(3, 1 + ClampedInt(std::floor(3.0f * progress), 0));
}

void IncubatorEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    if (!m_incubator)
        return;
    const bool busy = m_incubator->IsBusy();
    // Only "on" and "off" are exchanged for each other; an incubator in some other state of its
    // template is left in it.
    if (IsState(kOff) && busy)
        SetState(kOn);
    else if (IsState(kOn) && !busy)
        SetState(kOff);
    // Asked anew, because the switch above may have changed the state. "off" clears the hint with
    // an empty text, while other states leave the hint alone.
    const bool on = IsState(kOn);
    const bool off = IsState(kOff);
    if (on || off)
    {
        const std::string text = on ? HintText(m_incubator->GetProgress()) : std::string();
        for (GameBehaviour* behaviour : GetBehaviours())
            if (auto* hint = dynamic_cast<ILayoutHint*>(behaviour))
                hint->SetHintText(text);
    }
    if (!busy)
    {
        if (GameObject* egg = m_egg.Get())
        {
            // The reference is dropped before the object is destroyed, so GetEgg does not hand out
            // an egg that is on its way out.
            m_egg.Set(nullptr);
            GameObject::Destroy(egg);
        }
        return;
    }
    GameObject* egg = m_egg.Get();
    auto* animation = egg ? egg->GetComponent<AnimationBehaviour>() : nullptr;
    if (!animation)
        return;
    // The state names "1" to "3" are those ShowEgg registers on the egg; the two places must
    // change together.
    animation->SetState(HashString(std::to_string(EggStage(m_incubator->GetProgress()))));
}

bool IncubatorEntity::OnClickCell(const CellPos& cell, int32_t resource)
{
    // The stock is checked before StartIncubation, since a successful start already changes the
    // breeding state.
    if (vec2i(cell.x, cell.y) != GetCellPos() || !m_incubator || VoduvResource::GetStockCountAt(resource) < 1)
        return false;
    if (!m_incubator->StartIncubation(resource))
        return false;
    // The order matters: ShowEgg asks the incubator for the skeleton that StartIncubation has just
    // set, and the unit leaves the stock only after a start that succeeded.
    ShowEgg();
    if (World* world = GetWorld())
        world->ChangeResourceStock(resource, -1, true);
    return true;
}

// The answer is true in each case; the work is in the side effect. The resource is -1 before the
// first egg and again after a finished one, so an idle incubator drops nothing.
bool IncubatorEntity::CanBeCrashed()
{
    World* world = GetWorld();
    if (m_incubator && world && m_incubator->GetResource() >= 0)
    {
        const vec2f& at = GetTransform()->GetPosition();
        std::vector<DynamicEntity*> dropped;
        world->DropResources(dropped, m_incubator->GetResource(), 1, at.x, at.y, 0);
    }
    return true;
}

// Builds the common base of egg and fire: a child transform at the incubator's position that
// follows the bone named by the template's parameter, shifted by half a cell. The callers add what
// is drawn. Without a template the bone name is empty.
GameObject* IncubatorEntity::MakeAttachedChild(const char* boneParam)
{
    auto* child = new GameObject(true, false);
    child->SetWorld(GetWorld());
    GetTransform()->AddChild(child->GetTransform());
    child->GetTransform()->SetPosition(GetTransform()->GetPosition());
    SpineAniWrapper* skeleton = GetSkeleton();
    const Item* item = GetItem();
    child->AddComponent(new BoneAttachBehaviour(skeleton ? skeleton->GetInstance() : nullptr,
                                                item ? item->GetParam(HashString(boneParam)) : String(),
                                                vec2f(0.0f, HalfBlock())));
    return child;
}

void IncubatorEntity::ShowEgg()
{
    if (!PrecacheMedia() || !m_incubator)
        return;
    // An egg still shown is removed first, so that m_egg is the only one on the skeleton.
    if (GameObject* previous = m_egg.Get())
    {
        m_egg.Set(nullptr);
        GameObject::Destroy(previous);
    }
    // Without a skeleton there is no bone to hold the egg. Breeding goes on unseen, and Update
    // skips the stage.
    if (!GetSkeleton())
        return;
    GameObject* egg = MakeAttachedChild("egg_bone");
    auto* render = new SpineRenderBehaviour();
    render->SetDrawOrder(kEggLayer);
    egg->AddComponent(render);
    auto* spine = new SpineBehaviour();
    if (SpineAnimator* animator = SpineAnimator::InstanceIfExists())
        spine->SetEntity(animator->CreateEntity(HashString(m_incubator->GetSpine()), 0));
    egg->AddComponent(spine);
    auto* animation = new AnimationBehaviour();
    animation->AddState(HashString("1"), "first_stage", true, HashString());
    animation->AddState(HashString("2"), "second_stage", true, HashString());
    animation->AddState(HashString("3"), "third_stage", true, HashString());
    egg->AddComponent(animation);
    m_egg.Set(egg);
}

// Only "on" and "off" touch the fire. Either one first removes the old fire, so entering "on"
// twice does not leave two burning; then "on" alone makes a new one.
void IncubatorEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() != kOn.Hash() && name.Hash() != kOff.Hash())
        return;
    if (GameObject* fire = m_fire.Get())
    {
        m_fire.Set(nullptr);
        GameObject::Destroy(fire);
    }
    if (name.Hash() != kOn.Hash())
        return;
    GameObject* fire = MakeAttachedChild("fire_bone");
    auto* effect = new EffectPlayBehaviour();
    const Item* item = GetItem();
    effect->GetParams().Get(HashString("effect")) = item ? item->GetParam(HashString("fire_effect")) : String();
    // The same value as kFireTime, given as text because the effect's parameters are strings.
    effect->GetParams().Get(HashString("time")) = String("5");
    fire->AddComponent(effect);
    m_fire.Set(fire);
}

// The skeleton goes first; a template without one is animated by its frames.
IAnimation* IncubatorEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String IncubatorEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    // A template can name the animation of a state by a parameter called like the state. Without
    // it the state's own name serves, so "on" plays "on".
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}
