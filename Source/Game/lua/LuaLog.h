// The script log "lua.log" in the user folder, and the name of the mod whose script runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The mod whose script is running or about to run: "default" or empty for the base game. The
// game script and the generation hook set it; the functions that open the calling mod's files
// read it. One per program.
inline std::string CurrentScriptMod;

// Writes one entry (the text, then "\n") to lua.log in the user folder through the engine's file
// layer. The first entry of a run empties the file, every later one is appended. A run writes at
// most kLuaLogLimit bytes: the entry that would pass it is replaced by one line saying so, and
// later entries are dropped, so that a script printing every frame cannot fill the disk. An entry
// that cannot be written is lost; the caller goes on.
void AppendLuaLog(std::string_view text);

// The most bytes of entries one run writes to lua.log.
constexpr int64_t kLuaLogLimit = 4 * 1024 * 1024;

// What a new program run does to the log: the next entry empties the file again and the byte
// count starts from zero (tests stand for a restart with it).
void StartNewLuaLogRun();
