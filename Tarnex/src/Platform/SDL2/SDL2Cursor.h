// A mouse cursor owning its SDL cursor.
#pragma once

#include "Tarnex/src/Platform/ICursor.h"

// Ties an SDL cursor's lifetime to one object that cannot be copied, since two copies would free
// the same handle twice.
struct SDL_Cursor;

namespace Tarnex
{
class SDL2Cursor final : public AbstractCursor
{
public:
    explicit SDL2Cursor(SDL_Cursor* cursor) : m_cursor(cursor) {}
    ~SDL2Cursor() override;
    SDL2Cursor(const SDL2Cursor&) = delete;
    SDL2Cursor& operator=(const SDL2Cursor&) = delete;

    SDL_Cursor* GetHandle() const { return m_cursor; }

private:
    SDL_Cursor* m_cursor = nullptr;
};
} // namespace Tarnex
