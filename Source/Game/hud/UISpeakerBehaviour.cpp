// Speech clouds and speech hints of creatures and devices.
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/creatures/MobSpeech.h"

#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engLocal.h"
#include "framework/engTextConv.h"
#include "framework/engXml.h"

#include <algorithm>

// Lets an object speak with texts or pictures chosen by key. Awake reads the items, Say starts
// one, Update ends it when its time has run, and Render queues the cloud for picture items, while
// texts are shown by the hint helper. All of them share m_current, the index into m_items, with -1
// for silence. At start-up the file also registers a function through which creature speech
// reaches Say.
REGISTER_GAME_BEHAVIOUR(UISpeakerBehaviour)

namespace
{
// Loads the picture into the image; a name that is not a relative path inside the data folders
// is refused with a log line and leaves the image empty.
void LoadPicture(engImage& image, const String& name)
{
    if (!PathUtils::IsRelativeInside(std::string_view(name.c_str())))
    {
        CoreServices::Log(CoreServices::kError,
                          ("UISpeakerBehaviour: refused picture name " + std::string(name)).c_str());
        return;
    }
    image.Load(std::string(name));
}

String Attribute(engXmlNode node, const char* name) { return XmlParam::GetString(node, name, String()); }
} // namespace

// Constructor and destructor are defined here because the header only declares engImage, and the
// unique_ptr members need the full type to delete it.
UISpeakerBehaviour::UISpeakerBehaviour() = default;

UISpeakerBehaviour::~UISpeakerBehaviour() = default;

void UISpeakerBehaviour::Awake()
{
    m_offset = GetParam(HashString("offset")).ToVec2f(',', vec2f(0.0f, 0.0f));
    // Cleared before the configuration is read, so a repeated Awake does not double the items, and
    // a failed read leaves the object with nothing to say.
    m_items.clear();
    engXml document;
    if (!ReadConfig(&document))
        return;
    const engXmlNode items = document.GetRoot().GetChild("items");
    if (!items.IsValid())
        return;
    for (engXmlNode element = items.GetFirstChild(); element.IsValid(); element = element.GetNext())
    {
        SpeechItem item;
        item.isImage = std::string_view(element.GetName()) != "text";
        item.key = Attribute(element, "key");
        // An element without this attribute takes its values from its children alone. A "text"
        // element with "local" A and two children of values B and C gets the three values A, B, C.
        if (String first = Attribute(element, item.isImage ? "file" : "local"); !first.empty())
            item.values.push_back(first);
        item.duration = XmlParam::GetFloat(element, "duration", 0.0f);
        for (engXmlNode value = element.GetFirstChild(); value.IsValid(); value = value.GetNext())
            item.values.push_back(Attribute(value, "value"));
        m_items.push_back(std::move(item));
    }
}

vec2f UISpeakerBehaviour::SpeakerPoint() const
{
    const vec2f& position = GetTransform()->GetPosition();
    return vec2f(position.x + m_offset.x, position.y + m_offset.y);
}

void UISpeakerBehaviour::EndUtterance()
{
    // This also runs while silent or during a picture item, when the id is -1.
    Helper::Instance()->RemoveHint(m_hintId);
    m_hintId = -1;
    m_current = -1;
}

void UISpeakerBehaviour::Say(const String& key)
{
    // The old utterance ends before the key is looked up, so an unknown key silences the object
    // too.
    EndUtterance();
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&](const SpeechItem& item) { return item.key == key; });
    // An item without values must stop here, since the random pick below needs at least one to
    // index. With duplicate keys only the first item counts, even if it is the empty one.
    if (found == m_items.end() || found->values.empty())
        return;
    const SpeechItem& item = *found;
    m_duration = item.duration;
    m_elapsed = 0.0f;
    m_current = static_cast<int32_t>(found - m_items.begin());
    const String& value = item.values[static_cast<size_t>(Random::Int(static_cast<int>(item.values.size())))];
    if (!item.isImage)
    {
        const String text(engTextConv::Instance()->ToUtf8(Localize(std::string(value))));
        const IHudHost* host = IHudHost::Get();
        // The returned id is kept because Update moves the hint with it and EndUtterance removes
        // it.
        m_hintId = Helper::Instance()->AddHint(String("Speech"), host ? host->GetHud() : nullptr, SpeakerPoint(), text,
                                               m_duration, 1, 1, 0);
        return;
    }
    if (!m_iconImage)
        m_iconImage = std::make_unique<engImage>();
    LoadPicture(*m_iconImage, value);
    // The cloud is the same for every picture item, so it is loaded at the first one and kept; the
    // icon image is reused but loaded anew each time.
    if (!m_cloudImage)
    {
        m_cloudImage = std::make_unique<engImage>();
        LoadPicture(*m_cloudImage, GetParam(HashString("cloud_image")));
    }
}

void UISpeakerBehaviour::Update(float dt)
{
    if (m_current == -1)
        return;
    m_elapsed += dt;
    // With a duration of 2 and steps of 0.5 the utterance ends in the fourth update, as reaching
    // the time exactly is enough.
    if (m_duration <= m_elapsed)
        EndUtterance();
    const vec2f point = SpeakerPoint();
    Helper::Instance()->SetHintPosition(m_hintId, vec2f(point.x, point.y + 50.0f));
}

void UISpeakerBehaviour::Render()
{
    // The test for -1 must come before m_current is used as an index further down.
    if (m_current == -1 || !Scale::Instance()->IsDetailVisible())
        return;
    const GameObject* owner = GetOwner();
    if (!owner || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()))
        return;
    // Without a world the hidden test is skipped and the cloud may still be drawn.
    if (const IGameWorld* world = IGameWorld::Of(owner->GetWorld()))
    {
        const vec2i& cell = GetTransform()->GetCell();
        if (world->TestCellFlags(cell.x, cell.y, CellFlags::kHidden))
            return;
    }
    // Text items leave here because their hint is already on screen. DrawCloud uses both images
    // without a test of its own, so this check has to stay.
    if (!m_items[static_cast<size_t>(m_current)].isImage || !m_cloudImage || !m_iconImage)
        return;
    vec2f cameraOffset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        cameraOffset = world->GetRenderView().cameraOffset;
    // Two points are kept: the light is looked up at the plain world position, the drawing needs
    // the camera offset added.
    const vec2f lightPoint = SpeakerPoint();
    const vec2f point(cameraOffset.x + lightPoint.x, cameraOffset.y + lightPoint.y);
    PushFnDrawer(kOverlayLayer, [this, point, lightPoint]() { DrawCloud(point, lightPoint); });
}

void UISpeakerBehaviour::DrawCloud(const vec2f& point, const vec2f& lightPoint) const
{
    // Precached first, so that the picture's size is known.
    m_cloudImage->GetHandle();
    const vec2i cloudSize = m_cloudImage->GetSize();
    // A picture that did not load may have no width, and the width is a divisor below.
    if (cloudSize.x > 0)
    {
        Color3i light(255, 255, 255);
        if (IRenderWorld* world = IRenderWorld::Current())
            light = world->GetRenderLight(lightPoint);
        engDraw::Instance()->SetColor(light, 255);
        // A cloud picture of 100 by 80 is drawn 50 wide and 80 * 50 / 100 = 40 high.
        const float height = static_cast<float>(cloudSize.y) * kCloudWidth / static_cast<float>(cloudSize.x);
        ::Render::DrawImageNowAt(point, vec2f(kCloudWidth, height), false, 0.0f, m_cloudImage.get(), true);
    }
    m_iconImage->GetHandle();
    const vec2i iconSize = m_iconImage->GetSize();
    if (iconSize.x > 0)
    {
        const float zoom = Scale::GetZoom();
        // The zoom is applied here by hand, to the point as well: a 60 wide icon at zoom 2 gets
        // the scale 30 / 60 * 2 = 1.
        const float scale = kIconWidth / static_cast<float>(iconSize.x) * zoom;
        m_iconImage->DrawScaled(vec2f(point.x * zoom, (point.y - 5.0f) * zoom), 0.0f, vec2f(scale, scale), 0);
    }
}

namespace
{
// A creature's words go to its speaker while that is silent.
bool SayIfSilent(GameObject& owner, const String& key)
{
    auto* speaker = owner.GetComponent<UISpeakerBehaviour>();
    if (!speaker || speaker->GetCurrent() != -1)
        return false;
    // True means that the key was handed over, not that an item was found for it.
    speaker->Say(key);
    return true;
}

// The variable exists only for its initialiser, which registers the function during static
// initialisation, so SetSayer has to work that early.
[[maybe_unused]] const bool s_mobSpeech = (MobSpeech::SetSayer(&SayIfSilent), true);
} // namespace
