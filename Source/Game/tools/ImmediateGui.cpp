// The immediate-mode GUI over the engine: input in, triangles out.
#include "Source/Game/tools/ImmediateGui.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace ImmediateGui
{
namespace
{
bool s_ready = false;
int32_t s_fontImage = -1;
// NewFrame started a frame that Render has not drawn yet; EndFrame ended it.
bool s_frameStarted = false;
bool s_frameEnded = false;
// Reused every frame so that drawing allocates nothing once the GUI has settled.
std::vector<BatchVertex> s_vertices;
// Tab bars to forget before the next frame: never in the middle of one, where the GUI may be
// inside the very tab bar.
std::vector<std::string> s_forgottenTabBars;
// The modal loop's context and what it keeps of the main context while it runs.
ImGuiContext* s_modalContext = nullptr;
ImGuiContext* s_mainContext = nullptr;
bool s_mainFrameStarted = false;
bool s_mainFrameEnded = false;

void ForgetQueuedTabBars()
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context)
        return;
    for (const std::string& id : s_forgottenTabBars)
        // A tab bar's key is its identifier hashed over its window's; one pass over every window
        // finds it wherever it was shown.
        for (ImGuiWindow* window : context->Windows)
        {
            const ImGuiID key = ImHashStr(id.c_str(), 0, window->ID);
            if (ImGuiTabBar* bar = context->TabBars.GetByKey(key))
                context->TabBars.Remove(key, bar);
        }
    s_forgottenTabBars.clear();
}

// The engine key code of each GUI key it needs for text fields and navigation. In the engine's
// codes page up is 34 and page down 33; insert and space stay unmapped, so the GUI never sees
// them as pressed keys.
void MapKeys(ImGuiIO& io)
{
    struct Entry
    {
        ImGuiKey key;
        int code;
    };
    static constexpr Entry kKeys[] = {
        {ImGuiKey_Tab, 9},        {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
        {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 34},    {ImGuiKey_PageDown, 33},   {ImGuiKey_Home, 36},
        {ImGuiKey_End, 35},       {ImGuiKey_Delete, 46},    {ImGuiKey_Backspace, 8},   {ImGuiKey_Enter, 13},
        {ImGuiKey_Escape, 27},    {ImGuiKey_A, 65},         {ImGuiKey_C, 67},          {ImGuiKey_V, 86},
        {ImGuiKey_X, 88},         {ImGuiKey_Y, 89},         {ImGuiKey_Z, 90},
    };
    for (const Entry& e : kKeys)
        io.KeyMap[e.key] = e.code;
}

// The font atlas as 32-bit pixels with alpha, red, green, blue from the top byte down.
int32_t UploadFontAtlas(ImGuiIO& io)
{
    IEngine* engine = engGetEngine();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (!engine || !pixels || width <= 0 || height <= 0)
        return -1;
    const int data = engine->CreateImageData(width, height);
    if (data < 0)
        return -1;
    if (uint32_t* target = engine->GetImageDataPixels(data))
    {
        for (int i = 0; i < width * height; ++i)
        {
            const unsigned char* p = pixels + 4 * i;
            target[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
        engine->UnlockImageDataPixels(data);
    }
    const int image = engine->CreateImage(data, 0);
    engine->ReleaseImageData(data);
    return image;
}
} // namespace

uint32_t ToEngineColour(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0x00FF0000u) >> 16) | ((c & 0x000000FFu) << 16);
}

std::vector<BatchVertex>& FrameVertices() { return s_vertices; }

bool Setup()
{
    if (s_ready)
        return s_fontImage >= 0;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The game keeps no GUI layout file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    MapKeys(io);
    ImGui::StyleColorsDark();
    s_fontImage = UploadFontAtlas(io);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(s_fontImage)));
    s_ready = true;
    return s_fontImage >= 0;
}

void Shutdown()
{
    if (!s_ready)
        return;
    if (s_frameStarted && !s_frameEnded)
        ImGui::EndFrame();
    s_frameStarted = false;
    if (s_mainContext)
        EndModalContext();
    if (s_modalContext)
    {
        ImGuiContext* main = ImGui::GetCurrentContext();
        ImGui::DestroyContext(s_modalContext);
        ImGui::SetCurrentContext(main);
        s_modalContext = nullptr;
    }
    if (IEngine* engine = engGetEngine(); engine && s_fontImage >= 0)
        engine->ReleaseImage(s_fontImage);
    s_fontImage = -1;
    ImGui::DestroyContext();
    s_ready = false;
    s_vertices.clear();
    s_forgottenTabBars.clear();
    s_vertices.shrink_to_fit();
}

void BeginModalContext()
{
    if (!s_ready || s_mainContext)
        return;
    s_mainContext = ImGui::GetCurrentContext();
    s_mainFrameStarted = s_frameStarted;
    s_mainFrameEnded = s_frameEnded;
    if (!s_modalContext)
    {
        s_modalContext = ImGui::CreateContext(ImGui::GetIO().Fonts);
        ImGui::SetCurrentContext(s_modalContext);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        MapKeys(io);
        ImGui::StyleColorsDark();
    }
    ImGui::SetCurrentContext(s_modalContext);
    s_frameStarted = false;
    s_frameEnded = false;
}

void EndModalContext()
{
    if (!s_mainContext)
        return;
    if (s_frameStarted && !s_frameEnded)
        ImGui::EndFrame();
    const ImGuiIO& modal = ImGui::GetIO();
    bool mouse[2] = {modal.MouseDown[0], modal.MouseDown[1]};
    bool keys[IM_ARRAYSIZE(ImGuiIO::KeysDown)];
    std::copy(std::begin(modal.KeysDown), std::end(modal.KeysDown), keys);
    ImGui::SetCurrentContext(s_mainContext);
    s_mainContext = nullptr;
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = mouse[0];
    io.MouseDown[1] = mouse[1];
    std::copy(std::begin(keys), std::end(keys), io.KeysDown);
    s_frameStarted = s_mainFrameStarted;
    s_frameEnded = s_mainFrameEnded;
}

bool InModalContext() { return s_mainContext != nullptr; }

bool IsReady() { return s_ready; }

int32_t GetFontImage() { return s_fontImage; }

void NewFrame(float dt, const vec2i& pointer, bool ctrl, bool shift, bool alt, const vec2i& screen)
{
    if (!s_ready)
        return;
    if (s_frameStarted && !s_frameEnded)
        ImGui::EndFrame();
    ForgetQueuedTabBars();
    ImGuiIO& io = ImGui::GetIO();
    // The GUI refuses a frame of no time. A screen of no size draws nothing (RenderDrawLists).
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    io.DisplaySize = ImVec2(static_cast<float>(std::max(screen.x, 0)), static_cast<float>(std::max(screen.y, 0)));
    io.MousePos = ImVec2(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    ImGui::NewFrame();
    s_frameStarted = true;
    s_frameEnded = false;
}

void EndFrame()
{
    if (!s_ready || !s_frameStarted || s_frameEnded)
        return;
    ImGui::EndFrame();
    s_frameEnded = true;
    // The wheel counts for one frame.
    ImGui::GetIO().MouseWheel = 0.0f;
}

void Render()
{
    IEngine* engine = engGetEngine();
    if (!s_ready || !s_frameStarted || !engine)
        return;
    // Ends the frame when it is not ended yet.
    ImGui::Render();
    s_frameStarted = false;
    ImGui::GetIO().MouseWheel = 0.0f;
    ImGuiBinding::RenderDrawLists(ImGui::GetDrawData());
}

void SetMouseButton(int32_t button, bool down)
{
    if (s_ready && button >= 0 && button < 2)
        ImGui::GetIO().MouseDown[button] = down;
}

void SetMouseWheel(float steps)
{
    if (s_ready)
        ImGui::GetIO().MouseWheel = steps;
}

void SetKey(int32_t key, bool down)
{
    if (s_ready && key >= 0 && key < static_cast<int32_t>(IM_ARRAYSIZE(ImGuiIO::KeysDown)))
        ImGui::GetIO().KeysDown[key] = down;
}

void AddCharacter(int32_t character)
{
    if (s_ready && character > 0)
        ImGui::GetIO().AddInputCharacterUTF16(static_cast<ImWchar16>(character & 0xFFFF));
}

bool WantsMouse() { return s_ready && ImGui::GetIO().WantCaptureMouse; }

bool WantsKeyboard() { return s_ready && ImGui::GetIO().WantCaptureKeyboard; }

void ForgetTabBar(const char* id)
{
    if (s_ready && id)
        s_forgottenTabBars.emplace_back(id);
}
} // namespace ImmediateGui

namespace ImGuiBinding
{
void Init() { ImmediateGui::Setup(); }

void RenderDrawLists(ImDrawData* data)
{
    IEngine* engine = engGetEngine();
    if (!data || !engine || !ImGui::GetCurrentContext())
        return;
    const ImGuiIO& io = ImGui::GetIO();
    if (static_cast<int>(io.DisplaySize.x * io.DisplayFramebufferScale.x) == 0 ||
        static_cast<int>(io.DisplaySize.y * io.DisplayFramebufferScale.y) == 0)
        return;
    data->ScaleClipRects(io.DisplayFramebufferScale);
    std::vector<BatchVertex>& vertices = ImmediateGui::FrameVertices();
    for (int n = 0; n < data->CmdListsCount; ++n)
    {
        const ImDrawList* list = data->CmdLists[n];
        vertices.resize(static_cast<size_t>(list->VtxBuffer.Size));
        for (int i = 0; i < list->VtxBuffer.Size; ++i)
        {
            const ImDrawVert& v = list->VtxBuffer[i];
            vertices[static_cast<size_t>(i)] =
                BatchVertex{v.pos.x, v.pos.y, v.uv.x, v.uv.y, ImmediateGui::ToEngineColour(v.col)};
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer)
        {
            const ImVec4& clip = cmd.ClipRect;
            engine->SetClipRect(static_cast<int>(clip.x), static_cast<int>(clip.y), static_cast<int>(clip.z - clip.x),
                                static_cast<int>(clip.w - clip.y));
            if (cmd.UserCallback)
            {
                // A window's own drawing (the editors' previews) in its place among the commands;
                // the reset marker is no function.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
            }
            else if (cmd.ElemCount >= 3 &&
                     static_cast<size_t>(cmd.IdxOffset) + cmd.ElemCount <= static_cast<size_t>(list->IdxBuffer.Size))
            {
                // Each command names where its indices start: the commands need not follow their
                // indices in order (a modal window's dimmed backdrop is moved to the front of its
                // list), so counting them up from the first would draw a later command's triangles.
                const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
                const int image = static_cast<int>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
                const int vertexCount = list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset);
                // The batch counts triangles in 16 bits: a long command goes in pieces.
                for (unsigned done = 0; done < cmd.ElemCount / 3;)
                {
                    const unsigned triangles = std::min(cmd.ElemCount / 3 - done, 0xFFFFu);
                    engine->DrawBatchIndexed(image, 3, vertices.data() + cmd.VtxOffset, vertexCount, indices + 3 * done,
                                             static_cast<uint16_t>(triangles));
                    done += triangles;
                }
            }
        }
    }
    engine->SetClipRect(0, 0, 0, 0);
}
} // namespace ImGuiBinding
