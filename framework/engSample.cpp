// Loaded sound files: engine sample handles that are released and fetched again on demand.
#include "framework/engSample.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engSound.h"

// Pairs a sound's file name with its engine handle, so that the handle can be released and later
// loaded again by name. A negative initial handle marks the sample as not loaded, and Precache
// then refuses it. CreateSound and CreateChannel both call Precache first, so they also work after
// Unload.
engSample::engSample(const std::u16string& fileName, int32_t handle) : m_fileName(fileName), m_handle(handle)
{
    m_loaded = m_precached = handle >= 0 ? 1 : 0;
}

engSample::~engSample() { Unload(); }

bool engSample::Precache()
{
    if (!m_loaded)
        return false;
    if (m_precached)
        return true;
    IEngine* engine = engGetEngine();
    m_handle = engine ? engine->LoadSound(m_fileName.c_str()) : -1;
    m_precached = m_handle >= 0 ? 1 : 0;
    return m_precached != 0;
}

void engSample::Unload()
{
    // Makes repeated calls harmless, such as the destructor's after an explicit Unload.
    if (!m_precached)
        return;
    m_precached = 0;
    if (IEngine* engine = engGetEngine())
        engine->ReleaseSound(m_handle);
    m_handle = -1;
}

std::unique_ptr<engSound> engSample::CreateSound()
{
    if (!Precache())
        return nullptr;
    return std::make_unique<engSound>(this);
}

int32_t engSample::CreateChannel()
{
    if (!Precache())
        return -1;
    IEngine* engine = engGetEngine();
    return engine ? engine->CreateSoundChannel(m_handle) : -1;
}
