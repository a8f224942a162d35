// An engine whose file operations are the engine's own file layer, built as the Linux engine
// builds it (EngineFileOps over the file system and the disk provider with kept folder
// listings), without the window, sound and packs, whose start-up takes a good part of a second
// under the sanitizers. For tests that start many processes, each with an engine of its own, and
// for benchmarks that measure the disk (FileLayerEngineOver<FakeAppEngine> runs a game).
#pragma once

#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "tests/framework/FakeFileEngine.h"
#include "tests/support/RecordingLogger.h"

#include <memory>

template <class Base>
class FileLayerEngineOver : public Base
{
public:
    FileLayerEngineOver()
    {
        auto files = std::make_shared<Tarnex::FileSystem>();
        files->SetProvider(std::make_shared<Tarnex::POSIXFileProvider>(m_log, true));
        m_ops =
            std::make_unique<Tarnex::EngineFileOps>(files, nullptr, std::make_shared<Tarnex::ResourceDB>(m_log), m_log);
    }

    int OpenFile(const char16_t* path, int mode) override { return m_ops->OpenFile(path, mode); }
    bool CloseFile(int handle) override { return m_ops->CloseFile(handle); }
    int SeekFile(int handle, int32_t offset, int origin) override { return m_ops->SeekFile(handle, offset, origin); }
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override
    {
        return m_ops->ReadFile(handle, buffer, itemSize, itemCount);
    }
    uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount) override
    {
        return m_ops->WriteFile(handle, buffer, itemSize, itemCount);
    }
    bool IsEndOfFile(int handle) override { return m_ops->IsEndOfFile(handle); }
    uint32_t GetFileSize(int handle) override { return m_ops->GetFileSize(handle); }
    bool DeleteFile(const char16_t* path) override { return m_ops->DeleteFile(path); }
    bool FileCopy(const char16_t* from, const char16_t* to) override { return m_ops->FileCopy(from, to); }
    bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override
    {
        return m_ops->ReplaceFile(temp, path, backup);
    }
    // detachedReplaces false: as an engine that replaces files on the calling thread only.
    DetachedReplace PrepareReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override
    {
        return this->detachedReplaces ? m_ops->PrepareReplaceFile(temp, path, backup) : DetachedReplace();
    }
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        return m_ops->FindFileFirst(pattern, kind);
    }
    const char16_t* FindFileNext() override { return m_ops->FindFileNext(); }
    void FindFileClose() override { m_ops->FindFileClose(); }
    bool IsFileExist(const char16_t* path) override { return m_ops->IsFileExist(path); }
    bool MakeFolder(const char16_t* path) override { return m_ops->MakeFolder(path); }
    bool GetFileInfo(const char16_t* path, EngineFileInfo* info) override { return m_ops->GetFileInfo(path, info); }

private:
    std::shared_ptr<testsupport::RecordingLogger> m_log = std::make_shared<testsupport::RecordingLogger>();
    std::unique_ptr<Tarnex::EngineFileOps> m_ops;
};

using FileLayerEngine = FileLayerEngineOver<FakeFileEngine>;
