// One loaded sound file, shared by every sound the catalogue makes from it.
#pragma once

#include "framework/engAbstractResource.h"

#include <cstdint>
#include <memory>
#include <string>

class engSound;

class engSample : public engAbstractResource
{
public:
    // The catalogue creates a sample once the engine has loaded its file: loaded and precached
    // when handle is 0 or more.
    engSample(const std::u16string& fileName, int32_t handle);
    ~engSample() override;
    engSample(const engSample&) = delete;
    engSample& operator=(const engSample&) = delete;

    void Release() override { Unload(); }
    // Loads the file into the engine again after an Unload; false when that fails.
    bool Precache() override;
    // Gives the engine sample back; the sample stays loaded and is fetched again on demand.
    void Unload() override;

    // A new sound bound to this sample, owned by the caller; null when the file cannot be loaded.
    virtual std::unique_ptr<engSound> CreateSound();
    // A new engine channel of this sample, or -1.
    virtual int32_t CreateChannel();

    const std::u16string& GetFileName() const { return m_fileName; }
    int32_t GetHandle() const { return m_handle; }

private:
    std::u16string m_fileName;
    int32_t m_handle = -1;
};
