// The immediate-mode GUI (Dear ImGui) of the debug switches, the editors and the tools: its
// context, its font atlas as an engine image, its input and its drawing through the engine's
// triangles.
#pragma once

#include "Tarnex/src/IEngine.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace ImmediateGui
{
// Creates the GUI's context with the dark colour set and the key map, and uploads its font atlas
// as an engine image; a second call does nothing. False when the atlas could not become an image (the GUI then draws untextured).
bool Setup();
// The engine's packed colour (0xAARRGGBB) of the GUI's (0xAABBGGRR).
uint32_t ToEngineColour(uint32_t colour);
// The vertices of the command list being drawn, kept between frames so that drawing allocates
// nothing once the GUI has settled.
std::vector<BatchVertex>& FrameVertices();
// Releases the atlas image and destroys the context.
void Shutdown();
bool IsReady();
// The engine image of the font atlas; -1 without one.
int32_t GetFontImage();

// The frame's input (frame time, pointer, modifiers, screen size), then the start of its frame.
void NewFrame(float dt, const vec2i& pointer, bool ctrl, bool shift, bool alt, const vec2i& screen);
// Ends the frame; it can still be drawn until the next frame starts.
void EndFrame();
// Draws the frame started last (ending it when it is not ended): one indexed triangle batch per
// command, each within its clip rectangle; a command with a user callback calls it instead
// (ImGui's reset marker excepted). Nothing when it was drawn already.
void Render();

// Pointer buttons 0 left, 1 right; the wheel in steps (positive away from the user).
void SetMouseButton(int32_t button, bool down);
void SetMouseWheel(float steps);
// Engine key codes (Windows virtual-key numbers).
void SetKey(int32_t key, bool down);
// One UTF-16 unit of typed text.
void AddCharacter(int32_t character);
// The GUI takes the pointer or the keyboard this frame.
bool WantsMouse();
bool WantsKeyboard();
// A context of its own for a modal loop that runs whole frames while a frame of the main context
// is open (the editors' file dialog): Begin switches to it (made on first use with the main
// context's font atlas, keys and colours) and keeps the main frame's state aside; End switches
// back and hands the buttons and keys held at the end to the main context, so that a release seen
// by the loop is not missed there. Nested pairs are not allowed; nothing without the GUI.
void BeginModalContext();
void EndModalContext();
bool InModalContext();
// Forgets what the GUI keeps of the tab bars of that identifier (its tabs and the selected one) in
// every window, so that the next frame builds them anew from the first tab.
void ForgetTabBar(const char* id);
} // namespace ImmediateGui

// The binding of the GUI to the engine, as the application and the tests call it.
namespace ImGuiBinding
{
// ImmediateGui::Setup.
void Init();
// Draws a frame's draw data: nothing when the display size is 0 in either direction (the clip
// rectangle then stays as it was); otherwise per command, in order, the clip rectangle set to the
// command's, then its user callback called (the reset marker excepted) or its triangles drawn as
// one indexed batch of the list's vertices from the command's first index on; the clip
// rectangle cleared at the end.
void RenderDrawLists(ImDrawData* data);
} // namespace ImGuiBinding
