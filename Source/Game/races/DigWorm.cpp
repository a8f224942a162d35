// The digging worm: its definition, body, steering, cell work, bites, growth, leaving, drawing and
// record.
#include "Source/Game/races/DigWorm.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MobTargetUI.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>

// A worm that tunnels through the ground as a chain of segments. FixedUpdate moves the transform
// along the heading and lets the segments chase each other's trails; Update reacts when the
// transform enters a new cell by digging it, refilling dug dirt behind the tail and picking the
// next turn. The visited cells feed both the choice of direction and the decision to leave.
// Instantiate has to supply the base values before Start builds the body, and a loaded body waits
// in m_loadedSegments until then. Leaving is one-way: GoAway sets the flag, and timers or a check
// of the view end the worm.
REGISTER_GAME_OBJECT(DigWorm)

namespace
{
constexpr float kWormPi = 3.14159265358979f;
constexpr float kWormDegrees = 180.0f / kWormPi;
// The dwarf in its three forms: the colony's own, a client's copy and a host's copy of a peer's.
constexpr int32_t kWormBiteTypes[] = {1, 0x8C22, 41};
// A cell flag the pass-through blocks with recipes are dug under.
constexpr uint16_t kWormCraftedFlag = 0x8;
// DrawSegments leaves out a segment whose cell has this flag.
constexpr uint16_t kWormHiddenFlag = 0x2;
constexpr const char* kWormHealthBar = "EnergyUIBehaviour";
constexpr const char* kWormHealthBarConfig = "EnergyUI_Monster.xml";
constexpr const char* kWormMissileCatcher = "MissileCatchBehaviour";
constexpr const char* kWormSlimeConfig = "WormSlimeRenderer.xml";
// The most visited cells a worm has room for from the start.
constexpr size_t kVisitedReserveLimit = 4096;
// The skin groups.
constexpr int32_t kWormHeadSkins = 0;
constexpr int32_t kWormBodySkins = 1;
constexpr int32_t kWormTailSkins = 2;

// The list is a function-local static, so it exists from its first use on, whatever the order in
// which other statics are set up.
std::vector<DigWorm*>& LiveDigWorms()
{
    static std::vector<DigWorm*> s_worms;
    return s_worms;
}

// A missing parameter reads as 0, and so does a written 0. Callers with a default therefore apply
// it in both cases.
float WormParamFloat(const MobGameObject& mob, const char* name)
{
    const String& text = mob.GetParamValue(HashString(name));
    return text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
}

int32_t WormParamInt(const MobGameObject& mob, const char* name)
{
    const String& text = mob.GetParamValue(HashString(name));
    return text.empty() ? 0 : XmlParam::TextToInt(text.c_str());
}

// Splits at commas, trims spaces on both sides and drops empty pieces: " a, b ,,c" gives a, b and
// c.
void WormSplitSkins(const String& text, std::vector<std::string>& out)
{
    out.clear();
    std::string_view rest(text.c_str());
    while (!rest.empty())
    {
        const size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (!piece.empty())
            out.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
}

// Rounds each axis to the nearest whole step, which absorbs the tiny remainders of sine and
// cosine: a heading of 90 degrees gives (0, 1) even if the cosine is not exactly 0.
vec2i WormRoundedStep(float x, float y)
{
    return vec2i(static_cast<int32_t>(std::floor(x + 0.5f)), static_cast<int32_t>(std::floor(y + 0.5f)));
}

float WormClamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

bool WormHasComponent(const GameObject& object, const char* className)
{
    const GameBehaviourFactory* factory = GameBehaviourFactory::Instance();
    for (const GameBehaviour* behaviour : object.GetBehaviours())
        if (behaviour && factory->ClassNameOf(typeid(*behaviour)) == className)
            return true;
    return false;
}

// Adds the component just once per object. If the factory has nothing under the name, the object
// stays as it is.
void WormAddComponent(GameObject& object, const char* className, const char* config)
{
    if (WormHasComponent(object, className))
        return;
    if (GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString(className)))
        object.AddComponent(behaviour, String(config));
}

// One of the weighted turns, drawn with a probability proportional to its weight; 0 without one.
struct WormTurn
{
    int32_t angle = 0;
    float weight = 0.0f;
};

int32_t WormPickTurn(const WormTurn* turns, size_t count)
{
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
        total += turns[i].weight;
    if (count == 0 || total <= 0.0f)
        return 0;
    // The draw walks along the weights. With 2, 20 and 1 the total is 23; a draw of 21.5 passes
    // the first, leaves 19.5 and lands in the second.
    float draw = Random::Float() * total;
    for (size_t i = 0; i < count; ++i)
    {
        if (draw < turns[i].weight)
            return turns[i].angle;
        draw -= turns[i].weight;
    }
    // Reached only when rounding in the subtractions leaves the draw at or past the last weight.
    return turns[count - 1].angle;
}
} // namespace

// The live list holds plain pointers without owning them. Constructor and destructor keep it in
// step, so it holds no worm that is gone.
DigWorm::DigWorm()
{
    SetKind(kNeutral);
    SetSide(kClanOther);
    LiveDigWorms().push_back(this);
}

DigWorm::~DigWorm()
{
    auto& worms = LiveDigWorms();
    worms.erase(std::remove(worms.begin(), worms.end(), this), worms.end());
}

const std::vector<DigWorm*>& DigWorm::GetLiveWorms() { return LiveDigWorms(); }

// The head is segment 0, about two thirds of the length is body and the rest tail. With 10
// segments bodyEnd is 7: 1 to 6 are body, 7 to 9 tail. With 2 segments the second is already tail.
int32_t DigWorm::SkinGroupOf(int32_t k, int32_t count)
{
    const int32_t bodyEnd = (2 * count - 2) / 3 + 1;
    if (k == 0)
        return kWormHeadSkins;
    return k < bodyEnd ? kWormBodySkins : kWormTailSkins;
}

// Growth slows as the worm digs, following a cube root: 0 dug cells give 0, 25 give 1 (the root of
// 125 is 5) and 116 give 2 (the root of 216 is 6). The fraction is cut off.
int32_t DigWorm::GrowthOf(int32_t dugCount)
{
    // The exponent is the single-precision third the growth rule was tuned with.
    return static_cast<int32_t>(std::pow(static_cast<double>(dugCount) + 100.0, 0.3333333432674408) - 4.0);
}

// Falls in a straight line from full damage at distance 0 to half at kAttackFalloff and stays at
// half beyond it. An attack of 20 does 15 at half that distance.
float DigWorm::BiteDamage(float distance, float attackDamage)
{
    const float f = WormClamp01(distance / kAttackFalloff);
    return (1.0f - f) * attackDamage + f * attackDamage * 0.5f;
}

// The worm leaves once its revisits exceed the given percentage of its visits, but not within the
// first ten. With 50 visits and 20 percent the limit is 10, so the eleventh revisit decides it.
// The product is taken in 64 bits so that long lists do not overflow.
bool DigWorm::ShouldLeave(size_t visitedCount, int32_t goAwayPercentage, int32_t revisits)
{
    if (visitedCount <= 10)
        return false;
    return static_cast<int64_t>(visitedCount) * goAwayPercentage / 100 < revisits;
}

// The distance between neighbouring segments, taken as a share of the cell size so that the body
// keeps its proportions in a world with other cells.
float DigWorm::Spacing() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const int32_t cell = world ? world->GetCellSize() : Transform::ConfiguredCellSize();
    return kSpacingShare * static_cast<float>(cell);
}

vec2i DigWorm::CellOf(const vec2f& position) const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float size = static_cast<float>(world ? world->GetCellSize() : Transform::ConfiguredCellSize());
    return vec2i(static_cast<int32_t>(position.x / size), static_cast<int32_t>(position.y / size));
}

// Uses the target heading, not the current one: right after a turn is chosen the head still swings
// round, yet the cell it will enter is already known.
vec2i DigWorm::AheadCell() const
{
    const float t = m_targetHeading / kWormDegrees;
    const vec2i step = WormRoundedStep(std::cos(t), std::sin(t));
    const vec2i& cell = GetTransform()->GetCell();
    return vec2i(cell.x + step.x, cell.y + step.y);
}

// Keeps the angle and its unit vector together. Code that writes m_heading directly leaves the
// vector stale until this is called.
void DigWorm::SetHeading(float degrees)
{
    m_heading = degrees;
    m_headingVector = vec2f(std::cos(degrees / kWormDegrees), std::sin(degrees / kWormDegrees));
}

const String& DigWorm::AnimationName(const char* name) const
{
    // Returned by reference, so the fallback for an unknown name has to outlive the call.
    static const String s_empty;
    const auto found = GetAnimations().find(HashString(name).Hash());
    return found != GetAnimations().end() ? found->second : s_empty;
}

void DigWorm::PlaySound(const char* valueName) const
{
    const auto found = GetSounds().find(HashString(valueName).Hash());
    if (found == GetSounds().end() || found->second.empty())
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(found->second, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

void DigWorm::Instantiate()
{
    MobGameObject::Instantiate();
    // The three groups are indexed as SkinGroupOf numbers them; DressSegments relies on that
    // match.
    WormSplitSkins(GetParamValue(HashString("head_skin")), m_skins[kWormHeadSkins]);
    WormSplitSkins(GetParamValue(HashString("body_skin")), m_skins[kWormBodySkins]);
    WormSplitSkins(GetParamValue(HashString("tail_skin")), m_skins[kWormTailSkins]);
    m_baseLength = WormParamInt(*this, "base_length");
    m_maxLength = WormParamInt(*this, "max_length");
    m_habitatRadius = WormParamInt(*this, "habitat_radius");
    m_goAwayPercentage = WormParamInt(*this, "go_away_process");
    m_digSpeed = WormParamFloat(*this, "dig_speed");
    // A speed of 0 would leave the worm standing in front of its first block, so it is replaced by
    // the default.
    if (m_digSpeed == 0.0f)
        m_digSpeed = kDefaultDigSpeed;
    m_enrichmentChance = WormParamFloat(*this, "enrichment_chance");
    if (m_enrichmentChance == 0.0f)
        m_enrichmentChance = kDefaultEnrichmentChance;
    // The definition's values, not a saved maximum: the growth rule scales from them.
    m_baseHealth = WormParamFloat(*this, "healt");
    if (m_baseHealth == 0.0f)
        m_baseHealth = 10.0f;
    // Taken before RecomputeStats first scales the damage. Read later, it would already contain
    // the bonus for length, and the growth would compound.
    m_baseDamage = GetDamage();
    // The head is the worm's position: its mark sits on it, not half a body above.
    MobTargetUI::Move(*this, vec2f(0.0f, 0.0f));
}

void DigWorm::Start()
{
    MobGameObject::Start();
    m_range = 2;
    m_preferredSigns = vec2f(1.0f, 0.0f);
    if (m_segments.empty())
    {
        const int32_t loaded = static_cast<int32_t>(m_loadedSegments.size());
        // The body has at least the base length. With 3 loaded segments and a base of 5, five are
        // made and the first three take over their saved place; with 7 loaded, all seven are
        // restored.
        const int32_t n = std::max(loaded, m_baseLength);
        ChangeLength(n);
        const int32_t restored = std::min(n, loaded);
        for (int32_t i = 0; i < restored; ++i)
        {
            Segment& segment = m_segments[static_cast<size_t>(i)];
            segment.position = m_loadedSegments[static_cast<size_t>(i)].position;
            segment.angle = m_loadedSegments[static_cast<size_t>(i)].angle;
            // The trail has to come along with the position, since the next segment steers by its
            // oldest point.
            segment.trail = std::move(m_loadedSegments[static_cast<size_t>(i)].trail);
        }
        m_loadedSegments.clear();
    }
    // Needs the segments to be in place, because health and damage depend on their number.
    RecomputeStats();
    // Cell (0, 0) stands for a home not set yet. A home read from a record is kept.
    if (m_homeCell == vec2i(0, 0))
        m_homeCell = GetTransform()->GetCell();
    // A new worm has visited its home cell; a loaded one has its visited cells from its record,
    // the home cell first, and must not count it twice.
    if (m_visited.empty())
        m_visited.push_back(m_homeCell);
    // Room at once for a habitat's cells (up to a few thousand) and for the dug cells of a long
    // body, so that a head entering a new cell seldom makes the lists grow.
    const size_t across = static_cast<size_t>(2 * std::max(m_habitatRadius, 0) + 1);
    // A habitat radius of 20 asks for 41 by 41, or 1681 cells; a radius of 40 would ask for 6561
    // and is held to the limit.
    m_visited.reserve(std::min(across * across, kVisitedReserveLimit));
    m_dugDirt.reserve(static_cast<size_t>(std::max(m_maxLength, 0)) * 8);
    // Without this the first Update would take the starting cell for a newly entered one.
    m_lastCell = GetTransform()->GetCell();

    // The scheduler belongs to this component, so it has to be added before the leave check can be
    // set up. GoAway later hangs its timers on the same one.
    m_tasks = new TaskBehaviour();
    AddComponent(m_tasks);
    m_tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kLeaveCheckSeconds); },
                                     [this](tsc::TaskContext context) {
                                         CheckLeave();
                                         context.Repeat();
                                     });

    // One overlay serves all worms: whichever finds none in the scene sets it up, and the others
    // use it.
    if (!GetSlimeRenderer())
    {
        auto* holder = new GameObject(String("WormSlime"), true, true);
        holder->AddComponent(new WormSlimeRenderer(), String(kWormSlimeConfig));
    }
    WormAddComponent(*this, kWormHealthBar, kWormHealthBarConfig);
    WormAddComponent(*this, kWormMissileCatcher, "");
}

WormSlimeRenderer* DigWorm::GetSlimeRenderer() const
{
    // Asked of the scene each time: the overlay's object may go before the worm does.
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    return objects ? objects->FindObjectOfType<WormSlimeRenderer>() : nullptr;
}

// Appends n segments to the body; n is the number to add, not the new length. Zero or less changes
// nothing. The first new one lies on the old tail and the rest follow to its left, one spacing
// apart, until the movement draws them into line.
void DigWorm::ChangeLength(int32_t n)
{
    if (n <= 0)
        return;
    const float spacing = Spacing();
    vec2f start = m_segments.empty() ? GetTransform()->GetPosition() : m_segments.back().position;
    const float angle = m_segments.empty() ? 0.0f : m_segments.back().angle;
    for (int32_t i = 0; i < n; ++i)
    {
        Segment segment;
        segment.position = start;
        segment.angle = angle;
        // The trail starts with one point, so the segment behind has a goal from the first step
        // on.
        segment.trail.push_back(start);
        m_segments.push_back(std::move(segment));
        start.x -= spacing;
    }
    DressSegments();
}

// Goes over the whole body, not just the new part, because a changed length moves the borders
// between the skin groups. Existing skeletons are kept and only given a new skin and animation
// phase.
void DigWorm::DressSegments()
{
    SpineAnimator* animator = SpineAnimator::InstanceIfExists();
    const String& spine = GetParamValue(HashString("spine"));
    const String& move = AnimationName("move");
    const int32_t count = static_cast<int32_t>(m_segments.size());
    int32_t dressed = 0;
    for (Segment& segment : m_segments)
    {
        if (!segment.skeleton && animator && !spine.empty())
            segment.skeleton = animator->CreateEntityByName(spine, 1);
        if (!segment.skeleton)
            continue;
        // A group without skins leaves the skeleton in its default skin.
        const std::vector<std::string>& skins = m_skins[SkinGroupOf(dressed, count)];
        if (!skins.empty())
            segment.skeleton->SetSkinByName(skins[static_cast<size_t>(Random::Int(static_cast<int>(skins.size())))]);
        segment.skeleton->SetWorldLit(true);
        segment.skeleton->SetAnimationByName(move, true);
        // Each segment starts a tenth of the animation later than the one before it, so the body
        // ripples instead of moving in unison.
        segment.skeleton->AdvanceByFraction(static_cast<float>(dressed) * 0.1f);
        ++dressed;
    }
}

// Each segment beyond the base length adds a tenth of the base values. With a base health of 10
// and three extra segments the maximum is 13. It starts from the base values each time, so
// repeated calls do not add up.
void DigWorm::RecomputeStats()
{
    const float extra = static_cast<float>(static_cast<int32_t>(m_segments.size()) - m_baseLength);
    const float oldMax = GetMaxHealt();
    const float newMax = m_baseHealth + extra * 0.1f * m_baseHealth;
    SetMaxHealt(newMax);
    // Keeps the share of health left: 5 of 10 becomes 6.5 of 13. A maximum of 0 offers no share to
    // keep and must not be divided by.
    if (oldMax > 0.0f)
        SetHealt(GetHealt() * newMax / oldMax);
    SetDamage(m_baseDamage + extra * 0.1f * m_baseDamage);
}

void DigWorm::FixedUpdate(float step)
{
    MobGameObject::FixedUpdate(step);
    // The turn at the end of the previous step wrote the angle alone; this brings the vector up to
    // date before the move uses it.
    SetHeading(m_heading);
    // The speed closes in on its target by a share of the gap: with a step of 0.02 it goes from 10
    // to 11 on the way to 60. The last tenth is skipped, as the approach alone would not arrive.
    if (std::fabs(m_targetSpeed - m_speed) > 0.1f)
        m_speed = (1.0f - step) * m_speed + step * m_targetSpeed;
    else
        m_speed = m_targetSpeed;
    if (!m_leaving)
        GetTransform()->Translate(vec2f(m_headingVector.x * step * m_speed, m_headingVector.y * step * m_speed));
    // A standing worm does not turn, and the turn time below divides by the speed.
    if (m_speed != 0.0f)
    {
        const float diff = m_targetHeading - m_heading;
        if (std::fabs(diff) > 0.5f)
        {
            // A quarter turn follows a quarter circle of one spacing's radius at any speed.
            const float turnSpan = Spacing() * 2.0f * kWormPi * 0.25f / m_speed;
            // The most degrees this step may turn. With a spacing of 30 and a speed of 60 the
            // quarter circle is about 47 long and takes 0.785 seconds, so a step of 0.02 turns
            // about 2.3 degrees.
            const float most = std::fabs(step * 90.0f / turnSpan);
            // Stops exactly on the target instead of swinging past it and back.
            m_heading = std::fabs(diff) <= most ? m_targetHeading : m_heading + (diff > 0.0f ? most : -most);
        }
        else
            m_heading = m_targetHeading;
    }
    UpdateSegmentsFixed(step);
}

// Segments are handled from head to tail, so each one sees the trail its leader has already
// updated in this step. A trail runs from the newest point at the front to the oldest at the back.
void DigWorm::UpdateSegmentsFixed(float step)
{
    const float spacing = Spacing();
    // Points are laid about a fifth of a spacing apart, enough to follow a curve without storing
    // each step.
    const float trailStep = spacing / 5.0f;
    const float blend = 3.0f * step;
    for (size_t i = 0; i < m_segments.size(); ++i)
    {
        Segment& segment = m_segments[i];
        if (i == 0)
        {
            segment.position = GetTransform()->GetPosition();
            segment.angle = (1.0f - blend) * segment.angle + blend * m_heading;
        }
        else
        {
            const std::vector<vec2f>& leader = m_segments[i - 1].trail;
            // The oldest point of the leader's trail lies about one spacing behind the leader,
            // which keeps the distance and makes the body follow the path instead of cutting
            // corners. A loaded trail may be empty; then the leader itself is the goal.
            const vec2f goal = leader.empty() ? m_segments[i - 1].position : leader.back();
            const vec2f d(goal.x - segment.position.x, goal.y - segment.position.y);
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // Within one unit of the goal the segment rests. This avoids trembling around the
            // point and a division by a length near 0.
            if (length > 1.0f)
            {
                const vec2f n(d.x / length, d.y / length);
                segment.position.x += n.x * step * m_speed;
                segment.position.y += n.y * step * m_speed;
                const float a = segment.angle / kWormDegrees;
                // Directions are blended as vectors, not as angles: halfway between 350 and 10
                // degrees has to be 0, while the mean of the numbers would be 180.
                const vec2f v(std::cos(a) * (1.0f - blend) + n.x * blend, std::sin(a) * (1.0f - blend) + n.y * blend);
                const float vl = std::sqrt(v.x * v.x + v.y * v.y);
                if (vl > 0.0f)
                {
                    const float degrees = std::acos(std::clamp(v.x / vl, -1.0f, 1.0f)) * kWormDegrees;
                    // The arc cosine only covers 0 to 180 degrees, so the sign of y picks the
                    // half. A direction of (0, -1) gives 90 and becomes 270.
                    segment.angle = v.y < 0.0f ? 360.0f - degrees : degrees;
                }
            }
        }
        std::vector<vec2f>& trail = segment.trail;
        if (trail.empty())
            trail.push_back(segment.position);
        else
        {
            const float dx = trail.front().x - segment.position.x;
            const float dy = trail.front().y - segment.position.y;
            if (dx * dx + dy * dy >= trailStep * trailStep)
                trail.insert(trail.begin(), segment.position);
        }
        float summed = 0.0f;
        for (size_t p = 1; p < trail.size(); ++p)
            summed += std::hypot(trail[p].x - trail[p - 1].x, trail[p].y - trail[p - 1].y);
        // Drops the oldest point once the trail is longer than one spacing. A trail of one point
        // has length 0, so this does not empty it.
        if (summed > spacing)
            trail.pop_back();
    }
}

void DigWorm::Update(float dt)
{
    MobGameObject::Update(dt);
    // A target of 0 means that no speed has been chosen yet; the worm then sets off at digging
    // speed.
    if (m_targetSpeed == 0.0f)
        m_targetSpeed = m_digSpeed;
    World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    const vec2i cell = GetTransform()->GetCell();
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;

    // The block runs once per cell entered. Its order matters: the cell is dug and recorded first,
    // then the turn is chosen from that state, and then the speed follows from the cell in the new
    // direction.
    if (cell != m_lastCell && !m_leaving)
    {
        OnEnterCell();
        vec2f position = GetTransform()->GetPosition();
        // Puts the head back on the centre line of its tunnel: a steep heading fixes the column, a
        // flat one the row. Otherwise the offsets left by the turns would add up.
        if (std::fabs(std::sin(m_heading / kWormDegrees)) > 0.8f)
            position.x = (static_cast<float>(cell.x) + 0.5f) * size;
        else
            position.y = (static_cast<float>(cell.y) + 0.5f) * size;
        GetTransform()->SetPosition(position);
        const int32_t turn = ChooseDirection();
        if (turn != 0)
        {
            // A turn ends the straight run. Its length is kept, as ChooseDirection measures the
            // next run against the longest one so far.
            m_longestRun = std::max(m_longestRun, m_run);
            m_run = 0;
            // The target is not wrapped at 360. Heading and target run on together, so their
            // difference keeps the sign and size of the turn.
            m_targetHeading += static_cast<float>(turn);
        }
        if (m_digEffect != -1)
            if (Effecter* effects = Effecter::InstanceIfExists())
                effects->Stop(m_digEffect);
        m_digEffect = -1;
        // Read after the turn was added, so it is the cell in the new direction.
        const vec2i ahead = AheadCell();
        if (world && world->IsCellBlocked(ahead.x, ahead.y, false, false, CellPos{cell.x, cell.y}))
        {
            // A blocked cell ahead means digging speed and an effect at its centre; an open one
            // lets the worm move at walking speed.
            m_targetSpeed = m_digSpeed;
            const String& effect = GetParamValue(HashString("dig_effect"));
            const vec2f centre((static_cast<float>(ahead.x) + 0.5f) * size,
                               (static_cast<float>(ahead.y) + 0.5f) * size);
            if (Effecter* effects = Effecter::InstanceIfExists(); effects && !effect.empty())
                m_digEffect = effects->Play(effect.c_str(), &centre, true, false, 0.0f, kDigEffectLayer, 0.0f, true,
                                            true, 0.0f, 0.0f);
        }
        else
            m_targetSpeed = GetWalkSpeed();
        ++m_run;
    }

    if (!m_segments.empty() && !m_leaving)
    {
        SpineAnimationEntity* head = m_segments.front().skeleton.Get();
        // The head's animation sets the rhythm of the bites. The event is cleared at once so that
        // it counts for one bite and not for each frame it would remain set.
        if (head && head->GetCurrentEvent() == "attack")
        {
            head->ClearCurrentEvent();
            // When nobody is within reach the same stroke counts as work on the ground and gets
            // the digging sound.
            if (!Attack())
                PlaySound("digging");
            const vec2i ahead = AheadCell();
            if (worldPtr && world && world->IsCellBlocked(ahead.x, ahead.y, false, false, CellPos{cell.x, cell.y}))
                GroundShaping::AddQuake(*worldPtr, ahead);
        }
    }

    const Frustum* frustum = Frustum::InstanceIfExists();
    for (Segment& segment : m_segments)
    {
        if (segment.skeleton)
        {
            // Without a frustum nothing counts as off screen.
            segment.skeleton->SetOffScreen(frustum &&
                                           !frustum->IsPointInView(segment.position, static_cast<int32_t>(size)));
            segment.skeleton->Update(dt, false);
        }
        const vec2i at = CellOf(segment.position);
        // The body breaks blocks that stand in its way. The cell just refilled behind the tail is
        // excepted, because the tail may still be inside it and would destroy the block again.
        if (worldPtr && world && at != m_restoreCell && world->IsCellBlocked(at.x, at.y, true, false, CellPos{0, 0}))
            GroundShaping::CrashBlock(*worldPtr, at, true);
    }
    m_lastCell = cell;

    // GoAway sets m_leaving, so the death is handled once. A worm that is already leaving does not
    // drop anything here.
    if (GetHealt() <= 0.0f && !m_leaving)
    {
        const String& die = AnimationName("die");
        for (Segment& segment : m_segments)
        {
            // Drops are made per segment, so a worm of eight segments drops eight times.
            DropResources();
            if (segment.skeleton)
                segment.skeleton->SetAnimationByName(die, false);
        }
        GoAway();
        PlaySound("die");
    }
    // Comes last so that a worm that decided to leave in this frame also has the digging effect
    // started above stopped in it.
    if (m_leaving)
        UpdateLeaving(dt);
}

void DigWorm::UpdateLeaving(float dt)
{
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    if (m_digEffect != -1)
    {
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_digEffect);
        m_digEffect = -1;
    }
    // The timer set by GoAway opens the fade; until then the segments keep their colour.
    if (!m_fading)
        return;
    for (Segment& segment : m_segments)
    {
        if (!segment.skeleton)
            continue;
        Color4f c = segment.skeleton->GetColor();
        // The colour drifts to white while alpha goes to 0. With a dt of 0.02, red goes from 0.5
        // to 0.51 and alpha from 1 to 0.98.
        c.r = WormClamp01(WormClamp01(c.r * (1.0f - dt)) + WormClamp01(dt));
        c.g = WormClamp01(WormClamp01(c.g * (1.0f - dt)) + WormClamp01(dt));
        c.b = WormClamp01(WormClamp01(c.b * (1.0f - dt)) + WormClamp01(dt));
        c.a = WormClamp01(c.a * (1.0f - dt));
        segment.skeleton->SetColor(c);
    }
}

// Called once per cell entered. An empty cell is not dug but still counts as a visit.
void DigWorm::OnEnterCell()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i cell = GetTransform()->GetCell();
    if (world && world->GetFrontBlockIndex(cell.x, cell.y) != -1)
        DigCell();
    // The search has to come before the cell is added, or each entry would count as a revisit.
    if (std::find(m_visited.begin(), m_visited.end(), cell) != m_visited.end())
        ++m_revisits;
    // Repeated cells are added again, so the size of the list is the number of visits that
    // ShouldLeave works with.
    m_visited.push_back(cell);
    if (!m_segments.empty())
        RestoreBehindTail();
}

// Looks for records of dug dirt in the tail's cell and puts the block back. Dirt whose cell the
// tail is not in at such a moment stays on the list.
void DigWorm::RestoreBehindTail()
{
    World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    const vec2i tail = CellOf(m_segments.back().position);
    for (size_t i = 0; i < m_dugDirt.size();)
    {
        if (m_dugDirt[i].cell != tail)
        {
            ++i;
            continue;
        }
        // Set before the block returns, so that Update does not let the tail break it.
        m_restoreCell = tail;
        GroundShaping::ForgetBlockInstance(tail);
        int32_t block = m_dugDirt[i].blockIndex;
        // With a chance of 1 or more no random number is drawn. Otherwise the draw decides whether
        // the old block comes back or a copy of a resource block nearby.
        if (m_enrichmentChance >= 1.0f || Random::Float() <= m_enrichmentChance)
        {
            // The first resource block of the 5 by 5 cells around the tail, row by row.
            bool found = false;
            for (int32_t dy = -2; dy <= 2 && !found && worldPtr; ++dy)
                for (int32_t dx = -2; dx <= 2 && !found; ++dx)
                {
                    const vec2i near(tail.x + dx, tail.y + dy);
                    if (GroundShaping::FrontBlockHasProperty(*worldPtr, near, Prop_resource))
                    {
                        block = world->GetFrontBlockIndex(near.x, near.y);
                        found = true;
                    }
                }
        }
        if (worldPtr)
            GroundShaping::SetFrontBlock(*worldPtr, tail, block);
        // CountFreeSteps treats slimed cells as used, so the mark also steers worms away from
        // refilled tunnels.
        if (WormSlimeRenderer* slime = GetSlimeRenderer())
            slime->SetSlime(tail);
        // Removing the record moves the next one to index i, so i is not advanced here.
        m_dugDirt.erase(m_dugDirt.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Breaks the front block in the head's cell. The cases are tried in order, so a plant or a crafted
// block is dealt with as such even if it also has the dirt property.
void DigWorm::DigCell()
{
    World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    if (!worldPtr || !world)
        return;
    const vec2i cell = GetTransform()->GetCell();
    // Read before the block is broken: the index is what RestoreBehindTail puts back later.
    const int32_t index = world->GetFrontBlockIndex(cell.x, cell.y);
    const BlockType* type = world->GetBlockType(index);
    if (!type)
        return;
    if (type->HasProperty(Prop_creep_plant) || type->HasProperty(Prop_predator_plant))
        GroundShaping::CrashBlock(*worldPtr, cell, false);
    else if (world->TestCellFlags(cell.x, cell.y, kWormCraftedFlag) && type->through != 0)
    {
        // A crafted pass-through block gives back one unit of each ingredient of its recipe.
        const size_t cellSize = static_cast<size_t>(world->GetCellSize());
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(cellSize),
                           (static_cast<float>(cell.y) + 0.5f) * static_cast<float>(cellSize));
        if (const VoduvResource* resource = type->firstDropResource; resource && resource->recipe)
            for (const Recipe::Ingredient& ingredient : resource->recipe->ingredients)
                GroundShaping::DropResource(*worldPtr, ingredient.resource, centre);
        GroundShaping::CrashBlock(*worldPtr, cell, false);
    }
    else if (type->HasPropertyOrBase(Prop_dirt))
    {
        // Dirt that can be walked through stays, and is no meal.
        if (type->through != 0)
            return;
        GroundShaping::CrashBlock(*worldPtr, cell, false);
        // Only dirt is recorded for refilling; plants, crafted blocks and other material stay
        // gone.
        m_dugDirt.push_back(DugCell{cell, index});
        if (type->HasProperty(Prop_resource) && type->firstDropResourceIndex >= 0)
            m_eatenResources.push_back(type->firstDropResourceIndex);
    }
    else
        GroundShaping::CrashBlock(*worldPtr, cell, true);

    // Counts dug blocks, which drive the growth. Dirt that can be walked through has already
    // returned above and does not count.
    ++m_dugCount;
    const int32_t count = static_cast<int32_t>(m_segments.size());
    if (count < m_maxLength)
    {
        const int32_t g = GrowthOf(m_dugCount);
        if (m_baseLength + g > count)
        {
            ChangeLength(g);
            // Has to follow ChangeLength, since the values depend on the new number of segments.
            RecomputeStats();
        }
    }
}

// Tells whether the worm may enter a cell. Without a world the answer is no, which ends in GoAway
// when it holds for all three directions.
bool DigWorm::IsCellOpen(const vec2i& cell) const
{
    const World* worldPtr = GetWorld();
    const IGameWorld* world = IGameWorld::Of(worldPtr);
    if (!world)
        return false;
    // Outside the grid there is nothing to tunnel through.
    if (cell.x < 0 || cell.y < 0 || cell.x >= world->GetWidth() || cell.y >= world->GetHeight())
        return false;
    // Keeps the worm underground: with a horizon row of 20 and a margin of 3, row 23 would be the
    // first one allowed.
    if (cell.y < world->GetHorizonRow() + kHorizonMargin)
        return false;
    if (GroundShaping::BlockHasAnyProperty(*worldPtr, cell, {Prop_stone, Prop_stony, Prop_bricken, Prop_no_break}))
        return false;
    // An empty cell needs no further test. A filled one has to pass the placement check as well.
    if (world->GetFrontBlockIndex(cell.x, cell.y) != -1 &&
        !GroundShaping::IsPlacementReady(GroundShaping::CheckPlacementHiddenOrWater(*worldPtr, cell)))
        return false;
    return true;
}

// Counts the steps possible before a slimed or visited cell. The visited cells are this worm's
// own, while the slime is shared by all worms. The starting cell is not tested.
int32_t DigWorm::CountFreeSteps(const vec2i& step, int32_t n) const
{
    const WormSlimeRenderer* slime = GetSlimeRenderer();
    vec2i at = GetTransform()->GetCell();
    for (int32_t i = 0; i < n; ++i)
    {
        at = vec2i(at.x + step.x, at.y + step.y);
        if ((slime && slime->HasSlime(at)) || std::find(m_visited.begin(), m_visited.end(), at) != m_visited.end())
            return i;
    }
    return n;
}

// Weighs straight on, left and right and draws one of them. Near home it favours fresh cells and
// long straight runs; at the edge of its range it turns back towards home. The result is the turn
// in degrees: 0, -90 or 90.
int32_t DigWorm::ChooseDirection()
{
    const vec2i cell = GetTransform()->GetCell();
    const vec2f& h = m_headingVector;
    const vec2i f = WormRoundedStep(h.x, h.y);
    // Left and right are the heading turned by -90 and 90 degrees: for (1, 0) they are (0, -1) and
    // (0, 1), in keeping with the angles below.
    const vec2i l = WormRoundedStep(h.y, -h.x);
    const vec2i r = WormRoundedStep(-h.y, h.x);
    const vec2i steps[3] = {f, l, r};
    const int32_t angles[3] = {0, -90, 90};
    int32_t free[3];
    bool open[3];
    for (int i = 0; i < 3; ++i)
    {
        // With a single step the result is 1 for a fresh cell and 0 for a used one.
        free[i] = CountFreeSteps(steps[i], 1);
        open[i] = IsCellOpen(vec2i(cell.x + steps[i].x, cell.y + steps[i].y));
    }
    const int64_t hx = cell.x - m_homeCell.x;
    const int64_t hy = cell.y - m_homeCell.y;
    const int32_t dist = static_cast<int32_t>(std::sqrt(static_cast<double>(hx * hx + hy * hy)));
    float weights[3];
    const bool inside = dist < m_range;
    if (inside)
    {
        for (int i = 0; i < 3; ++i)
        {
            const bool preferred = static_cast<float>(steps[i].x) == m_preferredSigns.x ||
                                   static_cast<float>(steps[i].y) == m_preferredSigns.y;
            // A used cell keeps a weight of 1, so the worm can still get out where there is no
            // fresh one.
            weights[i] = free[i] == 0 ? 1.0f : (preferred ? 200.0f : 100.0f);
        }
        // Until the run is two cells longer than the longest one, turns are unlikely: 200, 10 and
        // 10 make straight on about 91 percent. After that 20, 100 and 100 leave it about 9
        // percent.
        if (m_run < m_longestRun + 2)
        {
            weights[1] *= 0.1f;
            weights[2] *= 0.1f;
        }
        else
            weights[0] *= 0.1f;
    }
    else
    {
        // The range grows with each trip to its edge: at distance 2 it becomes 3. It ends at the
        // habitat radius, and a worm beyond that stays in this branch and is drawn back.
        m_range = std::min(dist + 1, m_habitatRadius);
        const auto homeDistanceSq = [&](const vec2i& step) {
            const int64_t x = cell.x + step.x - m_homeCell.x;
            const int64_t y = cell.y + step.y - m_homeCell.y;
            return x * x + y * y;
        };
        const bool leftNearer = homeDistanceSq(l) < homeDistanceSq(r);
        weights[0] = 2.0f;
        // The side nearer to home gets 20 if its cell is fresh. Against 2 for straight on and 1
        // for the other side that is about 87 percent. On a tie the right side is taken.
        weights[1] = leftNearer && free[1] == 1 ? 20.0f : 1.0f;
        weights[2] = leftNearer ? 1.0f : (free[2] == 1 ? 20.0f : 1.0f);
    }
    WormTurn turns[3];
    size_t count = 0;
    // Closed cells are left out, so the draw can only give a direction the worm may enter.
    for (int i = 0; i < 3; ++i)
        if (open[i])
            turns[count++] = WormTurn{angles[i], weights[i]};
    if (count == 0)
    {
        // Enclosed on three sides, the worm gives up. The 0 leaves its heading as it is.
        GoAway();
        return 0;
    }
    const int32_t result = WormPickTurn(turns, count);
    if (!inside)
    {
        // After a move at the edge the next stretch favours the side the worm turned to, or the
        // way back if it went straight on. An axis with no step keeps its earlier sign.
        const vec2i chosen = result == 0 ? vec2i(-f.x, -f.y) : (result == 90 ? r : l);
        if (chosen.x != 0)
            m_preferredSigns.x = static_cast<float>(chosen.x);
        if (chosen.y != 0)
            m_preferredSigns.y = static_cast<float>(chosen.y);
    }
    return result;
}

// Bites every living dwarf in the radius, not just the nearest, and tells whether there was one.
bool DigWorm::Attack()
{
    // Kept between calls to reuse its storage, so it has to be emptied before each query.
    static QuadTrees::QuadTree::PointList s_near;
    s_near.clear();
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return false;
    const vec2f position = GetTransform()->GetPosition();
    tree->QueryRadius(position, kAttackRadius, s_near, 0xFFFFFFFFu);
    bool bitten = false;
    for (QuadTrees::IQuadTreePoint* point : s_near)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = transform && transform->GetOwner() ? IEnemyBase::Of(transform->GetOwner()) : nullptr;
        // The worm lies in the tree itself and could turn up in its own query.
        if (!object || object == this || !object->IsAlive() ||
            !object->IsAnyTypeInRange(std::begin(kWormBiteTypes), std::end(kWormBiteTypes)))
            continue;
        const vec2f at = object->GetPosition();
        const float distance = std::hypot(at.x - position.x, at.y - position.y);
        object->ApplyDamage(this, BiteDamage(distance, GetDamage()), 0);
        bitten = true;
    }
    if (bitten)
        PlaySound("attack");
    return bitten;
}

// Starts the departure once. Later calls return at once, so the timers are not set a second time.
void DigWorm::GoAway()
{
    if (m_leaving)
        return;
    m_leaving = true;
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    // The scheduler exists only after Start; a worm sent away earlier gets the flag but no timers.
    if (!m_tasks)
        return;
    m_tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kFadeAfterSeconds); },
                                     [this](tsc::TaskContext) { m_fading = true; });
    // The latest end of the worm. CheckLeave may destroy it sooner if it is out of view.
    m_tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kRemoveAfterSeconds); },
                                     [this](tsc::TaskContext) { GameObject::Destroy(this); });
}

// Run repeatedly by the task from Start. It decides whether to leave and removes a leaving worm as
// soon as the player cannot see it go.
void DigWorm::CheckLeave()
{
    if (ShouldLeave(m_visited.size(), m_goAwayPercentage, m_revisits))
        GoAway();
    if (!m_leaving)
        return;
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (!frustum)
        return;
    const vec2f head = GetTransform()->GetPosition();
    const vec2f tail = m_segments.empty() ? head : m_segments.back().position;
    BBox box;
    box.SetPivot(0.0f, 0.0f);
    // The box spans head and tail with 30 units to spare on each side. A head at (100, 200) and a
    // tail at (40, 200) give a corner at (10, 170) and a size of 120 by 60.
    box.SetPosition(vec2f(std::min(head.x, tail.x) - 30.0f, std::min(head.y, tail.y) - 30.0f));
    box.SetSize(std::fabs(head.x - tail.x) + 60.0f, std::fabs(head.y - tail.y) + 60.0f);
    if (!frustum->IsRectVisible(box))
        GameObject::Destroy(this);
}

void DigWorm::Render()
{
    // The mob's part of the drawing without its own skeleton: that one is made from the same
    // "spine" as the head segment and would stand unrotated over the head, a second head beside
    // the body whenever the worm heads sideways. The segments are the worm's picture.
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i& cell = GetTransform()->GetCell();
    if (Frustum::Instance()->IsRectVisible(GetSizeRect()) && !(world && world->IsCellHidden(cell.x, cell.y)))
        GameObject::Render();
    if (m_segments.empty() || !Render::InstanceIfExists())
        return;
    // The drawer holds a pointer to the worm, so the worm has to live until it has run.
    PushFnDrawer(kSegmentLayer, [this] { DrawSegments(); });
}

void DigWorm::DrawSegments()
{
    const Scale* scale = Scale::InstanceIfExists();
    if (scale && scale->IsFarZoom())
        return;
    const IRenderWorld* view = IRenderWorld::Current();
    const Frustum* frustum = Frustum::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!view)
        return;
    const IRenderWorld::View current = view->GetRenderView();
    const float zoom = Scale::GetZoom();
    // Drawn from tail to head, so that each segment overlaps the one behind it and the head lies
    // on top.
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
    {
        if (!it->skeleton)
            continue;
        if (frustum && !frustum->IsPointInView(it->position, current.cellSize))
            continue;
        const vec2i cell = CellOf(it->position);
        if (world && world->TestCellFlags(cell.x, cell.y, kWormHiddenFlag))
            continue;
        it->skeleton->SetScale(zoom);
        // World to screen: the camera offset is added first, then the zoom applied. A position of
        // 300 with an offset of -100 and a zoom of 2 lands at 400.
        it->skeleton->Draw(
            vec2f((it->position.x + current.cameraOffset.x) * zoom, (it->position.y + current.cameraOffset.y) * zoom),
            false, -it->angle);
    }
}

void DigWorm::DrawDebug()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    const vec2f home((static_cast<float>(m_homeCell.x) + 0.5f) * size,
                     (static_cast<float>(m_homeCell.y) + 0.5f) * size);
    DebugDrawCircle(home, static_cast<float>(m_habitatRadius) * 60.0f);
    DebugDrawCircle(home, static_cast<float>(m_range) * 60.0f);
    const vec2f at = GetTransform()->GetPosition();
    DebugDrawLine(at, vec2f(at.x + m_headingVector.x * 100.0f, at.y + m_headingVector.y * 100.0f));
    DebugDrawLine(at, vec2f(at.x + m_preferredSigns.x * 150.0f, at.y + m_preferredSigns.y * 150.0f));
    // The cells are joined in the order of entry, so the lines show the path and where it crosses
    // itself.
    for (size_t i = 0; i < m_visited.size(); ++i)
    {
        const vec2f c((static_cast<float>(m_visited[i].x) + 0.5f) * size,
                      (static_cast<float>(m_visited[i].y) + 0.5f) * size);
        DebugDrawRect(c, vec2f(size, size), false);
        if (i > 0)
            DebugDrawLine(vec2f((static_cast<float>(m_visited[i - 1].x) + 0.5f) * size,
                                (static_cast<float>(m_visited[i - 1].y) + 0.5f) * size),
                          c);
    }
}

void DigWorm::OnDestroy()
{
    MobGameObject::OnDestroy();
    // Drops this worm's references to the skeletons; the segments themselves stay in the list.
    for (Segment& segment : m_segments)
        segment.skeleton = Ref<SpineAnimationEntity>();
    // The handle is known only to this worm, so a running effect has to be stopped before the worm
    // goes.
    if (m_digEffect != -1)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_digEffect);
    m_digEffect = -1;
}

// Writes the fields in exactly the order in which LoadState reads them. Each list is preceded by
// its count. A change here needs the same change there.
void DigWorm::SaveState(IByteStream& stream)
{
    MobGameObject::SaveState(stream);
    RecordIo io = RecordIo::Writer(stream);
    io.Int(m_homeCell.x).Int(m_homeCell.y).Float(m_heading).Float(m_targetHeading).Int(m_range).Int(m_run);
    io.Int(m_longestRun).Float(m_preferredSigns.x).Float(m_preferredSigns.y).Int(m_revisits).Int(m_dugCount);
    io.Flag(m_leaving);
    int32_t count = static_cast<int32_t>(m_visited.size());
    io.Int(count);
    for (vec2i& cell : m_visited)
        io.Int(cell.x).Int(cell.y);
    count = static_cast<int32_t>(m_eatenResources.size());
    io.Int(count);
    for (int32_t index : m_eatenResources)
    {
        // Resources are written by name, so a record stays valid when their indices change.
        String name = VoduvResource::GetNameTextAt(index);
        io.Text(name);
    }
    count = static_cast<int32_t>(m_dugDirt.size());
    io.Int(count);
    for (DugCell& dug : m_dugDirt)
        io.Int(dug.cell.x).Int(dug.cell.y).Int(dug.blockIndex);
    // A worm saved before it started has its body still in the loaded list.
    std::vector<Segment>& body = m_segments.empty() ? m_loadedSegments : m_segments;
    count = static_cast<int32_t>(body.size());
    io.Int(count);
    for (Segment& segment : body)
    {
        io.Float(segment.position.x).Float(segment.position.y).Float(segment.angle);
        int32_t points = static_cast<int32_t>(segment.trail.size());
        io.Int(points);
        for (vec2f& point : segment.trail)
            io.Float(point.x).Float(point.y);
    }
}

bool DigWorm::LoadState(IByteStream& stream)
{
    if (!MobGameObject::LoadState(stream))
        return false;
    // Emptied first, so that loading into a used worm does not mix old and new entries.
    m_visited.clear();
    m_dugDirt.clear();
    m_eatenResources.clear();
    m_loadedSegments.clear();
    RecordIo io = RecordIo::Reader(stream);
    io.Int(m_homeCell.x).Int(m_homeCell.y).Float(m_heading).Float(m_targetHeading).Int(m_range).Int(m_run);
    io.Int(m_longestRun).Float(m_preferredSigns.x).Float(m_preferredSigns.y).Int(m_revisits).Int(m_dugCount);
    io.Flag(m_leaving);
    int32_t count = 0;
    // Each cell takes two fields of four bytes. The count is checked against the stream before the
    // list grows, so a damaged count cannot demand a huge amount of memory.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 8))
        return false;
    m_visited.resize(static_cast<size_t>(count));
    for (vec2i& cell : m_visited)
        io.Int(cell.x).Int(cell.y);
    // A name is at least its length field.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count && io.Ok(); ++i)
    {
        String name;
        if (!io.Text(name).Ok())
            break;
        // A name no longer known is skipped, so the list may end up shorter than the saved one.
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(name)))
            m_eatenResources.push_back(resource->index);
    }
    // Three fields of four bytes: column, row and block index.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 12))
        return false;
    m_dugDirt.resize(static_cast<size_t>(count));
    for (DugCell& dug : m_dugDirt)
        io.Int(dug.cell.x).Int(dug.cell.y).Int(dug.blockIndex);
    // A segment is at least its position, angle and trail count.
    if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 16))
        return false;
    // The body goes to the waiting list, not to m_segments: Start has to create the segments with
    // their skeletons and then takes position, angle and trail from here.
    m_loadedSegments.resize(static_cast<size_t>(count));
    for (Segment& segment : m_loadedSegments)
    {
        int32_t points = 0;
        if (!io.Float(segment.position.x).Float(segment.position.y).Float(segment.angle).Int(points).Ok() ||
            !FileUtils::CountFits(stream, points, 8))
            return false;
        segment.trail.resize(static_cast<size_t>(points));
        for (vec2f& point : segment.trail)
            io.Float(point.x).Float(point.y);
    }
    // The record holds only the angle, so the heading vector is worked out again.
    SetHeading(m_heading);
    return io.Ok();
}
