// The heads-up display's frame step and its side: the dirty counters, the selected dwarf's
// toggles, the page by Ctrl, the daytime dial and the lag warning; the side buttons with their
// badges and pulse, the minimap fitted to its frame and the marks list of the world's signs.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/hud/LayoutTracks.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/MiniMap.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
// The dwarfs-info recount waits this long after the last one; shared by every HUD of the run.
constexpr float kDwarfsInfoPause = 2.0f;
// Runs down only while a recount is wanted, and starting at zero lets the first request of the run
// through at once.
float s_dwarfsInfoCountdown = 0.0f;
// The sum of free and sleeping dwarves last written, kept to tell whether the text has to change.
int32_t s_dwarfsInfoSum = 0;
// Experience gathered within this many seconds is shown as one number instead of one per gain.
constexpr float kExperienceFlush = 1.0f;
constexpr float kDaytimeRefresh = 0.2f;
// The activity text is written at most once a second.
constexpr float kFrameActivityInterval = 1.0f;
// The dialog modes in which Ctrl shows the second page: free play and the inventory.
constexpr int32_t kFrameInventoryMode = 11;
// Movement states the dwarfs info counts: free and asleep.
constexpr int32_t kFrameFreeState = 0;
constexpr int32_t kFrameAsleepState = 5;
// Screens narrower than this show the minimap smaller; from the wide width it sits at the top.
constexpr int32_t kNarrowScreen = 1400;
// Taken of the width the layout gives the minimap: 200 becomes 170.
constexpr float kNarrowMinimapShare = 0.85f;
constexpr int32_t kWideScreen = 1600;
// Item kinds and classes the badges read.
constexpr int32_t kKindEquipment = 4;
// Equipment of this class counts for the characters badge only with an elixir or scroll property.
constexpr int32_t kFrameNoClass = 8;
// The entity kind of a sign.
constexpr int32_t kSignKind = Prop_sign;

// Counts the orders for one resource whose value is 0; orders with another value are passed over.
// Without an AIManager the count is 0, so the badges then rest on stock and recipes alone.
int32_t FrameBuildOrders(int32_t resource)
{
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return 0;
    int32_t count = 0;
    for (const AIManager::VoduvOrder& order : jobs->GetVoduvOrders())
        if (order.resource == resource && order.value == 0)
            ++count;
    return count;
}
} // namespace

// The HUD's step of one frame. Dirty flags and countdowns keep the costly recounts off most
// frames, while the toggles, the hints and the page are checked each time their conditions hold.
// The base dialog is updated last, after the HUD has made its own changes, and its result is
// returned as it is.
uint32_t FastPanelDialog::Update(float dt)
{
    UpdateTrace::Record("FastPanelDialog", dt);
    // "CloseAllDialogs" closes the other windows; the HUD stays for the whole game.
    ClearClosed();
    m_clock += dt;
    if (m_itemBadgesDirty)
    {
        // The flag drops before the recount, so a change flagged while it runs is kept for the
        // next frame.
        m_itemBadgesDirty = false;
        UpdateNewItemBadges();
    }
    UpdateDwarfsInfo(dt);
    m_experienceTimer -= dt;
    if (m_experienceTimer <= 0.0f)
    {
        // The timer runs whether or not there is a gain, so a gain waits up to a second. It is set
        // back to the full second, not increased by it, and so a long frame causes one flush and
        // not several. Gains of 5 and 7 gathered in that time show as a single 12.
        m_experienceTimer = kExperienceFlush;
        if (m_experienceGain > 0)
        {
            ShowExperienceGain(m_experienceGain, ExperienceGainSize(m_experienceGain));
            m_experienceGain = 0;
        }
    }
    const IHudHost* host = IHudHost::Get();
    if (GameSession::IsNetworkGame() && host && host->GetNetworkLatency() > kSlowLatency)
        ShowSlowWarning();
    if (m_selected.Get())
    {
        // The activity text waits until a second has passed since m_stateChangeTime, measured on
        // m_clock, which is the sum of the frame times.
        if (m_stateChanged && m_clock - m_stateChangeTime >= kFrameActivityInterval)
            UpdateDwarfActivity();
        UpdateSelectedToggles();
    }
    UpdateTrainingToggle();
    // Without a host the mode reads as 0, free play, so the hints and the page still run.
    const int32_t mode = host ? host->GetDialogMode() : 0;
    if (mode == 0)
    {
        if (m_layoutHint)
            m_layoutHint->Update(dt);
        if (m_objectHint)
            m_objectHint->Update(dt);
    }
    if (mode == 0 || mode == kFrameInventoryMode)
        UpdatePage();
    if (m_firefly)
        m_firefly->Update(dt);
    m_daytimeTimer -= dt;
    if (m_daytimeTimer <= 0.0f)
    {
        m_daytimeTimer = kDaytimeRefresh;
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        const Config* config = Config::InstanceIfExists();
        // The angle is worked out only when world, config and dial are all there; otherwise the
        // dial keeps its last angle until the next try 0.2 seconds later.
        if (world && config && FindElement("daytime"))
        {
            const float angle = DaytimeDialAngle(world->GetDayPhase(), host ? host->GetDayPhaseTime() : 0.0f,
                                                 config->daytime, config->nighttime, config->risefalltime);
            GetLayout()->ThrowRequest(engLayoutObject::kRequestAngle, "daytime", engRequestParam(angle));
        }
    }
    return Dialog::Update(dt);
}

// Recounts the free and sleeping dwarves when a refresh is wanted, at most once per pause. The
// countdown moves only while a refresh is waiting, so a request soon after a recount sits out
// nearly the full two seconds, and one made long after it does too. The frame that brings the
// countdown to zero still returns; the recount comes on the next one.
void FastPanelDialog::UpdateDwarfsInfo(float dt)
{
    if (!m_dwarfsInfoRefresh)
        return;
    if (s_dwarfsInfoCountdown > 0.0f)
    {
        s_dwarfsInfoCountdown -= dt;
        return;
    }
    m_dwarfsInfoRefresh = false;
    s_dwarfsInfoCountdown = kDwarfsInfoPause;
    int32_t free = 0, asleep = 0;
    if (const AIManager* jobs = AIManager::InstanceIfExists())
        for (Worker* worker : jobs->GetWorkers())
        {
            const int32_t state = IDwarf::Of(worker)->Creature().GetState();
            free += state == kFrameFreeState ? 1 : 0;
            asleep += state == kFrameAsleepState ? 1 : 0;
        }
    // Dwarves moving between the two counts keep the text: only a new sum is written.
    if (free + asleep == s_dwarfsInfoSum)
        return;
    s_dwarfsInfoSum = free + asleep;
    if (FindElement("dwarfs_info"))
    {
        // The element takes two numbers by request: the first custom request carries the free
        // dwarves, the one after it the sleeping. WriteIdleCounts sends them in the same order.
        GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom, "dwarfs_info", engRequestParam(free));
        GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom + 1, "dwarfs_info", engRequestParam(asleep));
    }
}

// Makes the skeleton-drawn rest and eat buttons follow the layout toggles. The toggle's checked
// state is what counts; the button only shows it.
void FastPanelDialog::UpdateSelectedToggles()
{
    SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists();
    if (!registry)
        return;
    const struct
    {
        engLayoutObject* toggle;
        const char* key;
    } toggles[] = {{m_goRest, "rest"}, {m_goEat, "eat"}};
    for (const auto& entry : toggles)
    {
        // A cast of a null element gives null, so a toggle missing from the layout is skipped just
        // like a button missing from the registry.
        const auto* toggle = dynamic_cast<const engLayoutButton*>(entry.toggle);
        SpineButton* button = registry->Find(HashString(entry.key));
        if (!toggle || !button)
            continue;
        const HashString wanted(toggle->IsChecked() ? "on" : "off");
        // This runs every frame a dwarf is selected: playing without the comparison would start
        // the animation over each time.
        if (button->GetCurrentAnimation() != wanted)
            button->Play(wanted, 1, 0.0f);
    }
}

void FastPanelDialog::UpdateTrainingToggle()
{
    // The toggle follows the dwarf the character window shows; that window is not built yet, so
    // there is no dwarf to follow and the toggle is left as the player set it.
}

// Picks the page from Ctrl as it is held now, with page 0 when there is no input. m_pageShown is
// only read here: as long as it differs from m_page, the character panel is rebuilt every frame.
void FastPanelDialog::UpdatePage()
{
    const engInput* input = engInput::Instance();
    m_page = input && input->IsCtrlDown() ? 1 : 0;
    if (m_page != m_pageShown)
        UpdateCharacterPanel();
}

// Turns a phase and the time t within it into degrees. The middle of the day is 0, the middle of
// the night 180, and each phase starts where the one before it ends. With day 100, night 60 and
// riseFall 20, phase 0 runs from 285 through 0 to 75, phase 1 on to 90, phase 2 to 112.5, phase 3
// to 247.5, phase 4 to 270 and phase 5 back to 285.
float FastPanelDialog::DaytimeDialAngle(int32_t phase, float t, float day, float night, float riseFall)
{
    // Seconds per degree on the day's half of the dial: a quarter turn takes half the day and half
    // a riseFall, so 100 and 20 give 60 / 90. The next line does the same for the night.
    const float v = (day * 0.5f + riseFall * 0.5f) / 90.0f;
    const float w = (night * 0.5f + riseFall * 0.5f) / 90.0f;
    // A cycle of no length has no dial to turn.
    if (v == 0.0f || w == 0.0f)
        return 0.0f;
    float angle = 0.0f;
    switch (phase)
    {
    // Before the middle of the day this is negative: at t = 0 with the numbers above, -50 / 0.667
    // gives -75.
    case 0: angle = (t - day * 0.5f) / v; break;
    case 1: angle = (t + day * 0.5f) / v; break;
    case 2: angle = t / w + 90.0f; break;
    case 3: angle = (t - night * 0.5f) / w + 180.0f; break;
    case 4: angle = (t + night * 0.5f) / w + 180.0f; break;
    case 5: angle = t / v + 270.0f; break;
    default: return 0.0f;
    }
    // One turn is enough to bring a negative angle into range: -75 becomes 285.
    return angle < 0.0f ? angle + 360.0f : angle;
}

// Update calls this on every frame with high latency, so it has to leave a warning already on its
// way alone. The element is looked up until it is found and then kept.
void FastPanelDialog::ShowSlowWarning()
{
    if (!m_slowWarning)
        m_slowWarning = FindElement("slow");
    if (!m_slowWarning)
        return;
    engLayout* layout = GetLayout();
    // An animation still aimed at the warning means it is being shown; a second one would start
    // the fade over it.
    for (int i = 0; i < layout->GetAnimationCount(); ++i)
        if (const engLayoutAnimation* animation = layout->GetAnimation(i);
            animation && animation->GetTarget() == m_slowWarning)
            return;
    m_slowWarning->SetVisible(true);
    // The element starts out transparent, so it can't flash at full strength before the fade in
    // takes hold.
    m_slowWarning->SetAlpha(0.0f);
    engLayoutAnimation animation;
    AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineIn", 0.0f, 1.0f, 0.0f, 1.0f);
    // The warning fades in for one second, holds until 2.5 and is gone at 3.5 seconds.
    AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineOut", 1.0f, 0.0f, 2.5f, 1.0f);
    layout->AddAnimation(animation, false, m_slowWarning);
    layout->Update(0.0f);
}

// Shows or hides the side buttons. The inventory button also needs that no dwarf is selected, and
// the characters button that a dwarf is alive. The training button takes the place of the
// characters button when that one is hidden, provided training is available.
void FastPanelDialog::SetPanelsVisible(bool inventory, bool characters)
{
    ThrowVisible("inventory", inventory && !m_selected.Get());
    int32_t selectable = 0;
    if (const AIManager* jobs = AIManager::InstanceIfExists())
        for (Worker* worker : jobs->GetWorkers())
            selectable += IDwarf::Of(worker)->IsAlive() ? 1 : 0;
    if (characters && selectable > 0)
    {
        ThrowVisible("characters", true);
        ThrowVisible("training", false);
    }
    else
    {
        ThrowVisible("characters", false);
        ThrowVisible("training", TrainingDeviceEntity::IsTrainingAvailable());
    }
    // What was asked for is stored, not what came of it, so UpdatePopulation can repeat the call
    // and get the right buttons after dwarves have come or died.
    m_inventoryShown = inventory;
    m_charactersShown = characters;
}

// Counts the resource types marked new, separately for the characters and the inventory button;
// one type may count for both. The walk goes by index from 0 and stops at the first index without
// a type, so the types have to be numbered without gaps.
void FastPanelDialog::UpdateNewItemBadges()
{
    int32_t characters = 0, inventory = 0;
    for (int32_t i = 0; const VoduvResource* type = VoduvResource::Get(i); ++i)
    {
        if (!type->newMark)
            continue;
        const int32_t stock = type->GetStockCount();
        // Equipment counts for the characters when it is in stock or on order, so a type with
        // stock 0 and one open order is included.
        if ((stock > 0 || FrameBuildOrders(i) > 0) && type->application == kKindEquipment &&
            !type->HasProperty(Prop_base_cloth) && !type->HasProperty(Prop_magic) &&
            !type->HasProperty(Prop_no_char_inv) &&
            (type->itemClass != kFrameNoClass || type->HasProperty(Prop_elixir) ||
             type->HasProperty(Prop_skill_scroll) || type->HasProperty(Prop_magic_elexir)))
            ++characters;
        // For the inventory an order is not enough: without stock, the type needs a recipe that is
        // both available and allowed.
        const bool crafted = type->recipe && type->recipe->IsAvailable() && type->recipe->allowed;
        if ((stock != 0 || crafted) && !type->HasProperty(Prop_base_cloth) && !type->HasProperty(Prop_no_inv) &&
            type->application != 0)
            ++inventory;
    }
    m_badgeCounts = {characters, inventory};
    const std::pair<const char*, int32_t> badges[] = {{"characters", characters}, {"inventory", inventory}};
    for (const auto& [name, count] : badges)
    {
        engLayoutObject* button = FindElement(name);
        engLayoutObject* badge = button ? button->FindByVar("first_time") : nullptr;
        if (!badge)
            continue;
        badge->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(count));
        // The number sits inside a parent that is hidden at zero, so the badge's surroundings go
        // with it.
        if (engLayoutObject* parent = badge->GetParent())
            parent->SetVisible(count > 0);
    }
}

// Swells the button to 1.1 of its size in 0.2 seconds and brings it back in 0.15; the second
// track's delay equals the first one's length, so they join without a jump.
void FastPanelDialog::PulseButton(std::string_view name)
{
    engLayoutObject* button = FindElement(name);
    if (!button)
        return;
    engLayoutAnimation animation;
    AddLayoutTrack(animation, engLayoutAnimation::kScale, "SineOut", 1.0f, 1.1f, 0.0f, 0.2f);
    AddLayoutTrack(animation, engLayoutAnimation::kScale, "SineIn", 1.1f, 1.0f, 0.2f, 0.15f);
    GetLayout()->AddAnimation(animation, false, button);
}

void FastPanelDialog::PulseCharactersButton() { PulseButton("characters"); }
void FastPanelDialog::PulseInventoryButton() { PulseButton("inventory"); }

// An element's position is given in its parent's space, so the parent's world matrix takes it to
// the screen. A missing element, or one without a parent, gives the point (0, 0), and FlyIcon then
// sends its icon there.
vec2f FastPanelDialog::ElementScreenPosition(std::string_view name) const
{
    const engLayoutObject* element = FindElement(name);
    const engLayoutObject* parent = element ? element->GetParent() : nullptr;
    if (!parent)
        return vec2f(0.0f, 0.0f);
    return parent->GetWorldMatrix().TransformPoint(element->GetPosition());
}

vec2f FastPanelDialog::GetCharactersButtonPosition() const { return ElementScreenPosition("characters"); }
vec2f FastPanelDialog::GetInventoryButtonPosition() const { return ElementScreenPosition("inventory"); }

// Fits the minimap's element to the world's proportions, moves the border, the close button and
// the dwarfs info along, and then places and draws the map itself over the element. All of it is
// worked out from the stored layout geometry, not from the current sizes, so repeated calls do not
// add up.
void FastPanelDialog::LayoutMinimap()
{
    if (!m_minimap || !m_minimapBorder)
        return;
    MiniMap* map = MiniMap::Instance();
    m_minimap->SetVisible(map->IsVisible());
    if (!map->IsVisible())
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const auto& [x0, y0, w0, h0, bw0, bh0, cx0, cy0] = m_minimapGeometry;
    const int32_t screenWidth = world ? world->GetScreenWidth() : engGetScreenSize().x;
    const float side = screenWidth < kNarrowScreen ? w0 * kNarrowMinimapShare : w0;
    const float cellsWide = world ? static_cast<float>(world->GetWidth()) : 0.0f;
    const float cellsHigh = world ? static_cast<float>(world->GetHeight()) : 0.0f;
    const float longer = std::max(cellsWide, cellsHigh);
    // The longer side of the world fills the whole side and the shorter one keeps the proportion:
    // a world of 200 by 100 cells with side 170 gives 170 by 85. Without a world the map is
    // square.
    const vec2f size = longer > 0.0f ? vec2f(cellsWide * side / longer, cellsHigh * side / longer) : vec2f(side, side);
    m_minimap->SetSize(size);
    // How much the element differs from its layout size; both are negative when it shrinks.
    // Positions are centres, so moving by half the difference holds one edge in place: x0 - dw / 2
    // keeps the right edge at x0 + w0 / 2.
    const float dw = size.x - w0, dh = size.y - h0;
    if (screenWidth >= kWideScreen)
        m_minimap->SetPosition(vec2f(x0 - dw / 2.0f, -size.y / 2.0f - 10.0f));
    else
        m_minimap->SetPosition(vec2f(x0 - dw / 2.0f, y0 - dh / 2.0f));
    if (w0 != 0.0f && h0 != 0.0f)
    {
        m_minimapBorder->SetSize(vec2f(bw0 + dw, bh0 + dh));
        // The close button and the dwarfs info move by half the difference in opposite directions,
        // each staying with its own corner of the resized border.
        if (m_closeMinimap)
            m_closeMinimap->SetPosition(vec2f(cx0 + dw / 2.0f, cy0 - dh / 2.0f));
        if (m_dwarfsInfo)
            m_dwarfsInfo->SetPosition(vec2f(m_dwarfsInfoPosition.x - dw / 2.0f, m_dwarfsInfoPosition.y + dh / 2.0f));
    }
    map->SetSize(side);
    // The world matrix is read next, and it has to include the position and size just set.
    m_minimap->UpdateTransform();
    const vec2f centre = m_minimap->GetWorldMatrix().TransformPoint(vec2f(0.0f, 0.0f));
    // The map is placed by its corner while the element is placed by its centre, hence the half
    // size taken off.
    map->SetPosition(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f);
    map->Draw();
}

// Collects the world's signs anew, returns to the first page and sorts. The marks are held through
// SafeRef, so a sign removed later reads as null and every reader has to check for that.
void FastPanelDialog::RebuildMarksList()
{
    m_marks.clear();
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
        for (ItemEntity* entity : world->CollectItemEntities(kSignKind))
            if (auto* sign = dynamic_cast<SignEntity*>(entity); sign && !sign->IsSkipped())
                m_marks.push_back(std::make_unique<SafeRef<SignEntity>>(sign));
    const int32_t count = static_cast<int32_t>(m_marks.size());
    // An empty list still has one page. If a page held 5 marks, 5 would give 4 / 5 + 1 = 1 page
    // and 6 would give 5 / 5 + 1 = 2.
    m_marksPageCount = std::abs(count - 1) / kMarksPerPage + 1;
    m_marksPage = 0;
    SortMarks();
}

void FastPanelDialog::SortMarks()
{
    // A sign gone since the list was built sorts last.
    const auto uses = [](const std::unique_ptr<SafeRef<SignEntity>>& mark) {
        const SignEntity* sign = mark->Get();
        return sign ? sign->GetUseCount() : std::numeric_limits<int32_t>::min();
    };
    // Most used first. Signs with equal counts come in no fixed order, since std::sort does not
    // keep the earlier one.
    std::sort(m_marks.begin(), m_marks.end(), [&uses](const auto& a, const auto& b) { return uses(a) > uses(b); });
}

// Leaves out signs that are gone, so the result can be shorter than m_marks and its indices need
// not match those of the list.
std::vector<SignEntity*> FastPanelDialog::GetMarks() const
{
    std::vector<SignEntity*> marks;
    for (const auto& mark : m_marks)
        if (SignEntity* sign = mark->Get())
            marks.push_back(sign);
    return marks;
}
