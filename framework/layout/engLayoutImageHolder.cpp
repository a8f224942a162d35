// Picture-showing layout widgets: picture and sound slots, nine-slice quads, mirroring, the
// description files of framed pictures and the layout-file attributes.
#include "framework/layout/engLayoutImageHolder.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/engParticleManager.h"
#include "framework/engSoundManager.h"
#include "framework/engTextFile.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Keeps the pictures, sounds and effect of a widget in numbered slots and draws a picture either
// as it is or cut into resizable quads. Names can be set at any time; the resources behind them
// become ready in OnLoadResources, and setters called after that load at once. For a resizable
// widget the data runs in a fixed order: SetupSlice finds the border widths, BuildQuads turns them
// and m_size into m_localQuads, TransformQuads mirrors and moves these into m_worldQuads, and
// DrawImage draws them. A change to one stage needs the later stages run again.
const std::string kNoName;

// The longest description line read; the rest of a longer line is ignored.
constexpr int kSliceLineLimit = 256;

// The smallest centre the nine-slice minimum size keeps.
constexpr float kMinimumCentre = 20.0f;

// A nine-slice value as the builder takes it: rounded to the nearest integer, held inside a
// range no picture comes near.
int32_t RoundedSlice(float value)
{
    // Adding a half and taking the floor rounds halves upwards: 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    // Written as a negated test so that NaN, which fails every comparison, enters the branch and
    // becomes 0. The limit of 1e9 fits in an int32_t, so the cast below cannot overflow.
    if (!(rounded > -1e9))
        return rounded < 0 ? -1000000000 : 0;
    return static_cast<int32_t>(std::min(rounded, 1e9));
}

// A sound of the catalogue, or null when it cannot be played (the catalogue hands out empty ones).
std::unique_ptr<engSound> LoadSound(const std::string& name)
{
    if (name.empty())
        return nullptr;
    std::unique_ptr<engSound> sound = engSoundManager::Instance()->LoadSound(name);
    if (!sound || !sound->GetSample())
        return nullptr;
    return sound;
}

// A 0/1 attribute; false when absent or not one number.
bool ReadFlag(const engXmlNode& element, const char* attribute, bool& out)
{
    // One number is required, and anything but 0 counts as on. On failure out keeps its value, so
    // callers act only on a true result.
    std::vector<double> numbers;
    if (!engLayoutObject::ParseNumbers(element.GetAttributeText(attribute), numbers) || numbers.size() != 1)
        return false;
    out = numbers[0] != 0;
    return true;
}
} // namespace

// Indexed by m_resizeType when saving and searched when loading, so the order must follow the
// resize type constants.
const char* const engLayoutImageHolder::kResizeTypes[3] = {"repeat", "scale", "fit"};

engLayoutImageHolder::engLayoutImageHolder(int imageCount, int soundCount)
{
    // The slot counts are fixed here by the derived class; the loops over slots and the range
    // checks rely on them.
    for (int i = 0; i < imageCount; ++i)
        m_images.push_back(std::make_unique<ImageSlot>());
    // A negative count is raised to 0 first, as the cast to size_t would turn it into a huge one.
    m_sounds.resize(static_cast<size_t>(std::max(soundCount, 0)));
    m_flags &= ~((1u << kFlagResizable) | (1u << kFlagConsumesPresses));
}

engLayoutImageHolder::~engLayoutImageHolder()
{
    for (SoundSlot& slot : m_sounds)
        slot.sound.reset();
    m_effect.reset();
}

void engLayoutImageHolder::SetEffect(const std::string& name)
{
    // The same name keeps the present emitter, so a running effect is not cut off.
    if (name == m_effectName)
        return;
    m_effect.reset();
    m_effectName = name;
    // The widget owns the emitter it gets. The name was stored first and stays even when no
    // emitter is found, so SaveXml still writes it.
    if (!name.empty())
        m_effect.reset(engParticleManager::Instance()->GetEmitter(name));
    // Before the widget's resources are loaded the emitter is just held; OnLoadResources prepares
    // it later.
    if (!m_effect || !IsPrecached())
        return;
    m_effect->Precache();
    m_effect->SetAlpha(m_alpha);
    m_effect->SetUseEffectArea(false);
    const vec2f& scale = m_world.GetScale();
    m_effect->SetEmissionArea(m_size.x * scale.x, m_size.y * scale.y);
}

void engLayoutImageHolder::StartEffect()
{
    if (m_effect)
        m_effect->Start(GetWorldPosition());
}

void engLayoutImageHolder::StopEffect(int32_t fadeSteps)
{
    if (m_effect)
        m_effect->Stop(fadeSteps);
}

void engLayoutImageHolder::DrawEffect()
{
    if (m_effect)
        m_effect->Draw();
}

void engLayoutImageHolder::SetFlipX(bool on)
{
    if (GetFlipX() == on)
        return;
    m_flipX = on ? 1 : 0;
    // Mirroring is applied on the way from local to world quads, so the local ones need no
    // rebuilding.
    TransformQuads();
}

void engLayoutImageHolder::SetFlipY(bool on)
{
    if (GetFlipY() == on)
        return;
    m_flipY = on ? 1 : 0;
    TransformQuads();
}

void engLayoutImageHolder::SetResize(bool on)
{
    if (m_resizeLocked || GetResize() == on)
        return;
    m_resize = on ? 1 : 0;
    SetFlag(kFlagResizable, on);
    if (on)
    {
        // SetupSlice does nothing while resizing is off, so the borders of each slot have to be
        // found now, before the quads are built from them.
        for (int i = 0; i < GetImageCount(); ++i)
            SetupSlice(i);
        BuildQuads();
        TransformQuads();
    }
    else if (!m_images.empty())
    {
        // Without resizing the widget takes the size of its first picture again; DrawImage then
        // ignores the quads.
        const vec2i size = m_images[0]->image.GetSize();
        SetSize(vec2f(static_cast<float>(size.x), static_cast<float>(size.y)));
    }
}

void engLayoutImageHolder::SetResizeType(int32_t index)
{
    // The types are the table's; another index is the first.
    if (index < kRepeat || index > kFit)
        index = kRepeat;
    if (index == m_resizeType)
        return;
    m_resizeType = index;
    // The type decides how BuildQuads cuts the picture, so both the local and the world quads are
    // out of date.
    BuildQuads();
    TransformQuads();
}

bool engLayoutImageHolder::DrawImage(int slot, const vec2f& offset)
{
    engImage* image = GetImage(slot);
    // False means that nothing was drawn: a slot out of range, no picture loaded, or one that
    // cannot be made ready.
    if (!image || !image->IsLoaded() || !image->Precache())
        return false;
    if (m_resize)
    {
        const int32_t handle = image->GetHandle();
        engDraw* draw = engDraw::Instance();
        // The quads are built from the borders and handle of slot 0 and shared by the other slots.
        // The handle is therefore replaced in a copy for the slot being drawn, and m_worldQuads
        // stays as it is.
        for (const engQuad& quad : m_worldQuads)
        {
            engQuad moved = quad.Translated(offset);
            moved.image = handle;
            draw->DrawQuad(moved);
        }
        return true;
    }
    // Both mirrors together are a half turn.
    const bool both = m_flipX && m_flipY;
    // One mirror is passed as 1 for X or 2 for Y. With both, no mirror is passed and 180 is added
    // to the angle instead: a world angle of 30 gives 360 - 30 + 180 = 510, which is the same as
    // 150.
    const int32_t mirror = both ? 0 : m_flipX ? 1 : m_flipY ? 2 : 0;
    const float angle = 360.0f - m_world.GetAngle() + (both ? 180.0f : 0.0f);
    image->DrawScaled(GetWorldPosition() + offset, angle, m_world.GetScale(), mirror);
    return true;
}

bool engLayoutImageHolder::PlaySound(int slot)
{
    engSound* sound = GetSound(slot);
    if (!sound)
        return false;
    sound->Play();
    return true;
}

engImage* engLayoutImageHolder::GetImage(int slot)
{
    if (slot < 0 || slot >= GetImageCount())
        return nullptr;
    return &m_images[static_cast<size_t>(slot)]->image;
}

engSound* engLayoutImageHolder::GetSound(int slot) const
{
    if (slot < 0 || slot >= GetSoundCount())
        return nullptr;
    return m_sounds[static_cast<size_t>(slot)].sound.get();
}

const std::string& engLayoutImageHolder::GetImageName(int slot) const
{
    // The result is a reference, so a slot out of range needs a string that outlives the call; the
    // file's shared empty one serves.
    if (slot < 0 || slot >= GetImageCount())
        return kNoName;
    return m_images[static_cast<size_t>(slot)]->name;
}

const std::string& engLayoutImageHolder::GetSoundName(int slot) const
{
    if (slot < 0 || slot >= GetSoundCount())
        return kNoName;
    return m_sounds[static_cast<size_t>(slot)].name;
}

const float* engLayoutImageHolder::GetSlice(int slot) const
{
    if (slot < 0 || slot >= GetImageCount())
        return nullptr;
    return m_images[static_cast<size_t>(slot)]->slice;
}

void engLayoutImageHolder::SetBorder(int32_t bit, bool on)
{
    if (bit < kBorderTop || bit > kBorderCentre || GetBorder(bit) == on)
        return;
    // Sets or clears one bit and leaves the others: with m_borders at 31, switching bit 2 off
    // gives 31 & ~4 = 27.
    m_borders = on ? (m_borders | (1 << bit)) : (m_borders & ~(1 << bit));
    BuildQuads();
    TransformQuads();
}

bool engLayoutImageHolder::GetBorder(int32_t bit) const
{
    return bit >= kBorderTop && bit <= kBorderCentre && (m_borders & (1 << bit)) != 0;
}

void engLayoutImageHolder::SetImage(const std::string& name, int slot)
{
    if (slot < 0 || slot >= GetImageCount())
        return;
    ImageSlot& s = *m_images[static_cast<size_t>(slot)];
    // Asking for the picture already in the slot costs nothing and leaves size and quads alone.
    if (SameText(s.name, name))
        return;
    s.name = name;
    s.image.Load(name);
    if (IsPrecached())
        s.image.Precache();
    const vec2i size = s.image.GetSize();
    // The widget follows the size of slot 0 alone, and not while resizing, when its size is set
    // from outside. A picture of size 0 by 0 leaves the widget's size unchanged.
    if (!m_resize && slot == 0 && size != vec2i(0, 0))
        SetSize(vec2f(static_cast<float>(size.x), static_cast<float>(size.y)));
    // The borders depend on the new picture's name and size, so they come after loading and before
    // the quads.
    SetupSlice(slot);
    if (IsPrecached())
    {
        BuildQuads();
        TransformQuads();
    }
}

void engLayoutImageHolder::SetSound(const std::string& name, int slot)
{
    if (slot < 0 || slot >= GetSoundCount())
        return;
    SoundSlot& s = m_sounds[static_cast<size_t>(slot)];
    if (SameText(s.name, name))
        return;
    s.name = name;
    s.sound.reset();
    // Before the resources are loaded the name is enough, as OnLoadResources loads the sound from
    // it.
    if (IsPrecached())
        s.sound = LoadSound(name);
}

std::string engLayoutImageHolder::SliceFileName(const std::string& picture)
{
    // "ui/frame.png" gives "ui/frame.txt", and a name without ".png" just gets ".txt" added. The
    // search is case-sensitive.
    const size_t png = picture.rfind(".png");
    return (png == std::string::npos ? picture : picture.substr(0, png)) + ".txt";
}

engLayoutImageHolder::SliceLine engLayoutImageHolder::ParseSliceLine(const std::string& line, float out[6])
{
    std::vector<std::string> parts;
    String(line.c_str()).Split(' ', parts);
    // A line with too few values is told apart from a bad one: SetupSlice passes over the first
    // silently and warns about the second.
    if (parts.size() < 6)
        return kSliceShort;
    float file[6];
    // The values are gathered in a local array first, so out is untouched unless all six are good.
    // NaN, infinity and negative numbers are refused, as the quads are computed from these widths.
    for (size_t i = 0; i < 6; ++i)
    {
        file[i] = static_cast<float>(std::strtod(parts[i].c_str(), nullptr));
        if (!std::isfinite(file[i]) || file[i] < 0)
            return kSliceBad;
    }
    // The file lists left, centre width, right, top, centre height, bottom.
    out[kSliceLeft] = file[0];
    out[kSliceCentreW] = file[1];
    out[kSliceRight] = file[2];
    out[kSliceTop] = file[3];
    out[kSliceCentreH] = file[4];
    out[kSliceBottom] = file[5];
    return kSliceGood;
}

void engLayoutImageHolder::DefaultSlice(int32_t s, float& border, float& centre)
{
    // Two borders and the centre add up to s. For 100 that is 20 + 60 + 20; for 50, s / 3 = 16 and
    // s % 3 = 2, so the centre takes the remainder: 16 + 18 + 16. At 60 both ways give 20 + 20 +
    // 20.
    if (s >= 60)
    {
        border = 20;
        centre = static_cast<float>(s - 40);
        return;
    }
    border = static_cast<float>(s / 3);
    centre = static_cast<float>(s / 3 + s % 3);
}

void engLayoutImageHolder::SetupSlice(int slot)
{
    if (!m_resize || slot < 0 || slot >= GetImageCount())
        return;
    ImageSlot& s = *m_images[static_cast<size_t>(slot)];
    float* v = s.slice;
    bool fromFile = false;
    if (!s.name.empty())
    {
        // Borders come from the description file if it has a good first line, else from the slot
        // before if its picture is the same size, else from the picture's size.
        const std::string file = SliceFileName(s.name);
        if (engFileSys::Instance()->IsFileExist(file))
        {
            engTextFile text(file, engFile::kRead);
            std::string line;
            text.ReadLine(line, kSliceLineLimit);
            const SliceLine read = ParseSliceLine(line, v);
            fromFile = read == kSliceGood;
            if (read == kSliceBad)
                engLog::Instance()->Write(
                    engLogMessage(engLogWarning, "engLayoutImageHolder: '" + file +
                                                     "' gives a border below 0 or not a number; the borders of '" +
                                                     s.name + "' are computed from its size"));
        }
    }
    const vec2i size = s.image.GetSize();
    if (!fromFile)
    {
        // Lets pictures of one size share the borders described for an earlier one. It reads the
        // previous slot's result, so callers that set up several slots go through them in
        // ascending order.
        if (slot > 0 && size == m_images[static_cast<size_t>(slot) - 1]->image.GetSize())
            std::copy_n(m_images[static_cast<size_t>(slot) - 1]->slice, 6, v);
        else
        {
            DefaultSlice(size.x, v[kSliceLeft], v[kSliceCentreW]);
            v[kSliceRight] = v[kSliceLeft];
            DefaultSlice(size.y, v[kSliceTop], v[kSliceCentreH]);
            v[kSliceBottom] = v[kSliceTop];
        }
    }
    // The centre is worked out again from the real picture, so that the three parts always fill
    // it: 64 wide with borders of 8 and 8 gives 48. The centre given in the file lasts only while
    // the picture has no size.
    if (size != vec2i(0, 0))
    {
        v[kSliceCentreW] = static_cast<float>(size.x) - v[kSliceLeft] - v[kSliceRight];
        v[kSliceCentreH] = static_cast<float>(size.y) - v[kSliceTop] - v[kSliceBottom];
    }
}

void engLayoutImageHolder::BuildQuads()
{
    // Cleared before the early returns, so a widget that cannot be cut up ends with no quads
    // instead of old ones.
    m_localQuads.clear();
    if (!m_resize || m_images.empty())
        return;
    ImageSlot& s = *m_images[0];
    const float* v = s.slice;
    // Left and top both at 0 count as having no borders, and without a picture size there is
    // nothing to cut.
    if ((v[kSliceLeft] == 0 && v[kSliceTop] == 0) || s.image.GetSize() == vec2i(0, 0))
        return;
    const int32_t handle = s.image.GetHandle();
    if (m_resizeType == kFit)
    {
        // One quad around the widget's origin: a size of 100 by 40 starts at -50, -20.
        m_localQuads.emplace_back(-m_size.x / 2, -m_size.y / 2, m_size.x, m_size.y, handle);
        return;
    }
    engNineSlice slice;
    slice.parts = m_borders;
    slice.stretch = m_resizeType == kScaleParts ? 1 : 0;
    // The builder takes whole numbers, while the borders are floats and may come from the file
    // with fractions.
    slice.left = RoundedSlice(v[kSliceLeft]);
    slice.top = RoundedSlice(v[kSliceTop]);
    slice.centreW = RoundedSlice(v[kSliceCentreW]);
    slice.centreH = RoundedSlice(v[kSliceCentreH]);
    slice.right = RoundedSlice(v[kSliceRight]);
    slice.bottom = RoundedSlice(v[kSliceBottom]);
    engDraw::Instance()->BuildNineSlice(handle, slice, m_size, m_localQuads);
}

void engLayoutImageHolder::TransformQuads()
{
    // Works from copies of the local quads, so it can run again after each move or flip without
    // adding up earlier transforms.
    m_worldQuads.resize(m_localQuads.size());
    const engMatrix& world = GetWorldMatrix();
    for (size_t i = 0; i < m_localQuads.size(); ++i)
    {
        engQuad quad = m_localQuads[i];
        engVertex* c = quad.corners;
        // Corners run top-left, top-right, bottom-right, bottom-left: a mirrored quad swaps them
        // back into that order, so that its picture is what turns over.
        if (m_flipX)
        {
            // The turn is about the widget's own origin: a quad from x 10 to 30 becomes -10 to
            // -30, and the swaps make it run from -30 to -10. A left border piece so ends up on
            // the right.
            for (engVertex& corner : quad.corners)
                corner.x = -corner.x;
            std::swap(c[0], c[1]);
            std::swap(c[3], c[2]);
        }
        if (m_flipY)
        {
            for (engVertex& corner : quad.corners)
                corner.y = -corner.y;
            std::swap(c[0], c[3]);
            std::swap(c[1], c[2]);
        }
        // The matrix comes after mirroring; the other way round, the flip would be about the
        // world's axes.
        quad.ApplyMatrix(world);
        m_worldQuads[i] = quad;
    }
}

bool engLayoutImageHolder::OnInit()
{
    // A parent group in the reporting role waits for exactly this event.
    Notify(kRequestEvent, engRequestParam::FromTextC("init"));
    // A widget made without picture slots reports failure.
    return GetImageCount() > 0;
}

void engLayoutImageHolder::OnUpdate(float dt)
{
    if (m_effect)
        m_effect->Update(dt);
}

void engLayoutImageHolder::OnTransformChanged()
{
    if (m_effect)
    {
        const vec2f& scale = m_world.GetScale();
        m_effect->MoveTo(GetWorldPosition());
        m_effect->SetScale(scale.x, scale.y);
        m_effect->SetEmissionArea(m_size.x, m_size.y);
        m_effect->SetAngle(m_world.GetAngle());
    }
    // Quads are kept only for a resizable widget whose resources are loaded; OnLoadResources
    // builds the first ones.
    if (!m_resize || !IsPrecached() || m_images.empty())
        return;
    const float* v = m_images[0]->slice;
    // The widget may shrink until the borders and a small centre are left. With borders of 20 and
    // 20 and a centre of 60 the minimum is 20 + 20 + 20 = 60; a centre of 5 lowers it to 45.
    const vec2f minimum(v[kSliceLeft] + v[kSliceRight] + std::min(v[kSliceCentreW], kMinimumCentre),
                        v[kSliceTop] + v[kSliceBottom] + std::min(v[kSliceCentreH], kMinimumCentre));
    // The new size meets the minimum, so if SetSize leads back here the test fails and the calls
    // end.
    if (m_size.x < minimum.x || m_size.y < minimum.y)
        SetSize(vec2f(std::max(m_size.x, minimum.x), std::max(m_size.y, minimum.y)));
    BuildQuads();
    TransformQuads();
}

bool engLayoutImageHolder::OnLoadResources()
{
    for (const std::unique_ptr<ImageSlot>& slot : m_images)
        slot->image.Precache();
    // Only the first picture is required. If it is not ready, sounds, effect and quads are left
    // alone and the load counts as failed.
    if (m_images.empty() || !m_images[0]->image.IsPrecached())
        return false;
    if (!m_resize)
    {
        // Picture sizes are read after the pictures are prepared; the borders further down depend
        // on them as well.
        const vec2i size = m_images[0]->image.GetSize();
        SetSize(vec2f(static_cast<float>(size.x), static_cast<float>(size.y)));
    }
    for (SoundSlot& slot : m_sounds)
        if (!slot.name.empty())
            slot.sound = LoadSound(slot.name);
    if (m_effect)
    {
        m_effect->Precache();
        // The alpha may have changed before the effect was ready, so it is passed on again.
        OnAlphaChanged();
    }
    if (m_resize)
    {
        for (int i = 0; i < GetImageCount(); ++i)
            SetupSlice(i);
        BuildQuads();
        TransformQuads();
    }
    return true;
}

bool engLayoutImageHolder::OnUnloadResources()
{
    // The names in the slots and the effect object itself stay, so OnLoadResources can bring
    // everything back.
    for (const std::unique_ptr<ImageSlot>& slot : m_images)
        slot->image.Unload();
    for (SoundSlot& slot : m_sounds)
        slot.sound.reset();
    if (m_effect)
        m_effect->Unload();
    return true;
}

void engLayoutImageHolder::OnAlphaChanged()
{
    // Combines the widget's alpha with that of its colour: 0.5 and a colour alpha of 51 give 0.5 *
    // 51 / 255 = 0.1.
    if (m_effect)
        m_effect->SetAlpha(m_alpha * static_cast<float>(m_color.a) / 255.0f);
}

void engLayoutImageHolder::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    std::string name;
    for (int i = 0; i < GetImageCount(); ++i)
    {
        // Slots are read from "image0", "image1" and so on. The picture is loaded directly and not
        // through SetImage, so size, borders and quads wait for OnLoadResources.
        const std::string attribute = "image" + std::to_string(i);
        if (ReadFileName(element, attribute.c_str(), name))
        {
            ImageSlot& s = *m_images[static_cast<size_t>(i)];
            s.name = name;
            s.image.Load(name);
        }
    }
    for (int i = 0; i < GetSoundCount(); ++i)
    {
        const std::string attribute = "sound" + std::to_string(i);
        if (ReadFileName(element, attribute.c_str(), name))
            m_sounds[static_cast<size_t>(i)].name = name;
    }
    if (ReadFileName(element, "effect", name))
    {
        SetEffect(name);
        if (m_effect)
        {
            // SetEffect sets these two only when the resources are loaded already, so they are
            // repeated for a widget still being read.
            m_effect->SetAlpha(m_alpha);
            m_effect->SetUseEffectArea(false);
        }
    }
    bool on = false;
    if (ReadFlag(element, "effbefore", on))
        m_effectBefore = on ? 1 : 0;
    if (const char* text = element.GetAttributeText("flip"))
    {
        std::vector<double> flip;
        if (ParseNumbers(text, flip) && flip.size() == 2)
        {
            // A number above 0 mirrors that axis: "1 0" mirrors X only, and a negative number
            // counts as off.
            m_flipX = flip[0] > 0 ? 1 : 0;
            m_flipY = flip[1] > 0 ? 1 : 0;
        }
        else
            WarnAttribute("flip", text, "is not two numbers; ignored");
    }
    if (!m_resizeLocked && ReadFlag(element, "resize", on))
    {
        // Sets the field and the flag without SetResize, which would build quads or change the
        // size in the middle of reading.
        m_resize = on ? 1 : 0;
        SetFlag(kFlagResizable, on);
    }
    if (const char* text = element.GetAttributeText("resizetype"))
    {
        // An unknown word falls back to the first type, while a missing attribute leaves the type
        // as it was.
        m_resizeType = kRepeat;
        for (int32_t i = 0; i < 3; ++i)
            if (SameText(text, kResizeTypes[i]))
                m_resizeType = i;
    }
    if (const char* text = element.GetAttributeText("border"))
    {
        // The last character is bit 0; at most five characters count.
        const std::string_view bits(text);
        for (size_t i = 0; i < bits.size() && i < 5; ++i)
        {
            // In "10111" the character for i = 3 is at 5 - 1 - 3 = 1, a '0', so bit 3 is cleared
            // and the others are set. A shorter text leaves the higher bits unchanged.
            const int32_t mask = 1 << i;
            m_borders = bits[bits.size() - 1 - i] == '0' ? (m_borders & ~mask) : (m_borders | mask);
        }
    }
}

void engLayoutImageHolder::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    // Each slot is written even with an empty name, unlike the settings further down that are left
    // out at their defaults.
    for (int i = 0; i < GetImageCount(); ++i)
        element.SetAttribute(("image" + std::to_string(i)).c_str(), m_images[static_cast<size_t>(i)]->name.c_str());
    for (int i = 0; i < GetSoundCount(); ++i)
        element.SetAttribute(("sound" + std::to_string(i)).c_str(), m_sounds[static_cast<size_t>(i)].name.c_str());
    if (!m_effectName.empty())
    {
        element.SetAttribute("effect", m_effectName.c_str());
        element.SetAttributeInt("effbefore", m_effectBefore);
    }
    if (m_flipX || m_flipY)
        element.SetAttribute2i("flip", m_flipX, m_flipY);
    if (!m_resizeLocked)
        element.SetAttributeInt("resize", m_resize);
    if (m_resizeType != kRepeat)
        element.SetAttribute("resizetype", kResizeTypes[m_resizeType]);
    if (m_borders != kAllBorders)
    {
        std::string bits;
        // Written from the highest bit down, so that the last character is bit 0, as LoadXml
        // expects.
        for (int32_t bit = kBorderCentre; bit >= kBorderTop; --bit)
            bits += GetBorder(bit) ? '1' : '0';
        element.SetAttribute("border", bits.c_str());
    }
}

void engLayoutImageHolder::CollectResources(std::vector<std::string>& list)
{
    for (const std::unique_ptr<ImageSlot>& slot : m_images)
        if (!slot->name.empty())
            list.push_back(slot->name);
    for (const SoundSlot& slot : m_sounds)
        if (!slot.name.empty())
            list.push_back(slot.name);
    // The effect's name is stored without its folder, so the folder is added for the list.
    if (!m_effectName.empty())
        list.push_back("gfx/particles/" + m_effectName);
}

void engLayoutImageHolder::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    // The source must be an engLayoutImageHolder as well; the cast does not check it.
    const auto& source = static_cast<const engLayoutImageHolder&>(object);
    // The two widgets may have different slot counts, so only the slots both have are copied. A
    // name that is not a data file name leaves this widget's own picture in place.
    for (int i = 0; i < GetImageCount() && i < source.GetImageCount(); ++i)
    {
        const std::string& name = source.m_images[static_cast<size_t>(i)]->name;
        if (IsDataFileName(name))
        {
            ImageSlot& s = *m_images[static_cast<size_t>(i)];
            s.name = name;
            s.image.Load(name);
        }
    }
    for (int i = 0; i < GetSoundCount() && i < source.GetSoundCount(); ++i)
        if (IsDataFileName(source.m_sounds[static_cast<size_t>(i)].name))
            m_sounds[static_cast<size_t>(i)].name = source.m_sounds[static_cast<size_t>(i)].name;
    // From here on, effect, flips, resize type and borders are taken over only where the source
    // differs from the default, so a plain source does not reset this widget.
    if (!source.m_effectName.empty())
    {
        if (IsDataFileName(source.m_effectName))
        {
            SetEffect(source.m_effectName);
            if (m_effect)
            {
                m_effect->SetAlpha(m_alpha);
                m_effect->SetUseEffectArea(false);
            }
        }
        m_effectBefore = source.m_effectBefore != 0 ? 1 : 0;
    }
    if (source.m_flipX || source.m_flipY)
    {
        m_flipX = source.m_flipX ? 1 : 0;
        m_flipY = source.m_flipY ? 1 : 0;
    }
    // A lock on either side keeps this widget's resize setting. The flag follows the field, as in
    // SetResize.
    if (!source.m_resizeLocked && !m_resizeLocked)
    {
        m_resize = source.m_resize ? 1 : 0;
        SetFlag(kFlagResizable, m_resize != 0);
    }
    if (source.m_resizeType != kRepeat)
        m_resizeType = source.m_resizeType;
    if (source.m_borders != kAllBorders)
        for (int32_t bit = kBorderTop; bit <= kBorderCentre; ++bit)
            m_borders = source.GetBorder(bit) ? (m_borders | (1 << bit)) : (m_borders & ~(1 << bit));
}
