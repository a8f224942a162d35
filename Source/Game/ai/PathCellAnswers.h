// The answers a path search asks again and again of the same cells (the creature base's enter,
// ladder, climb and ground tests), kept for one slice of one creature's search: nothing in the
// world or the creature changes during a slice, so a cell's answer stays what it was when first
// asked. Overrides of these tests in species are asked each time; the base's own answer is kept.
#pragma once

#include <cstdint>

class IPathMover;
class World;

class PathCellAnswers
{
public:
    // The yes-or-no questions kept per cell.
    enum Question : uint32_t
    {
        kLadder,
        kClimb,
        kGround,
        kQuestionCount
    };

    static constexpr uint32_t kEnterKnownBit = kQuestionCount;
    static constexpr uint32_t kEnterValueShift = kEnterKnownBit + 2;
    static_assert(kEnterValueShift + 4 <= 32, "a cell's answers fit in one word");

    // One cell's answers in the current scope.
    struct Record
    {
        uint32_t stamp = 0;
        // A known bit per question and per enter variant (through doors or not).
        uint32_t known = 0;
        uint32_t values = 0;

        bool Get(Question question, bool& value) const
        {
            const uint32_t bit = 1u << question;
            value = (values & bit) != 0;
            return (known & bit) != 0;
        }
        void Set(Question question, bool value)
        {
            const uint32_t bit = 1u << question;
            known |= bit;
            values = value ? (values | bit) : (values & ~bit);
        }
        // The enter finding (a small number) of one variant (through doors or not); -1 unknown.
        int32_t GetEnter(bool throughDoors) const
        {
            const uint32_t variant = throughDoors ? 1u : 0u;
            if (!(known & (1u << (kEnterKnownBit + variant))))
                return -1;
            return static_cast<int32_t>((values >> (kEnterValueShift + 2 * variant)) & 3u);
        }
        void SetEnter(bool throughDoors, int32_t finding)
        {
            const uint32_t variant = throughDoors ? 1u : 0u;
            const uint32_t shift = kEnterValueShift + 2 * variant;
            known |= 1u << (kEnterKnownBit + variant);
            values = (values & ~(3u << shift)) | ((static_cast<uint32_t>(finding) & 3u) << shift);
        }
    };

    // Opens the scope for the mover's searches on the world (either null: none). A scope opened
    // inside another one of the same thread leaves the outer one in charge.
    class Scope
    {
    public:
        Scope(const IPathMover* mover, const World* world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_opened = false;
    };

    // Drops every answer of the open scope (none open: nothing): a caller that changed the world
    // or a creature inside a scope calls it, so that no answer from before the change is read.
    static void Forget();
    // How many times Forget was called on this thread, scope or not: an answer kept elsewhere
    // from the same tests holds while this count stays as it was (JobReachMemo).
    static uint32_t ForgetCount() { return t_forgets; }

    // The cell's record inside a scope for this mover on this world and a cell of its grid; null
    // otherwise (the caller answers as without a scope).
    static Record* For(const IPathMover* mover, const World* world, int32_t x, int32_t y)
    {
        return mover && t_scope.mover == mover ? RecordOf(world, x, y) : nullptr;
    }

private:
    // One scope at a time per thread: the path searches of a thread run one after another.
    struct ScopeState
    {
        const IPathMover* mover = nullptr;
        const World* world = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        // A record is valid in this scope when its stamp is the scope's; the grid (the thread's,
        // kept from scope to scope so that a steady game allocates nothing here) is width x height.
        uint32_t stamp = 0;
        Record* records = nullptr;
    };
    // Plain data, so that a query reads it without the thread's first-use check.
    static constinit thread_local ScopeState t_scope;
    static constinit thread_local uint32_t t_forgets;

    // A new stamp for the scope's records.
    static void NextStamp();

    static Record* RecordOf(const World* world, int32_t x, int32_t y)
    {
        ScopeState& scope = t_scope;
        if (!scope.world || scope.world != world || static_cast<uint32_t>(x) >= static_cast<uint32_t>(scope.width) ||
            static_cast<uint32_t>(y) >= static_cast<uint32_t>(scope.height))
            return nullptr;
        Record& record =
            scope.records[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(scope.width)];
        if (record.stamp != scope.stamp)
        {
            record.stamp = scope.stamp;
            record.known = 0;
            record.values = 0;
        }
        return &record;
    }
};

// Drops the open scope's answers when it goes: for a step that changes the world or a creature.
struct ForgetCellAnswers
{
    ForgetCellAnswers() = default;
    ForgetCellAnswers(const ForgetCellAnswers&) = delete;
    ForgetCellAnswers& operator=(const ForgetCellAnswers&) = delete;
    ~ForgetCellAnswers() { PathCellAnswers::Forget(); }
};
