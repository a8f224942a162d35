// The base part of every creature record: written last by every creature class, it ends with the
// object's own record.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/CreatureRecordVersions.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <string>

namespace
{
// Saves and restores the shared part of a creature's record. SaveState writes the kind, state and
// movement fields, then the subclass's extra state, a marker, the path, the appearance groups, the
// idle flags, the visited cells and the object part, and LoadState reads them in that same order.
// The order of the calls is the file format, so a field moved or added on one side alone shifts
// everything after it. The Move helpers serve both directions, while version checks in LoadState
// choose the layout of older files.
void MovePoint(RecordIo& io, vec2f& point) { io.Float(point.x).Float(point.y); }

void MoveCell(RecordIo& io, vec2i& cell) { io.Int(cell.x).Int(cell.y); }

// Carries a signed value through an unsigned byte: -1 is stored as 255 and comes back as -1. A
// failed read leaves the value as it was.
void MoveSigned(RecordIo& io, int8_t& value)
{
    uint8_t byte = static_cast<uint8_t>(value);
    io.Byte(byte);
    if (io.IsReading() && io.Ok())
        value = static_cast<int8_t>(byte);
}

// The protected value cannot be handed to the stream directly, so a plain copy is moved and put
// back through Set, and only after a good read.
void MoveGuarded(RecordIo& io, ProtectedFloat& value)
{
    float plain = value.Get();
    io.Float(plain);
    if (io.IsReading() && io.Ok())
        value.Set(plain);
}

// The group a saved entry names: by name, or in files before names by the name's hash.
AI::SkinGroup* FindGroup(std::vector<Ref<AI::SkinGroup>>& groups, const std::string& name, uint64_t hash, bool byName)
{
    // The first match wins. The pointer returned is not an owner; the list keeps the group alive.
    // Null tells the caller to drop the saved entry.
    for (const Ref<AI::SkinGroup>& group : groups)
        if (byName ? group->name == name : HashNoCaseSdbm(group->name) == hash)
            return group.Get();
    return nullptr;
}

// The key of one saved group entry: its name, or in files 104 to 424 an object id equal to the
// hash of the name.
bool ReadGroupKey(IByteStream& stream, bool byName, std::string& name, uint64_t& hash)
{
    // One of the two outputs is filled and the other keeps the caller's value, so FindGroup must
    // be given the same byName.
    if (byName)
        return FileUtils::ReadString(stream, name);
    return FileUtils::ReadId64(stream, hash);
}

// The count of a list whose entries take at least minBytes each; a negative count is an empty
// list, a count the rest of the stream cannot hold a broken record.
bool ReadCount(IByteStream& stream, int32_t& count, int minBytes)
{
    if (!FileUtils::ReadInt(stream, count))
        return false;
    if (count < 0)
        count = 0;
    // With minBytes 8, a count of 10 needs 80 bytes still in the stream. Checking here stops a
    // broken count before the caller starts its loop.
    return FileUtils::CountFits(stream, count, minBytes);
}

// Files 102 and 103: three lists (name and int32; name and 12 bytes; name and a byte), dropped.
bool SkipLegacyGroups(IByteStream& stream)
{
    // The payload size of each list in file order. The smallest entry is a four-byte name length
    // plus the payload, giving 8, 16 and 5 bytes.
    for (int size : {4, 12, 1})
    {
        int32_t count = 0;
        if (!ReadCount(stream, count, 4 + size))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            // Sized for the largest of the three payloads.
            uint8_t skipped[12];
            if (!FileUtils::ReadString(stream, name) || !stream.ReadBytes(skipped, static_cast<size_t>(size)))
                return false;
        }
    }
    return true;
}

bool WriteGroupName(IByteStream& stream, const std::string& name) { return FileUtils::WriteString(stream, name); }
} // namespace

// The fields from the position to the second facing byte, alike in every version of the record.
void AI::MoveMovementFields(RecordIo& io)
{
    MovePoint(io, m_position);
    MovePoint(io, m_walkVelocity);
    io.Int(m_activity).Int(m_stateBeforeFall).Int(m_pendingState);
    // The occupied cell goes through a copy and is put back by WriteOccupiedCell, in saving as
    // well as in loading; when saving, the call receives the cell's own value.
    vec2i occupied = m_occupiedCell;
    MoveCell(io, occupied);
    WriteOccupiedCell(occupied);
    io.Float(m_fallDistance).Float(m_standingTime).Float(m_timeArrived).Float(m_timeInLiquid).Int(m_lastFall);
    MoveSigned(io, m_facing);
    io.Flag(m_platform);
    MoveCell(io, m_platformCell);
    io.Int(m_climbDirection).Flag(m_dead).Int(m_jumpDirection).Byte(m_recordByteB);
    io.Float(m_timeAtPathPoint).Float(m_timeMoving).Byte(m_recordFlagD);
    MoveGuarded(io, m_health);
    MoveGuarded(io, m_maxHealth);
    MoveGuarded(io, m_satietyReserve);
    io.Int(m_satiety).Float(m_age).Flag(m_cellChanged);
    // The order in this list is the order in the file.
    for (vec2i* cell : {&m_positionCell, &m_previousCell, &m_targetCell, &m_nextCell, &m_thirdCell})
        MoveCell(io, *cell);
    io.Flag(m_onGround).Flag(m_grab);
    MoveCell(io, m_grabCell);
    io.Byte(m_recordByteE);
    MovePoint(io, m_physicsVelocity);
    io.Int(m_resumeState).Int(m_resumeActivity).Float(m_idleTimer).Int(m_animationIndex);
    // The facing is in the record twice. Both bytes have to be moved to keep the later fields in
    // place, and on loading this second one decides.
    MoveSigned(io, m_facing);
}

void AI::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    String kind = m_kindName.Text();
    io.Text(kind).Int(m_state);
    MoveMovementFields(io);
    io.Float(m_rotation).Flag(m_diesInBlocks).Flag(m_collides).Flag(m_gravity).Flag(m_waterImmune);
    io.Flag(m_canSwim).Flag(m_diving).Flag(m_held);
    // The stream records a failed write itself; the object manager's frame reports it.
    SaveExtraState(stream);
    // Stands between the subclass's state and the path; LoadState has to consume this int before
    // the path can be read.
    FileUtils::WriteInt(stream, kRecordMarker);
    m_path->Save(stream);

    // Each of the three lists is a count followed by entries of a name and a value: an int, a
    // colour, then a visibility byte. The names let LoadState match entries whatever order the
    // groups are in.
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_attachGroups.size()));
    for (const Ref<SkinGroup>& group : m_attachGroups)
    {
        WriteGroupName(stream, group->name);
        FileUtils::WriteInt(stream, group->value);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_colourGroups.size()));
    for (const Ref<SkinGroup>& group : m_colourGroups)
    {
        WriteGroupName(stream, group->name);
        FileUtils::WriteColor(stream, group->colour.r, group->colour.g, group->colour.b);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_showHideGroups.size()));
    for (const Ref<SkinGroup>& group : m_showHideGroups)
    {
        WriteGroupName(stream, group->name);
        FileUtils::WriteRaw8(stream, group->visible);
    }

    RecordIo tail = RecordIo::Writer(stream);
    tail.Flag(m_landedFromClimb).Flag(m_idlePause).Flag(m_idleFreezesAnimation);
    int32_t visited = static_cast<int32_t>(m_visitedCells.size());
    tail.Int(visited);
    for (vec2i& cell : m_visitedCells)
        MoveCell(tail, cell);
    GameObject::SaveState(stream);
}

// Gives false at the first part that cannot be read, and members read before that point keep their
// new values. The creature's groups must exist before the call, because saved entries update
// groups and do not create them.
bool AI::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    RecordIo io = RecordIo::Reader(stream);
    String kind;
    // Checked at once so that a failed read does not replace the kind name.
    if (!io.Text(kind).Ok())
        return false;
    m_kindName = HashString(kind);
    io.Int(m_state);
    MoveMovementFields(io);
    if (version >= SaveVersion::kCreatureFloatRotation)
        io.Float(m_rotation);
    else
    {
        // Older files hold the rotation as a whole number, so 90 becomes 90.0.
        int32_t degrees = 0;
        if (io.Int(degrees).Ok())
            m_rotation = static_cast<float>(degrees);
    }
    io.Flag(m_diesInBlocks).Flag(m_collides).Flag(m_gravity).Flag(m_waterImmune).Flag(m_canSwim).Flag(m_diving);
    io.Flag(m_held, SaveVersion::kCreatureHeldByte);
    int32_t marker = 0;
    // The extra state is read straight from the stream, so an earlier failure has to stop here,
    // before the subclass reads from a wrong position.
    if (!io.Ok() || !LoadExtraState(stream) || !FileUtils::ReadInt(stream, marker))
        return false;

    // A loaded creature starts without a path; its owner plans again.
    const bool pathRead = m_path->Load(stream);
    // Loading the path still matters, as it moves the stream past it. Clearing comes before the
    // result is tested, so a half-read path is not kept either.
    m_path->Clear();
    SetPath(m_path.Get());
    if (!pathRead)
        return false;

    if (version >= SaveVersion::kCreatureGroups)
    {
        const bool byName = version >= SaveVersion::kNamesNotHashes;
        // A key takes at least four bytes (a name's length word, or an id).
        int32_t count = 0;
        // Eight bytes are the four of the smallest key and the four of the int value.
        if (!ReadCount(stream, count, 8))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            uint64_t hash = 0;
            int32_t value = 0;
            if (!ReadGroupKey(stream, byName, name, hash) || !FileUtils::ReadInt(stream, value))
                return false;
            // An entry whose group the creature no longer has is dropped, but its bytes are
            // already consumed, so the next entry starts in the right place.
            if (SkinGroup* group = FindGroup(m_attachGroups, name, hash, byName))
                group->value = value;
        }
        if (!ReadCount(stream, count, 8))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            uint64_t hash = 0;
            Color3i colour;
            bool read = ReadGroupKey(stream, byName, name, hash);
            // Files that key entries by hash also store the colour in the older form, so one flag
            // selects both.
            read = read && (byName ? FileUtils::ReadColor(stream, colour) : FileUtils::ReadColorLegacy(stream, colour));
            if (!read)
                return false;
            if (SkinGroup* group = FindGroup(m_colourGroups, name, hash, byName))
                group->colour = colour;
        }
        // The smallest entry here is a four-byte key and one visibility byte.
        if (!ReadCount(stream, count, 5))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            uint64_t hash = 0;
            uint8_t visible = 0;
            if (!ReadGroupKey(stream, byName, name, hash) || !FileUtils::ReadRaw8(stream, visible))
                return false;
            if (SkinGroup* group = FindGroup(m_showHideGroups, name, hash, byName))
                group->visible = visible;
        }
    }
    else if (version >= SaveVersion::kCreatureLegacyGroups && !SkipLegacyGroups(stream))
        return false;

    RecordIo tail = RecordIo::Reader(stream);
    tail.Flag(m_landedFromClimb, SaveVersion::kCreatureIdleBytes)
        .Flag(m_idlePause, SaveVersion::kCreatureIdleBytes)
        .Flag(m_idleFreezesAnimation, SaveVersion::kCreatureIdleBytes);
    // Tested before the visited cells, which are read from the stream directly and not through
    // this reader.
    if (!tail.Ok())
        return false;
    if (version >= SaveVersion::kCreatureVisitedCells)
    {
        int32_t count = 0;
        if (!ReadCount(stream, count, 8))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            vec2i cell;
            if (!FileUtils::ReadInt(stream, cell.x) || !FileUtils::ReadInt(stream, cell.y))
                return false;
            // Cells are merged into those already held, and a repeated cell is kept once.
            if (std::find(m_visitedCells.begin(), m_visitedCells.end(), cell) == m_visitedCells.end())
                m_visitedCells.push_back(cell);
        }
    }

    if (version >= SaveVersion::kCreatureObjectPart)
        return GameObject::LoadState(stream);
    // Files of the middle range end with the transform alone instead of the whole object part;
    // still older ones end before it, and the load succeeds without it.
    if (version >= SaveVersion::kCreatureTransformPart)
        return GetTransform()->LoadState(stream);
    return true;
}
