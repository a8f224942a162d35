// The engine operations that its graphics, sound and file services carry out: each goes to the
// service, and answers the empty value while the service does not exist.
#include "Tarnex/src/EngineImpl.h"

#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/Sound/EngineSound.h"

namespace Tarnex
{
// ---------------------------------------------------------------------------------------------
// Video mode, images, materials, cursor and drawing go to the engine's graphics.

void EngineImpl::SetGraphicsScale(float scale)
{
    // m_graphics starts out null, and a call that comes before it is set is dropped, not kept for
    // later. A scale given too early has to be given again once the graphics exist.
    if (m_graphics)
        m_graphics->Video().SetGraphicsScale(scale);
}

// Two sizes travel side by side, the logic size first and the window size second. All four are
// plain ints, so a swapped pair still compiles.
void EngineImpl::SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed)
{
    if (m_graphics)
        m_graphics->Video().SetVideoMode(logicWidth, logicHeight, windowWidth, windowHeight, windowed);
}

void EngineImpl::SetVideoModeFlags(int width, int height, bool windowed)
{
    if (m_graphics)
        m_graphics->Video().SetVideoModeFlags(width, height, windowed);
}

// Without graphics none of the three outputs is written, so a caller that may run early must give
// its variables a value first. The mode flag comes back through an int pointer, although
// SetVideoMode takes it as a bool.
void EngineImpl::GetVideoMode(int* width, int* height, int* windowed)
{
    if (m_graphics)
        m_graphics->Video().GetVideoMode(width, height, windowed);
}

void EngineImpl::GetWindowSize(int* width, int* height, int* windowed)
{
    if (m_graphics)
        m_graphics->Video().GetWindowSize(width, height, windowed);
}

void EngineImpl::GetDesktopSize(int* width, int* height)
{
    if (m_graphics)
        m_graphics->Video().GetDesktopSize(width, height);
}

// A count of 0 lets a loop over the display modes end before its first GetDisplayMode call.
int EngineImpl::GetDisplayModeCount() { return m_graphics ? m_graphics->Video().GetDisplayModeCount() : 0; }

// When this answers false for want of graphics, the three outputs keep whatever the caller had in
// them, so the result has to be tested before they are read.
bool EngineImpl::GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel)
{
    return m_graphics ? m_graphics->Video().GetDisplayMode(index, width, height, bitsPerPixel) : false;
}

// No length goes with the pointers, so the caller's arrays must be at least as large as what the
// graphics service writes into them.
void EngineImpl::GetRenderStats(int* counters, int* textures)
{
    if (m_graphics)
        m_graphics->GetRenderStats(counters, textures);
}

void EngineImpl::GetResourceStats(int* counters)
{
    if (m_graphics)
        m_graphics->GetResourceStats(counters);
}

// The missing id is -1 and not 0, so a caller has to compare with -1; a plain test for zero would
// take it for an id.
int EngineImpl::LoadImageData(const char16_t* path)
{
    return m_graphics ? m_graphics->Pictures().LoadImageData(path) : -1;
}

int EngineImpl::CreateImageData(int width, int height)
{
    return m_graphics ? m_graphics->Pictures().CreateImageData(width, height) : -1;
}

bool EngineImpl::AddImageDataRef(int id) { return m_graphics ? m_graphics->Pictures().AddImageDataRef(id) : false; }

bool EngineImpl::ReleaseImageData(int id) { return m_graphics ? m_graphics->Pictures().ReleaseImageData(id) : false; }

// The engine's UnlockImageDataPixels has an empty body, so nothing is copied back or freed when
// the caller is done with this pointer.
uint32_t* EngineImpl::GetImageDataPixels(int id)
{
    return m_graphics ? m_graphics->Pictures().GetImageDataPixels(id) : nullptr;
}

bool EngineImpl::GetImageDataSize(int id, int* width, int* height)
{
    return m_graphics ? m_graphics->Pictures().GetImageDataSize(id, width, height) : false;
}

// The ids come destination first, but the positions come source first, and the one size is given
// in destination terms. In (2, 1, 0, 0, 10, 20, 32, 32) the destination is 2, the source is 1, the
// source corner is (0, 0), the destination corner is (10, 20) and the size is 32 by 32.
bool EngineImpl::CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH)
{
    return m_graphics ? m_graphics->Pictures().CopyImageDataRect(dst, src, srcX, srcY, dstX, dstY, dstW, dstH) : false;
}

// Takes a source corner but no destination corner and no size; a caller that needs to choose those
// uses CopyImageDataRect.
bool EngineImpl::CopyImageData(int dst, int src, int srcX, int srcY)
{
    return m_graphics ? m_graphics->Pictures().CopyImageData(dst, src, srcX, srcY) : false;
}

bool EngineImpl::SaveImageData(int id, const char16_t* path)
{
    return m_graphics && m_graphics->Pictures().SaveImageData(id, path);
}

// The type of the first argument picks the overload: an image data id comes here, a path goes to
// the next one. A literal 0 counts as an id, while nullptr counts as a path.
int EngineImpl::CreateImage(int imageDataId, int flags)
{
    return m_graphics ? m_graphics->Images().CreateImage(imageDataId, flags) : -1;
}

int EngineImpl::CreateImage(const char16_t* path, int flags)
{
    return m_graphics ? m_graphics->Images().CreateImage(path, flags) : -1;
}

// The two ids belong to different parts of the graphics, the first to Images() and the second to
// Pictures(). Both are ints, so the compiler does not notice them being swapped.
bool EngineImpl::UpdateImage(int imageId, int imageDataId)
{
    return m_graphics ? m_graphics->Images().UpdateImage(imageId, imageDataId) : false;
}

bool EngineImpl::AddImageRef(int id) { return m_graphics ? m_graphics->Images().AddImageRef(id) : false; }

bool EngineImpl::ReleaseImage(int id) { return m_graphics ? m_graphics->Images().ReleaseImage(id) : false; }

bool EngineImpl::GetImageSize(int id, int* width, int* height)
{
    return m_graphics ? m_graphics->Images().GetImageSize(id, width, height) : false;
}

// The 0 given without graphics cannot be told from a flag word with no bits set; GetImageSize
// answers false in that case and so tells the two apart.
int EngineImpl::GetImageFlags(int id) { return m_graphics ? m_graphics->Images().GetImageFlags(id) : 0; }

void EngineImpl::SetColor(int r, int g, int b, int a)
{
    if (m_graphics)
        m_graphics->Draw().SetColor(r, g, b, a);
}

void EngineImpl::SetColorRGB(int r, int g, int b)
{
    if (m_graphics)
        m_graphics->Draw().SetColorRGB(r, g, b);
}

// The parameter's name puts alpha first, whereas SetColor takes it last, so components cannot be
// packed in SetColor's order.
void EngineImpl::SetColorPacked(uint32_t argb)
{
    if (m_graphics)
        m_graphics->Draw().SetColorPacked(argb);
}

// The components come back as bytes although SetColor takes ints. Without graphics the four bytes
// are left as they were.
void EngineImpl::GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a)
{
    if (m_graphics)
        m_graphics->Draw().GetColor(r, g, b, a);
}

void EngineImpl::DrawPoint(float x, float y)
{
    if (m_graphics)
        m_graphics->Draw().DrawPoint(x, y);
}

void EngineImpl::DrawPointColored(float x, float y, uint32_t argb)
{
    if (m_graphics)
        m_graphics->Draw().DrawPointColored(x, y, argb);
}

void EngineImpl::DrawLine(float x1, float y1, float x2, float y2)
{
    if (m_graphics)
        m_graphics->Draw().DrawLine(x1, y1, x2, y2);
}

// Each colour follows the end point it belongs to, so the second point starts at the fourth
// argument and not at the third.
void EngineImpl::DrawLineColored(float x1, float y1, uint32_t argb1, float x2, float y2, uint32_t argb2)
{
    if (m_graphics)
        m_graphics->Draw().DrawLineColored(x1, y1, argb1, x2, y2, argb2);
}

// The id goes on unchecked, so a -1 from a failed CreateImage reaches the drawing service as it
// is.
void EngineImpl::DrawImage(int image, float x, float y, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImage(image, x, y, flip);
}

void EngineImpl::DrawImageRect(int image, float x, float y, int srcX, int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImageRect(image, x, y, srcX, srcY, srcW, srcH, flip);
}

void EngineImpl::DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                             float originY, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImageEx(image, x, y, angle, scaleX, scaleY, originX, originY, flip);
}

void EngineImpl::DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImageRotated(image, x, y, angle, scaleX, scaleY, flip);
}

// The source rectangle sits between the origin and the flip. Ints and floats convert into each
// other silently, so an argument in the wrong place still compiles and shows up just as a wrong
// picture.
void EngineImpl::DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                                 float originY, int srcX, int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImageRectEx(image, x, y, angle, scaleX, scaleY, originX, originY, srcX, srcY, srcW, srcH,
                                           flip);
}

void EngineImpl::DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int srcX,
                                      int srcY, int srcW, int srcH, int flip)
{
    if (m_graphics)
        m_graphics->Draw().DrawImageRectRotated(image, x, y, angle, scaleX, scaleY, srcX, srcY, srcW, srcH, flip);
}

void EngineImpl::SetClipRect(int x, int y, int w, int h)
{
    if (m_graphics)
        m_graphics->Draw().SetClipRect(x, y, w, h);
}

void EngineImpl::SetMaterial(int material)
{
    if (m_graphics)
        m_graphics->Materials().SetMaterial(material);
}

// The fallback is 1, unlike the -1 of CreateMaterial, so a caller that saves the current material
// to restore it later holds 1 and not the failure value.
int EngineImpl::GetMaterial() { return m_graphics ? m_graphics->Materials().GetMaterial() : 1; }

int EngineImpl::CreateMaterial() { return m_graphics ? m_graphics->Materials().CreateMaterial() : -1; }

void EngineImpl::SetMaterialBlend(int material, int sourceFactor, int destinationFactor)
{
    if (m_graphics)
        m_graphics->Materials().SetMaterialBlend(material, sourceFactor, destinationFactor);
}

void EngineImpl::SetCursorCustom(int imageDataId, uint8_t hotX, uint8_t hotY)
{
    if (m_graphics)
        m_graphics->Cursors().SetCursorCustom(imageDataId, hotX, hotY);
}

bool EngineImpl::HasCustomCursor() { return m_graphics ? m_graphics->Cursors().HasCustomCursor() : false; }

void EngineImpl::ShowCursor(bool show)
{
    if (m_graphics)
        m_graphics->Cursors().ShowCursor(show);
}

// Without graphics this stays false even after ShowCursor(true), because that request was dropped.
bool EngineImpl::IsCursorShown() { return m_graphics ? m_graphics->Cursors().IsCursorShown() : false; }

// The capture comes from Pictures(), the part that handles image data, and not from Images(), so
// its result is not an id for the DrawImage calls.
int EngineImpl::ScreenCapture() { return m_graphics ? m_graphics->Pictures().ScreenCapture() : -1; }

// The arrays run in parallel and carry no count: corner i is (xs[i], ys[i]), and three of each are
// needed. The corners (0, 0), (10, 0) and (0, 10) are passed as xs = {0, 10, 0} and ys = {0, 0,
// 10}.
void EngineImpl::DrawTriangle(const float* xs, const float* ys)
{
    if (m_graphics)
        m_graphics->Draw().DrawTriangle(xs, ys);
}

void EngineImpl::DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    if (m_graphics)
        m_graphics->Draw().DrawTriangleTextured(xs, ys, image, us, vs);
}

// As for the triangle, but with four entries in each array; a three-entry array would be read past
// its end.
void EngineImpl::DrawQuad(const float* xs, const float* ys)
{
    if (m_graphics)
        m_graphics->Draw().DrawQuad(xs, ys);
}

void EngineImpl::DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs)
{
    if (m_graphics)
        m_graphics->Draw().DrawQuadTextured(xs, ys, image, us, vs);
}

void EngineImpl::DrawTriangleColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->Draw().DrawTriangleColored(xs, ys, colors);
}

void EngineImpl::DrawTriangleTexturedColored(const float* xs, const float* ys, int image, const float* us,
                                             const float* vs, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->Draw().DrawTriangleTexturedColored(xs, ys, image, us, vs, colors);
}

void EngineImpl::DrawQuadColored(const float* xs, const float* ys, const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->Draw().DrawQuadColored(xs, ys, colors);
}

void EngineImpl::DrawQuadTexturedColored(const float* xs, const float* ys, int image, const float* us, const float* vs,
                                         const uint32_t* colors)
{
    if (m_graphics)
        m_graphics->Draw().DrawQuadTexturedColored(xs, ys, image, us, vs, colors);
}

// indexCount has 16 bits, so one call takes at most 65535 indices. A larger count is cut down
// before it gets here: 70000 arrives as 70000 - 65536 = 4464, and the rest of the batch is lost
// without an error. Longer batches have to be split by the caller.
void EngineImpl::DrawBatchIndexed(int image, int kind, const BatchVertex* vertices, int vertexCount,
                                  const uint16_t* indices, uint16_t indexCount)
{
    if (m_graphics)
        m_graphics->Draw().DrawBatchIndexed(image, kind, vertices, vertexCount, indices, indexCount);
}

// count is the number of TexturedQuad entries, not of their corners.
void EngineImpl::DrawQuadsTextured(int image, const TexturedQuad* quads, int count)
{
    if (m_graphics)
        m_graphics->Draw().DrawQuadsTextured(image, quads, count);
}

int EngineImpl::GetMaxTextureSize(int* width, int* height)
{
    return m_graphics ? m_graphics->GetMaxTextureSize(width, height) : 0;
}

void EngineImpl::DebugOutput(const char16_t* text)
{
    if (m_graphics)
        m_graphics->DebugOutput(text);
}

// The frame counters live in the engine's m_fps, so they are handed to the overlay anew on each
// call.
void EngineImpl::DrawDebugOverlay()
{
    if (!m_graphics)
        return;
    // The counters go in ahead of the draw; the other way round, the overlay would draw with the
    // figures of the call before.
    m_graphics->Overlay().SetFrameCounters(m_fps.renderedFrames, m_fps.updateSteps);
    m_graphics->Overlay().DrawDebugOverlay();
}

// ---------------------------------------------------------------------------------------------
// Sound and music go to the engine's sound service.

int EngineImpl::LoadSound(const char16_t* fileName) { return m_sound ? m_sound->LoadSound(fileName) : -1; }

void EngineImpl::ReleaseAllSounds()
{
    if (m_sound)
        m_sound->ReleaseAllSounds();
}

bool EngineImpl::ReleaseSound(int sample) { return m_sound ? m_sound->ReleaseSound(sample) : false; }

void EngineImpl::PlaySound(int sample)
{
    if (m_sound)
        m_sound->PlaySound(sample);
}

// Takes a sample id and gives back a channel id. The channel calls below expect the latter, and as
// both are ints the compiler cannot tell them apart.
int EngineImpl::CreateSoundChannel(int sample) { return m_sound ? m_sound->CreateSoundChannel(sample) : -1; }

bool EngineImpl::ReleaseSoundChannel(int channel) { return m_sound ? m_sound->ReleaseSoundChannel(channel) : false; }

void EngineImpl::PlaySoundChannel(int channel, float volume, bool autoRelease)
{
    if (m_sound)
        m_sound->PlaySoundChannel(channel, volume, autoRelease);
}

void EngineImpl::StopSoundChannel(int channel)
{
    if (m_sound)
        m_sound->StopSoundChannel(channel);
}

bool EngineImpl::IsSoundChannelPlaying(int channel)
{
    return m_sound ? m_sound->IsSoundChannelPlaying(channel) : false;
}

void EngineImpl::SetSoundChannelVolume(int channel, float volume)
{
    if (m_sound)
        m_sound->SetSoundChannelVolume(channel, volume);
}

float EngineImpl::GetSoundChannelVolume(int channel)
{
    return m_sound ? m_sound->GetSoundChannelVolume(channel) : 0.0f;
}

void EngineImpl::SetSoundChannelPan(int channel, float pan)
{
    if (m_sound)
        m_sound->SetSoundChannelPan(channel, pan);
}

float EngineImpl::GetSoundChannelPan(int channel) { return m_sound ? m_sound->GetSoundChannelPan(channel) : 0.0f; }

void EngineImpl::SetSoundVolume(float volume)
{
    if (m_sound)
        m_sound->SetSoundVolume(volume);
}

// The master volume falls back to 1.0, where a single channel falls back to 0.0, so code that
// multiplies by it before the sound exists changes nothing. A SetSoundVolume(0.5f) made that early
// is dropped, and this still answers 1.0.
float EngineImpl::GetSoundVolume() { return m_sound ? m_sound->GetSoundVolume() : 1.0f; }

int EngineImpl::LoadMusic(const char16_t* fileName) { return m_sound ? m_sound->LoadMusic(fileName) : -1; }

void EngineImpl::ReleaseAllMusic()
{
    if (m_sound)
        m_sound->ReleaseAllMusic();
}

bool EngineImpl::ReleaseMusic(int music) { return m_sound ? m_sound->ReleaseMusic(music) : false; }

void EngineImpl::PlayMusic(int music, float startSeconds, bool loop)
{
    if (m_sound)
        m_sound->PlayMusic(music, startSeconds, loop);
}

void EngineImpl::StopMusic(int music)
{
    if (m_sound)
        m_sound->StopMusic(music);
}

void EngineImpl::PauseMusic(int music)
{
    if (m_sound)
        m_sound->PauseMusic(music);
}

void EngineImpl::ResumeMusic(int music)
{
    if (m_sound)
        m_sound->ResumeMusic(music);
}

bool EngineImpl::IsMusicPlaying(int music) { return m_sound ? m_sound->IsMusicPlaying(music) : false; }

void EngineImpl::SetMusicVolume(float volume)
{
    if (m_sound)
        m_sound->SetMusicVolume(volume);
}

void EngineImpl::SetMusicTrackVolume(int music, float volume)
{
    if (m_sound)
        m_sound->SetMusicTrackVolume(music, volume);
}

// Falls back to 1.0 like the master sound volume, while GetMusicTrackVolume falls back to 0.0.
float EngineImpl::GetMusicVolume() { return m_sound ? m_sound->GetMusicVolume() : 1.0f; }

float EngineImpl::GetMusicTrackVolume(int music) { return m_sound ? m_sound->GetMusicTrackVolume(music) : 0.0f; }

// The target volume comes before the duration; both are floats, so swapping them compiles.
void EngineImpl::SlideMusicVolume(int music, float target, float seconds)
{
    if (m_sound)
        m_sound->SlideMusicVolume(music, target, seconds);
}

void EngineImpl::SetMusicPosition(int music, float seconds)
{
    if (m_sound)
        m_sound->SetMusicPosition(music, seconds);
}

float EngineImpl::GetMusicPosition(int music) { return m_sound ? m_sound->GetMusicPosition(music) : 0.0f; }

// Without a sound service both the position and the length are 0, and a progress worked out as
// position / length would be 0 / 0, which is not a number. Test the length before dividing.
float EngineImpl::GetMusicLength(int music) { return m_sound ? m_sound->GetMusicLength(music) : 0.0f; }

// ---------------------------------------------------------------------------------------------
// Files and text

int EngineImpl::OpenFile(const char16_t* path, int mode) { return m_fileOps ? m_fileOps->OpenFile(path, mode) : -1; }

bool EngineImpl::GetFileDateTime(const char16_t* path, EngineDate* date, EngineTime* time)
{
    return m_fileOps && m_fileOps->GetFileDateTime(path, date, time);
}

bool EngineImpl::CloseFile(int handle) { return m_fileOps && m_fileOps->CloseFile(handle); }

int EngineImpl::SeekFile(int handle, int32_t offset, int origin)
{
    return m_fileOps ? m_fileOps->SeekFile(handle, offset, origin) : -1;
}

// The buffer's size is not passed on its own, so it must hold itemSize * itemCount bytes: 256
// items of 4 bytes need 1024.
uint32_t EngineImpl::ReadFile(int handle, void* buffer, int itemSize, int itemCount)
{
    return m_fileOps ? m_fileOps->ReadFile(handle, buffer, itemSize, itemCount) : 0;
}

uint32_t EngineImpl::WriteFile(int handle, const void* buffer, int itemSize, int itemCount)
{
    return m_fileOps ? m_fileOps->WriteFile(handle, buffer, itemSize, itemCount) : 0;
}

// The one file query here that answers true without its service. ReadFile gives 0 in that case, so
// a loop that reads until the end of the file would otherwise spin for ever.
bool EngineImpl::IsEndOfFile(int handle) { return !m_fileOps || m_fileOps->IsEndOfFile(handle); }

// A 0 may also stand for an empty file, so it does not show by itself that the call failed.
uint32_t EngineImpl::GetFileSize(int handle) { return m_fileOps ? m_fileOps->GetFileSize(handle) : 0; }

bool EngineImpl::DeleteFile(const char16_t* path) { return m_fileOps && m_fileOps->DeleteFile(path); }

bool EngineImpl::FileCopy(const char16_t* from, const char16_t* to)
{
    return m_fileOps && m_fileOps->FileCopy(from, to);
}

const char16_t* EngineImpl::FindFileFirst(const char16_t* pattern, int kind)
{
    return m_fileOps ? m_fileOps->FindFileFirst(pattern, kind) : nullptr;
}

// No search handle is passed, so the place in the search is kept behind m_fileOps, and a caller
// cannot say which of two searches it wants to continue.
const char16_t* EngineImpl::FindFileNext() { return m_fileOps ? m_fileOps->FindFileNext() : nullptr; }

void EngineImpl::FindFileClose()
{
    if (m_fileOps)
        m_fileOps->FindFileClose();
}

bool EngineImpl::AddPack(const char16_t* path, const char* password)
{
    if (!m_fileOps)
    {
        // The other file operations fail silently without the service. This one leaves a log line,
        // since a pack that was not mounted would otherwise show up later, as files that cannot be
        // found.
        LogUnimplemented("AddPack");
        return false;
    }
    return m_fileOps->AddPack(path, password);
}

// False also means that the file service does not exist yet, so an early false is no proof that
// the file is missing.
bool EngineImpl::IsFileExist(const char16_t* path) { return m_fileOps && m_fileOps->IsFileExist(path); }

bool EngineImpl::IsFileExistInFS(const char16_t* path) { return m_fileOps && m_fileOps->IsFileExistInFS(path); }

bool EngineImpl::MakeFolder(const char16_t* path) { return m_fileOps && m_fileOps->MakeFolder(path); }

bool EngineImpl::GetFileInfo(const char16_t* path, EngineFileInfo* info)
{
    return m_fileOps && m_fileOps->GetFileInfo(path, info);
}

// All three paths have the same type and are told apart by order alone: the temporary file, the
// file to replace, then the backup.
bool EngineImpl::ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup)
{
    return m_fileOps && m_fileOps->ReplaceFile(temp, path, backup);
}

DetachedReplace EngineImpl::PrepareReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup)
{
    // The result is an object and not a bool, so without the service the caller gets a
    // default-constructed DetachedReplace in place of a failure code.
    return m_fileOps ? m_fileOps->PrepareReplaceFile(temp, path, backup) : DetachedReplace();
}
} // namespace Tarnex
