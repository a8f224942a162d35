// Particle effect definitions: defaults, reading an effect file's root element, and the
// bookkeeping of the running instances made from a definition, and the pictures its instances
// share.
#include "framework/engParticleEmitter.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engImage.h"
#include "framework/engImagePack.h"
#include "framework/engParticle.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <climits>
#include <string>

// Reads one effect definition from XML, then lends its systems, pictures and list storage to the
// instances made from it. Constructing an instance calls back into TakeSystemList, GetSystem,
// GetTexture and AddInstance; releasing one goes through KeepSystemList and RemoveInstance. A
// system's index is shared by m_systems, m_textures and the instance's state list, so those orders
// must stay in step. The names below are looked up by Channel value and must keep that enum's
// order.
const char* const engParticleEmitter::kChannelNames[kChannelCount] = {
    "Life",       "Number",       "Size",          "Velocity",      "Weight", "Spin", "MotionRand", "Zoom",
    "Visibility", "TintStrength", "EmissionAngle", "EmissionRange", "Angle",  "X",    "Y"};

namespace
{
// The position in this table becomes the shape type in LoadXml, so it must match the kShape
// values.
const char* const kParticleShapeNames[engParticleEmitter::kShapeCount] = {"point",   "line",  "circle",    "area",
                                                                          "ellipse", "image", "areahollow"};

using ParticleChannel = engParticleSystem::Channel1;
using ParticleRange = engParticleSystem::Range;

// The first line of a texture's frame file is read up to this many characters.
constexpr int kParticleFrameLineLimit = 128;

int32_t ParticleSaturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
} // namespace

engParticleTexture::engParticleTexture() = default;
engParticleTexture::~engParticleTexture() = default;

// Frame rectangles are built only on the call that precaches the picture; while it stays
// precached, a changed frame size or count is not picked up.
bool engParticleTexture::Precache()
{
    if (!picture)
        return false;
    if (picture->IsPrecached())
        return true;
    frames.clear();
    if (!picture->Precache())
        return false;
    const vec2i size = picture->GetSize();
    // Without a usable frame count or picture size the call still succeeds, with no frames.
    if (frameCount <= 0 || size.x <= 0 || size.y <= 0)
        return true;
    // The frames run in rows over the picture, left to right.
    frames.reserve(static_cast<size_t>(frameCount));
    int64_t x = 0, y = 0;
    for (int32_t i = 0; i < frameCount; ++i)
    {
        frames.emplace_back(ParticleSaturate(x), ParticleSaturate(y), frameWidth, frameHeight);
        // The row ends when the frame after this one would cross the right edge. With a picture
        // 100 wide and frames 40 wide, x = 0 gives 80 and moves on to 40; there 120 exceeds 100,
        // so the third frame starts at x = 0, one row down.
        if (size.x < x + 2 * int64_t(frameWidth))
            x = 0, y += frameHeight;
        else
            x += frameWidth;
    }
    return true;
}

engParticleEmitter::engParticleEmitter(engParticleManager* manager)
    : m_manager(manager),
      m_channels{{
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Life
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Number
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Size
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Velocity
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Weight
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Spin
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // MotionRand
          ParticleChannel({0, 100}, ParticleRange{0, 2000}), // Zoom
          ParticleChannel({0, 100}, ParticleRange{0, 100}),  // Visibility
          ParticleChannel({0, 100}, ParticleRange{0, 100}),  // TintStrength
          ParticleChannel({0, 0}, ParticleRange{0, 360}),    // EmissionAngle
          ParticleChannel({0, 360}, ParticleRange{0, 360}),  // EmissionRange
          ParticleChannel({0, 0}, ParticleRange{0, 360}),    // Angle
          ParticleChannel({0, 50}, ParticleRange{0, 1000}),  // X
          ParticleChannel({0, 50}, ParticleRange{0, 1000}),  // Y
      }}
{
    m_instances.reserve(kKeptSystemLists);
    // KeepSystemList stops at this same number, so the outer vector does not reallocate when a
    // list is handed back.
    m_keptSystemLists.reserve(kKeptSystemLists);
}

engParticleEmitter::~engParticleEmitter()
{
    // Instances belong to their callers and may outlive the catalogue; they keep nothing of it.
    const std::vector<engParticleEmitterRef*> instances = m_instances;
    // Detach returns the particles to the pool and clears the instance's link, so a later Release
    // by its owner does not call into a destroyed definition.
    for (engParticleEmitterRef* instance : instances)
        instance->Detach();
    m_instances.clear();
    // The shared pictures go after the instances that drew with them.
    m_textures.clear();
}

// Name, group, preload, life time and tint are read before the shape check, so they can be set
// even when this returns false. Systems are appended, so a second call would add to those already
// there.
bool engParticleEmitter::LoadXml(engXmlNode root)
{
    root.GetAttribute("Name", m_name);
    root.GetAttribute("Group", m_group);
    root.GetAttributeInt("FramesToPreload", m_framesToPreload);
    // Only the upper end is limited: 5000 becomes 900, while a negative number passes and makes
    // Start run no preload steps.
    if (m_framesToPreload > kMaxFramesToPreload)
    {
        engParticleManager::Warn("Particle effect '" + m_name + "': FramesToPreload " +
                                 std::to_string(m_framesToPreload) + " is more than " +
                                 std::to_string(kMaxFramesToPreload));
        m_framesToPreload = kMaxFramesToPreload;
    }
    root.GetAttributeInt("LifeTime", m_lifeTime);
    // The TintColor element is consulted only when the color attribute could not be read.
    if (!root.GetAttribute3i("color", m_tint[0], m_tint[1], m_tint[2]))
        if (const engXmlNode tint = root.GetChild("TintColor"); tint.IsValid())
        {
            tint.GetAttributeInt("r", m_tint[0]);
            tint.GetAttributeInt("g", m_tint[1]);
            tint.GetAttributeInt("b", m_tint[2]);
        }

    const engXmlNode shape = root.GetChild("Shape");
    if (shape.IsNull())
        return false;
    // A missing or unknown type leaves the shape type as it was, a point by default.
    if (const char* type = shape.GetAttributeText("Type"))
        for (int i = 0; i < kShapeCount; ++i)
            if (EngStrCmp(type, kParticleShapeNames[i], false) == 0)
            {
                m_shapeType = i;
                break;
            }
    shape.GetAttributeInt("In", m_emission.in);
    shape.GetAttributeInt("Out", m_emission.out);
    shape.GetAttributeInt("EmitAtPoints", m_emission.atPoints);
    shape.GetAttributeInt("Points", m_emission.points);
    shape.GetAttributeInt("PointsBy", m_emission.pointsBy);

    for (int i = 0; i < kChannelCount; ++i)
        m_channels[size_t(i)].LoadXml(root, kChannelNames[i]);

    for (engXmlNode element = root.GetChild("ParticleSystem"); element.IsValid();
         element = element.GetNextNamed("ParticleSystem"))
    {
        m_systems.push_back(std::make_unique<engParticleSystem>(this, std::string()));
        m_systems.back()->LoadXml(element);
    }
    // The lists of the first instances, made with the definition: the first markers and effects
    // of play take them instead of new storage.
    while (!m_systems.empty() && m_keptSystemLists.size() < kListsMadeAtLoad)
        m_keptSystemLists.emplace_back().reserve(m_systems.size());
    return true;
}

engParticleSystem* engParticleEmitter::GetSystem(int index) const
{
    return index >= 0 && index < GetSystemCount() ? m_systems[size_t(index)].get() : nullptr;
}

// Reached from the instance constructor, so the files are read when the first instance is made,
// not in LoadXml. A slot is filled once, even for a system that names no texture, and later calls
// return it without reading again.
engParticleTexture* engParticleEmitter::GetTexture(int index)
{
    const engParticleSystem* system = GetSystem(index);
    if (!system)
        return nullptr;
    // The slots hold pointers, so resizing does not move a texture whose picture an instance
    // already uses.
    if (m_textures.size() != m_systems.size())
        m_textures.resize(m_systems.size());
    std::unique_ptr<engParticleTexture>& slot = m_textures[size_t(index)];
    if (slot)
        return slot.get();
    slot = std::make_unique<engParticleTexture>();
    const std::string& texture = system->GetTexture();
    if (texture.empty())
        return slot.get();
    const engParticleManager* manager = m_manager ? m_manager : engParticleManager::Instance();
    // The frame file is the picture's whole name with .txt added: spark.png goes with
    // spark.png.txt.
    const std::string path = manager->GetFolder() + texture;
    slot->picture = std::make_unique<engImage>();
    slot->picture->LoadFromPath(Utf8ToWideString(path));

    // "width height count" of frames laid out in rows over the picture.
    engTextFile file(Utf8ToWideString(path + ".txt"), engFile::kRead);
    engImagePack::StripLine line;
    if (file.IsOpen() && engImagePack::ReadStripLine(file, line, kParticleFrameLineLimit))
    {
        // A refused count leaves the frame fields as constructed; the picture stays in the slot.
        if (line.count > engImagePack::kMaxFrames)
            engParticleManager::Warn("Particle texture '" + texture + "': more frames than a picture may hold");
        else
        {
            slot->frameWidth = line.width;
            slot->frameHeight = line.height;
            slot->frameCount = line.count;
        }
    }
    return slot.get();
}

// The constructor registers the instance through AddInstance, so nothing is added here.
engParticleEmitterRef* engParticleEmitter::CreateInstance() { return new engParticleEmitterRef(this); }

void engParticleEmitter::AddInstance(engParticleEmitterRef* instance)
{
    if (instance && std::find(m_instances.begin(), m_instances.end(), instance) == m_instances.end())
        m_instances.push_back(instance);
}

std::vector<engParticleSystemState> engParticleEmitter::TakeSystemList()
{
    std::vector<engParticleSystemState> list;
    if (!m_keptSystemLists.empty())
    {
        // Swapping moves the storage without allocating; the list arrives empty but with capacity
        // for the caller's resize.
        list.swap(m_keptSystemLists.back());
        m_keptSystemLists.pop_back();
    }
    return list;
}

// Clearing does not return particles to the pool, so the caller must have run ClearParticles
// first, as Release does.
void engParticleEmitter::KeepSystemList(std::vector<engParticleSystemState>& list)
{
    list.clear();
    // A list without capacity would take up a place and save nothing.
    if (m_keptSystemLists.size() >= kKeptSystemLists || list.capacity() == 0)
        return;
    m_keptSystemLists.emplace_back().swap(list);
}

// This and Release call each other. Called from Release, the instance is already marked unloaded
// and the Release below returns at once. Called directly, the link is cleared first, so Release
// does not come back here, and the list's storage is not kept.
void engParticleEmitter::RemoveInstance(engParticleEmitterRef* instance)
{
    if (!instance)
        return;
    if (instance->m_definition == this)
        instance->m_definition = nullptr;
    const auto it = std::find(m_instances.begin(), m_instances.end(), instance);
    // The last entry fills the gap, which avoids shifting the rest but changes the order.
    if (it != m_instances.end())
    {
        *it = m_instances.back();
        m_instances.pop_back();
    }
    instance->Release();
}
