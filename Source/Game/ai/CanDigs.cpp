// The monster dig tracker.
#include "Source/Game/ai/CanDigs.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/CellMarks.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <algorithm>

namespace
{
// Carries one monster's dig of a single cell from claim to end. AddDigCell stores the target and
// pushes the owner's states, the first Update in the digging state reads the front block and marks
// the cell with its strength, and StrikeBlock then wears that down through the world. FinishDig or
// Cancel restores the pushed states and clears the target. The constructor and destructor keep
// every live tracker in one static list, which StrikeBlock walks to count the monsters sharing a
// cell.
std::vector<CanDigs*>& Trackers()
{
    static std::vector<CanDigs*> s_trackers;
    return s_trackers;
}
} // namespace

CanDigs::CanDigs(AI* owner) : m_owner(owner) { Trackers().push_back(this); }

CanDigs::~CanDigs()
{
    // Leaving the list here keeps StrikeBlock and GetAll from meeting a pointer to a destroyed
    // tracker.
    std::vector<CanDigs*>& trackers = Trackers();
    trackers.erase(std::remove(trackers.begin(), trackers.end(), this), trackers.end());
}

const std::vector<CanDigs*>& CanDigs::GetAll() { return Trackers(); }

void CanDigs::AddDigCell(const vec2i& cell)
{
    m_target = cell;
    if (m_owner)
    {
        // Pushed before any state change, so that the later RestoreStates brings back what the
        // creature did before the dig.
        m_owner->GetStateStack().PushStates();
        const int32_t column = m_owner->GetPositionCell().x;
        if (cell.x == column)
            m_owner->ChangeState(kStateDigging);
        else if (cell.x < column)
            m_owner->EnterState19(kStateDigging);
        else
            m_owner->EnterState20(kStateDigging);
    }
    m_readBlock = 1;
}

void CanDigs::Update(float dt)
{
    (void)dt;
    // Until the owner reaches the digging state nothing is read, and m_readBlock stays set for the
    // first update that finds it there.
    if (!m_owner || m_owner->GetState() != kStateDigging)
        return;
    World* world = m_owner->GetMoveWorld();
    if (!world)
        return;
    const CellPos cell{m_target.x, m_target.y};
    if (m_readBlock)
    {
        const BlockType* block = world->GetFrontBlock(cell.x, cell.y);
        if (!block)
        {
            Cancel();
            return;
        }
        m_blockIndex = world->GetFrontBlockIndex(cell.x, cell.y);
        m_readBlock = 0;
        float strength = block->GetTotalExtract();
        // The wall behind adds half its own strength, at most as much as the front block's: front
        // 10 with wall 8 gives 14, front 10 with wall 30 gives 20.
        if (const BlockType* wall = world->GetBackBlock(cell.x, cell.y))
            strength += std::min(strength, std::max(0.0f, wall->GetTotalExtract() / 2.0f));
        const Config* config = Config::InstanceIfExists();
        strength *= config ? config->houseoutblocksdurabilityratio : 1.0f;
        world->MarkCellForStrike(cell, strength);
        return;
    }
    // Touched, so the mark does not lapse while the monster keeps at it.
    if (CellMark* mark = world->GetCellMarks().Find(world->CellToIndex(cell.x, cell.y)))
        mark->sinceStrike = 0.0f;
    // Another block in the cell than the one measured makes the mark's strength meaningless, so
    // the dig ends.
    if (world->GetFrontBlockIndex(cell.x, cell.y) != m_blockIndex)
        Cancel();
}

float CanDigs::StrikeStrength(float strength, int32_t diggers, float factor)
{
    // More diggers weaken each single strike: strength 10 with factor 1 gives about 1.58 for one
    // digger and 1 for twelve.
    return factor * 0.2f * strength / ((static_cast<float>(diggers) + 3.0f) / 15.0f + 1.0f);
}

bool CanDigs::StrikeBlock(float strength)
{
    World* world = m_owner ? m_owner->GetMoveWorld() : nullptr;
    if (!world)
        return false;
    int32_t diggers = 0;
    for (const CanDigs* tracker : Trackers())
        if (tracker->m_owner && tracker->m_owner->GetState() == kStateDigging && tracker->m_target == m_target)
            ++diggers;
    float factor = 1.0f;
    const Config* config = Config::InstanceIfExists();
    const int32_t most = config ? config->monsterscrashmaxcount : 0;
    if (diggers == 0)
        diggers = 1;
    else if (most < diggers)
    {
        // Above the limit the strikes together weigh as much as those of the permitted number:
        // with a limit of 4 and 6 diggers, each strikes as one of 4, times 4/6.
        factor = static_cast<float>(most) / static_cast<float>(diggers);
        diggers = most;
    }
    const CellPos cell{m_target.x, m_target.y};
    if (world->StrikeBlock(cell, StrikeStrength(strength, diggers, factor)))
    {
        world->CompleteCellMark(cell, 0);
        // Only the block that Update measured is crashed; one that replaced it since is left
        // standing.
        if (m_blockIndex >= 0 && world->GetFrontBlockIndex(cell.x, cell.y) == m_blockIndex)
            world->CrashBlock(cell.x, cell.y, m_blockIndex, 0, 0, false, m_owner->AcceptsBlockType(m_blockIndex));
        FinishDig();
        return true;
    }
    // A mark still in place means that the block holds and the dig goes on. Without it the dig
    // ends, also with false.
    if (world->GetCellFlags(cell.x, cell.y) & kMarkFlag)
        return false;
    world->CompleteCellMark(cell, 0);
    FinishDig();
    return false;
}

void CanDigs::FinishDig()
{
    // The only caller, StrikeBlock, has already checked the owner. If the restored state is
    // digging again, it is replaced, since the target is gone.
    m_owner->GetStateStack().RestoreStates();
    m_target = vec2i(0, 0);
    if (m_owner->GetState() == kStateDigging)
        m_owner->SetState(4);
}

void CanDigs::Cancel()
{
    if (m_owner)
        m_owner->GetStateStack().RestoreStates();
    m_target = vec2i(0, 0);
}

bool CanDigs::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, m_savedValue);
    // The write stands before "&& ok", so a failed field does not skip the later ones.
    ok = FileUtils::WriteRaw8(stream, m_readBlock) && ok;
    ok = FileUtils::WriteInt(stream, m_blockIndex) && ok;
    ok = FileUtils::WriteRaw8(stream, m_savedByte) && ok;
    ok = FileUtils::WriteInt(stream, m_target.x) && ok;
    return FileUtils::WriteInt(stream, m_target.y) && ok;
}

bool CanDigs::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (!FileUtils::ReadInt(stream, m_savedValue) || !FileUtils::ReadRaw8(stream, m_readBlock) ||
        !FileUtils::ReadInt(stream, m_blockIndex))
        return false;
    // Older saves lack this byte and the cell below, so reading them regardless would shift
    // everything that follows in the stream.
    if (version >= SaveVersion::kDigTrackerByte && !FileUtils::ReadRaw8(stream, m_savedByte))
        return false;
    if (version >= SaveVersion::kDigTrackerCell &&
        (!FileUtils::ReadInt(stream, m_target.x) || !FileUtils::ReadInt(stream, m_target.y)))
        return false;
    // Overrides the byte loaded above, which still had to be read to keep the stream in step.
    m_readBlock = 1;
    return true;
}
