// The editors' typed clipboard: one content text with the kind of what it holds, so that a panel
// pastes only what it can take.
#pragma once

#include <string>

class EditorClipboard
{
public:
    // Stores both, replacing what was held.
    void Copy(const std::string& content, const std::string& kind);
    // The stored kind equals the one given (the empty kind of a new clipboard included).
    bool HasKind(const std::string& kind) const { return m_kind == kind; }
    // The stored content when the kind matches, else the empty text.
    std::string Paste(const std::string& kind) const { return HasKind(kind) ? m_content : std::string(); }

private:
    std::string m_content;
    std::string m_kind;
};
