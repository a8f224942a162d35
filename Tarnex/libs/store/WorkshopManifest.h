// The manifest of one item of the offline store's local workshop: a UTF-8 text file
// ("manifest.txt" in the item's folder) of "key=value" lines. Keys: "id" (decimal, not 0), "title",
// "description", "tag" (one key-value tag each, "key=value"; repeated keys stay in file order),
// "preview" and "content" (paths relative to the item's folder; "content" by default),
// "subscribed" (0 or 1) and "owner" (the publisher's account number, 0 for none). In values "\n"
// stands for a line break, "\r" for a carriage return and "\\" for a backslash. Empty lines and lines starting with '#' are
// skipped; unknown keys are ignored, so that later fields can be added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Store
{
struct WorkshopManifest
{
    // The longest manifest file the store reads.
    static constexpr size_t kMaxFileSize = 64 * 1024;
    // Limits of what a manifest may hold; a manifest beyond them is refused.
    static constexpr size_t kMaxTitle = 128;
    static constexpr size_t kMaxDescription = 8000;
    static constexpr size_t kMaxTags = 100;
    static constexpr size_t kMaxTagText = 255;
    static constexpr size_t kMaxPath = 260;

    uint64_t id = 0;
    std::string title;
    std::string description;
    std::vector<std::pair<std::string, std::string>> tags;
    std::string preview;
    std::string content = "content";
    bool subscribed = false;
    uint32_t owner = 0;
};

// Reads a manifest; false with a reason in error for a text that is not one (no id, a value over
// its limit, a path that is not relative inside the item's folder, a malformed line).
bool ParseWorkshopManifest(std::string_view text, WorkshopManifest& out, std::string& error);
// The text ParseWorkshopManifest reads back as the same manifest.
std::string FormatWorkshopManifest(const WorkshopManifest& manifest);
} // namespace Store
