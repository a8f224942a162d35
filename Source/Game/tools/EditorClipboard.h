// The editors' typed clipboard: one text with the kind of what it holds, so that a panel pastes
// only what it can take. The text also goes to the system clipboard through the GUI.
#pragma once

#include <string>

class EditorClipboard
{
public:
    // Stores both, replacing what was held, and puts the text on the system clipboard while the
    // GUI runs.
    void Set(const std::string& text, const std::string& kind);
    // The stored kind equals the one given exactly (the empty kind of a new clipboard included).
    bool HasKind(const std::string& kind) const { return m_kind == kind; }
    // The stored text when the kind matches, else the empty text.
    std::string Get(const std::string& kind) const { return HasKind(kind) ? m_text : std::string(); }

private:
    std::string m_text;
    std::string m_kind;
};
