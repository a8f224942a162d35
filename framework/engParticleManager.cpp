// The particle catalogue: effect files loaded once by name, and the particle pool.
#include "framework/engParticleManager.h"

#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "framework/engDataPath.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/engParticle.h"
#include "framework/engParticleEmitter.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engXml.h"

#include <new>

namespace
{
constexpr char kParticleFolder[] = "gfx/particles";
} // namespace

void engParticleManager::Warn(const std::string& text)
{
    // Text that is not UTF-8 (a name from a damaged file) goes to the log's own piecewise conversion.
    bool utf8 = false;
    std::u16string wide = Utf8ToWideString(text, &utf8);
    engLog::Instance()->Write(utf8 ? engLogMessage(engLogWarning, std::move(wide))
                                   : engLogMessage(engLogWarning, text));
}

engParticleManager* engParticleManager::Instance()
{
    // Created by new and never deleted, so the destructor does not run for it at process exit, and
    // instances released late still find their pool.
    static engParticleManager* s_instance = new engParticleManager();
    return s_instance;
}

engParticleManager::engParticleManager() : m_folder(kParticleFolder)
{
    // Paths are built by plain joining, so the folder has to end in a slash.
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';
}

engParticleManager::~engParticleManager()
{
    // The effects first: their instances give their particles back before the blocks go.
    m_effects.clear();
}

int32_t engParticleManager::LoadEmitter(std::string_view name)
{
    // Cuts at the last ".xml": "fire.xml" becomes "fire". Without one, rfind gives npos and substr
    // keeps the whole name.
    const std::string_view cutView = name.substr(0, name.rfind(".xml"));
    const int32_t found = FindEmitter(cutView);
    if (found >= 0)
        return found;

    const std::string cut(cutView);
    const std::string path = m_folder + cut + ".xml";
    // Effect names come from data and mods: each names a file inside the effects' folder.
    if (!engDataPath::IsRelative(cut))
    {
        Warn("engParticleManager::LoadEmitter() Can't load emitter '" + path +
             "': not a relative path inside the data folders");
        return -1;
    }
    engXml xml;
    // A file that parses but has no root element counts as a failure too.
    if (!xml.LoadFile(path) || xml.GetRoot().IsNull())
    {
        Warn("engParticleManager::LoadEmitter() Can't load emitter '" + path + "'");
        // Failures are not recorded in m_names, so the next request for this name tries the file
        // and warns again.
        return -1;
    }
    auto effect = std::make_unique<engParticleEmitter>(this);
    effect->LoadXml(xml.GetRoot());
    if (effect->GetName().empty())
        effect->SetName(cut);
    // Effects are only appended until the destructor clears them, so an index handed out stays
    // valid.
    const int32_t index = static_cast<int32_t>(m_effects.size());
    m_effects.push_back(std::move(effect));
    // The key is the requested name without its extension, even when the file gives the effect
    // another name.
    m_names[HashName(cut)] = index;
    return index;
}

int32_t engParticleManager::LoadEmitters()
{
    // Effects loaded earlier count too, since LoadEmitter returns their index as well.
    int32_t loaded = 0;
    for (const std::string& file : engFileSys::Instance()->FindFiles(m_folder + "*.xml", 0))
    {
        const int32_t index = LoadEmitter(file);
        if (index < 0)
            continue;
        engParticleEmitter& effect = *m_effects[size_t(index)];
        for (int32_t i = 0; i < effect.GetSystemCount(); ++i)
            if (engParticleTexture* texture = effect.GetTexture(i))
                texture->Precache();
        ++loaded;
    }
    return loaded;
}

int32_t engParticleManager::FindEmitter(std::string_view name) const
{
    const auto it = m_names.find(HashName(name));
    return it == m_names.end() ? -1 : it->second;
}

engParticleEmitterRef* engParticleManager::GetEmitter(std::string_view name)
{
    const int32_t index = LoadEmitter(name);
    return index >= 0 ? m_effects[size_t(index)]->CreateInstance() : nullptr;
}

engParticleEmitter* engParticleManager::GetEffect(int32_t index) const
{
    return index >= 0 && index < GetEffectCount() ? m_effects[size_t(index)].get() : nullptr;
}

// Pops the head of the free list, adding a block when the list is empty. Only next is reset: a
// recycled record keeps its old values, so the caller must fill it in.
engParticle* engParticleManager::AllocParticle()
{
    if (!m_free)
    {
        // Only whole blocks are added: with a limit of 700, the first passes (0 > 188 is false)
        // and the second is refused (512 > 188).
        if (m_pooledTotal > m_poolLimit - kBlockSize)
            return nullptr;
        std::unique_ptr<engParticle[]> block(new (std::nothrow) engParticle[kBlockSize]);
        if (!block)
            return nullptr;
        for (int32_t i = 0; i < kBlockSize; ++i)
            block[size_t(i)].next = i + 1 < kBlockSize ? &block[size_t(i) + 1] : nullptr;
        // Must come before the move, which leaves block null. The records themselves stay where
        // they are.
        m_free = &block[0];
        m_blocks.push_back(std::move(block));
        m_pooledTotal += kBlockSize;
        m_freeCount += kBlockSize;
    }
    engParticle* particle = m_free;
    m_free = particle->next;
    particle->next = nullptr;
    --m_freeCount;
    return particle;
}

// The record becomes the next one handed out. Its next is overwritten, so callers walking a list
// must read it first, and a record may be given back only once.
void engParticleManager::FreeParticle(engParticle* particle)
{
    if (!particle)
        return;
    particle->next = m_free;
    m_free = particle;
    ++m_freeCount;
}
