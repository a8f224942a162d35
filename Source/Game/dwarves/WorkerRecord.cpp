// The dwarf's saved record: one list of its fields for the writer and the reader, each with the
// save version that introduced it, the layouts of older files and the fix-ups of both directions.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "framework/engDateTime.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int kAlways = RecordIo::kAlways;
// The smallest stored name: its length word.
constexpr int kMinNameBytes = 4;

void LogRecord(const std::string& text) { CoreServices::Log(CoreServices::kError, "Worker::LoadState: " + text); }

// The position of the object in the list, -1 when it is not there (or null).
template <class List, class T>
int32_t PositionIn(const List& list, const T* object)
{
    if (!object)
        return -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Get() == object)
            return static_cast<int32_t>(i);
    return -1;
}

// The entry at a stored position; null for a negative position or one beyond the list.
template <class List>
auto EntryAt(const List& list, int32_t position) -> decltype(list[0].Get())
{
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(position)].Get();
}

// The job list's record writes and reads each dwarf's own record through these.
bool SaveWorkerRecord(IByteStream& stream, Worker& worker)
{
    worker.SaveState(stream);
    return true;
}
bool LoadWorkerRecord(IByteStream& stream, Worker& worker) { return worker.LoadState(stream); }
const bool s_workerRecordInstalled = (AIManager::SetWorkerStateIo(&SaveWorkerRecord, &LoadWorkerRecord), true);
} // namespace

// The record's compound forms on top of RecordIo: resource indices moved as names, name lists,
// object ids and cells. A nested class of Worker, so that the one field list below reaches the
// dwarf's own fields.
class Worker::RecordFields
{
public:
    RecordFields(RecordIo io, const World* world) : m_io(io), m_world(world) {}

    bool Ok() const { return m_io.Ok(); }
    bool IsReading() const { return m_io.IsReading(); }
    RecordIo& Io() { return m_io; }
    IByteStream& Stream() { return m_io.Stream(); }
    bool Fail(const std::string& why)
    {
        LogRecord(why);
        m_failed = true;
        return false;
    }
    bool Failed() const { return m_failed || !m_io.Ok(); }

    // A resource index as its name; a name no resource type bears reads as -1.
    RecordFields& Name(int32_t& index, int since = kAlways)
    {
        String name = m_io.IsWriting() && m_world ? m_world->GetResourceName(index) : String();
        const bool moves = m_io.Ok() && (m_io.IsWriting() || FileUtils::GetLoadVersion() >= since);
        m_io.Text(name, since);
        if (moves && m_io.Ok() && m_io.IsReading())
            index = FindIndex(name);
        return *this;
    }
    // A count and that many names. The reader empties the list first when told, else appends.
    RecordFields& NameList(std::vector<int32_t>& list, bool emptyFirst)
    {
        int32_t count = static_cast<int32_t>(list.size());
        if (!m_io.Int(count).Ok())
            return *this;
        if (m_io.IsWriting())
        {
            for (int32_t index : list)
                Name(index);
            return *this;
        }
        if (!FileUtils::CountFits(Stream(), count, kMinNameBytes))
        {
            Fail("a list of " + std::to_string(count) + " names does not fit the record");
            return *this;
        }
        if (emptyFirst)
            list.clear();
        for (int32_t i = 0; i < count && m_io.Ok(); ++i)
        {
            int32_t index = -1;
            if (Name(index).Ok())
                list.push_back(index);
        }
        return *this;
    }
    // A 64-bit object id; 4 bytes with a zero high word in files older than 64-bit ids.
    RecordFields& Id(uint64_t& id, int since = kAlways)
    {
        if (!m_io.Ok())
            return *this;
        if (m_io.IsWriting())
        {
            int64_t bits = static_cast<int64_t>(id);
            m_io.Int64(bits);
            return *this;
        }
        if (FileUtils::GetLoadVersion() < since)
            return *this;
        uint64_t read = 0;
        if (!ReadId(read))
            Fail("an object id is cut short");
        else
            id = read;
        return *this;
    }
    RecordFields& Cell(CellPos& cell, int since = kAlways)
    {
        m_io.Int(cell.x, since).Int(cell.y, since);
        return *this;
    }
    RecordFields& Point(vec2f& point, int since = kAlways)
    {
        m_io.Float(point.x, since).Float(point.y, since);
        return *this;
    }
    bool ReadId(uint64_t& id) { return FileUtils::ReadId64(Stream(), id); }
    int32_t FindIndex(const String& name) const
    {
        return m_world && !name.empty() ? m_world->FindResourceIndex(HashString(name)) : -1;
    }

    // The whole record, both directions.
    static bool Transfer(Worker& w, RecordFields& f);

private:
    static void TransferAmmunition(Worker& w, RecordFields& f);
    static void TransferEquipment(Worker& w, RecordFields& f);
    static void TransferLegacyFishing(Worker& w, RecordFields& f);
    static void TransferTransport(Worker& w, RecordFields& f);
    static void TransferHeadgear(Worker& w, RecordFields& f);
    static void SkipLegacyColours(RecordFields& f);
    static void TransferStatistics(Worker& w, RecordFields& f);
    static void TransferAppearance(Worker& w, RecordFields& f);

    RecordIo m_io;
    const World* m_world;
    bool m_failed = false;
};

void Worker::RecordFields::TransferAmmunition(Worker& w, RecordFields& f)
{
    RecordIo& io = f.Io();
    int32_t count = static_cast<int32_t>(w.m_record.chosenAmmunition.size());
    if (!io.Int(count).Ok())
        return;
    if (io.IsWriting())
    {
        for (int32_t index : w.m_record.chosenAmmunition)
            f.Name(index);
        return;
    }
    const int version = FileUtils::GetLoadVersion();
    const int entryBytes = version >= SaveVersion::kNamesNotHashes ? kMinNameBytes
                           : version >= SaveVersion::kObjectId64   ? 8
                                                                   : 4;
    if (!FileUtils::CountFits(f.Stream(), count, entryBytes))
    {
        f.Fail("a list of " + std::to_string(count) + " ammunition entries does not fit the record");
        return;
    }
    w.m_record.chosenAmmunition.clear();
    for (int32_t i = 0; i < count && f.Ok(); ++i)
    {
        if (version >= SaveVersion::kNamesNotHashes)
        {
            String name;
            if (!io.Text(name).Ok())
                return;
            // A name no type bears is skipped, unlike in the other lists.
            if (const VoduvResource* type = VoduvResource::FindByName(HashString(name)))
                w.m_record.chosenAmmunition.push_back(type->index);
            continue;
        }
        uint64_t key = 0;
        if (!f.ReadId(key))
        {
            f.Fail("an ammunition key is cut short");
            return;
        }
        // Older files keep the sdbm hash of the name in the low word and nothing in the high word.
        if ((key >> 32) != 0)
            continue;
        if (const VoduvResource* type = VoduvResource::FindBySaveHash(static_cast<uint32_t>(key)))
            w.m_record.chosenAmmunition.push_back(type->index);
    }
}

void Worker::RecordFields::TransferEquipment(Worker& w, RecordFields& f)
{
    RecordIo& io = f.Io();
    int32_t count = static_cast<int32_t>(kEquipSlots);
    if (io.IsWriting())
        io.Int(count);
    else if (!FileUtils::ReadInt(f.Stream(), count))
        // A count that cannot be read leaves the eight slots: the names that follow decide.
        count = static_cast<int32_t>(kEquipSlots);
    if (!f.Ok())
        return;
    const bool extras = io.IsWriting() || FileUtils::GetLoadVersion() >= SaveVersion::kWorkerSlotExtras;
    if (io.IsReading() && !FileUtils::CountFits(f.Stream(), count, extras ? 2 * kMinNameBytes : kMinNameBytes))
    {
        f.Fail("a list of " + std::to_string(count) + " equipment slots does not fit the record");
        return;
    }
    for (int32_t i = 0; i < count && f.Ok(); ++i)
    {
        // The dwarf has eight slots: values beyond them are read and passed over.
        int32_t spareItem = -1;
        int32_t spareExtra = -1;
        const bool kept = static_cast<size_t>(i) < kEquipSlots;
        int32_t& item = kept ? w.m_record.slotItems[static_cast<size_t>(i)] : spareItem;
        int32_t& extra = kept ? w.m_record.slotDefaults[static_cast<size_t>(i)] : spareExtra;
        f.Name(item).Name(extra, SaveVersion::kWorkerSlotExtras);
        if (io.IsReading() && f.Ok() && kept)
            if (VoduvResource* type = VoduvResource::Get(item))
                type->newMark = 0;
    }
}

void Worker::RecordFields::TransferLegacyFishing(Worker& w, RecordFields& f)
{
    // Only older files carry the line; the writer no longer writes it.
    if (!f.IsReading() || FileUtils::GetLoadVersion() >= SaveVersion::kWorkerNoFishingLine)
        return;
    int32_t creature = -1;
    f.Point(w.m_record.hookPoint).Io().Float(w.m_record.lineLength).Int(creature);
    // The creature registry lives above the dwarves and keeps no fish yet: no fish is hooked.
    w.m_record.hookedFish = nullptr;
}

void Worker::RecordFields::TransferTransport(Worker& w, RecordFields& f)
{
    const World* world = f.m_world;
    if (!f.Ok())
        return;
    if (!f.IsReading())
    {
        int32_t lift = world ? PositionIn(world->GetItemEntities(), w.m_record.lift.Get()) : -1;
        int32_t vehicle = world ? PositionIn(world->GetItemEntities(), w.m_record.vehicle.Get()) : -1;
        int32_t sentinel = -1;
        f.Io().Int(lift).Int(vehicle).Int(sentinel);
        return;
    }
    // The lift and the vehicle are not restored; their reads are not checked. The word after them
    // is -1 in every written record; anything else belongs to the following fields.
    int32_t unused = 0;
    FileUtils::ReadInt(f.Stream(), unused);
    FileUtils::ReadInt(f.Stream(), unused);
    int32_t sentinel = -1;
    if (FileUtils::ReadInt(f.Stream(), sentinel) && sentinel != -1)
        f.Stream().Seek(-4, 1);
}

void Worker::RecordFields::TransferHeadgear(Worker& w, RecordFields& f)
{
    if (f.IsReading() && FileUtils::GetLoadVersion() < SaveVersion::kWorkerHeadgearName)
        f.Io().Int(w.m_record.headgear);
    else
        f.Name(w.m_record.headgear);
}

void Worker::RecordFields::SkipLegacyColours(RecordFields& f)
{
    if (!f.IsReading() || FileUtils::GetLoadVersion() >= SaveVersion::kWorkerNoColourBlocks || !f.Ok())
        return;
    Color3i colour;
    if (!FileUtils::ReadColor(f.Stream(), colour) || !FileUtils::ReadColor(f.Stream(), colour))
    {
        f.Fail("the old colour blocks are cut short");
        return;
    }
    String text;
    f.Io().Text(text, SaveVersion::kWorkerLegacyStrings).Text(text, SaveVersion::kWorkerLegacyStrings);
}

void Worker::RecordFields::TransferStatistics(Worker& w, RecordFields& f)
{
    RecordIo& io = f.Io();
    if (io.IsReading() && FileUtils::GetLoadVersion() < SaveVersion::kWorkerStatistics)
        return;
    int32_t count = static_cast<int32_t>(w.m_record.statistics.size());
    if (!io.Int(count).Ok())
        return;
    if (io.IsReading() && !FileUtils::CountFits(f.Stream(), count, 4))
    {
        f.Fail("a list of " + std::to_string(count) + " statistics does not fit the record");
        return;
    }
    for (int32_t i = 0; i < count && f.Ok(); ++i)
    {
        // The dwarf keeps seven: values beyond them are read and passed over.
        int32_t spare = 0;
        io.Int(static_cast<size_t>(i) < w.m_record.statistics.size() ? w.m_record.statistics[static_cast<size_t>(i)]
                                                                     : spare);
    }
}

void Worker::RecordFields::TransferAppearance(Worker& w, RecordFields& f)
{
    RecordIo& io = f.Io();
    if (io.IsReading() && FileUtils::GetLoadVersion() < SaveVersion::kWorkerAppearanceGroups)
        return;
    int32_t count = static_cast<int32_t>(w.m_record.appearanceGroups.size());
    if (!io.Int(count).Ok())
        return;
    if (io.IsWriting())
    {
        for (AppearanceGroup& group : w.m_record.appearanceGroups)
        {
            String name(group.name);
            io.Text(name).Int(group.chosen);
        }
        return;
    }
    if (!FileUtils::CountFits(f.Stream(), count, kMinNameBytes + 4))
    {
        f.Fail("a list of " + std::to_string(count) + " appearance groups does not fit the record");
        return;
    }
    for (int32_t i = 0; i < count && f.Ok(); ++i)
    {
        String name;
        int32_t chosen = -1;
        if (!io.Text(name).Int(chosen).Ok())
            return;
        // A group the definition no longer has is passed over.
        for (AppearanceGroup& group : w.m_record.appearanceGroups)
            if (String(group.name) == name)
            {
                group.chosen = chosen;
                break;
            }
    }
}

bool Worker::RecordFields::Transfer(Worker& w, RecordFields& f)
{
    namespace V = SaveVersion;
    RecordIo& io = f.Io();
    const World* world = f.m_world;
    const bool reading = io.IsReading();

    // 1, 2: the time of saving (discarded on reading) and a saved int.
    engDateTime now;
    int32_t savedAt = 0;
    if (!reading)
    {
        now.Now();
        savedAt = now.ToTimestamp();
    }
    io.Int(savedAt, V::kWorkerSaveTime).Int(w.m_record.savedIntA, V::kWorkerHitSavedInt);
    // 3 to 6: what the dwarf carries, fetches, shoots and wears.
    f.NameList(w.m_record.carried, true).NameList(w.m_record.resourcesToFetch, true);
    TransferAmmunition(w, f);
    TransferEquipment(w, f);
    // 7 to 10: work time, the current job by its place in the job list, age and the bed's cell.
    int32_t job = -1;
    const AIManager* jobs = AIManager::InstanceIfExists();
    if (!reading && jobs)
        job = PositionIn(jobs->GetTasks(), w.m_record.task.Get());
    io.Float(w.m_record.workTime).Int(job);
    if (reading && io.Ok() && jobs)
        if (CharTask* task = EntryAt(jobs->GetTasks(), job))
            w.m_record.task = Ref<CharTask>(task);
    io.Float(w.m_record.age);
    CellPos bed = w.m_record.pendingBedCell;
    if (!reading)
        if (const auto* item = dynamic_cast<const ItemEntity*>(w.m_record.bed.Get()))
            bed = CellPos{item->GetCellPos().x, item->GetCellPos().y};
    f.Cell(bed);
    if (reading && io.Ok())
        w.m_record.pendingBedCell = bed;
    // 11 to 16: cool-downs, the no-path flag, rest countdowns, combat ints, hit countdown, edge.
    io.Float(w.m_record.cooldowns[0]).Float(w.m_record.cooldowns[1]).Float(w.m_record.cooldowns[2]);
    io.Byte(w.m_record.noPathFlag);
    io.Float(w.m_record.restCountdowns[0]).Float(w.m_record.restCountdowns[1]).Float(w.m_record.restCountdowns[2]);
    io.Int(w.m_record.savedCombat[0]).Int(w.m_record.savedCombat[1]);
    io.Float(w.m_record.sleepHitCountdown, V::kWorkerHitCountdown);
    f.Cell(w.m_record.edgeCell, V::kWorkerEdgeCell);
    // 17 to 20: held weapon, meals, the food item by its place among the dropped entities, title.
    f.Name(w.m_record.heldWeapon).NameList(w.m_record.mealHistory, false);
    int32_t food = -1;
    if (!reading && world)
        food = PositionIn(world->GetDroppedEntities(), dynamic_cast<const DynamicEntity*>(w.m_record.foodItem.Get()));
    io.Int(food);
    if (reading && io.Ok() && world)
        if (DynamicEntity* item = EntryAt(world->GetDroppedEntities(), food))
            w.m_record.foodItem.Set(item);
    String title = w.GetTitle();
    io.Text(title);
    if (reading && io.Ok())
        w.SetTitle(title);
    // 21 to 24: the appearance value, gathered resources, a zero byte and the movement mode.
    io.Int(w.m_record.appearanceValue, V::kWorkerAppearanceValue);
    f.NameList(w.m_record.gathered, false);
    TransferLegacyFishing(w, f);
    uint8_t zero = 0;
    io.Byte(zero).Int(w.m_record.moveMode);
    // Riding, an edge manoeuvre and a portal do not survive a load.
    if (reading && io.Ok() && (w.m_record.moveMode == 3 || w.m_record.moveMode == 7))
        w.m_record.moveMode = 0;
    // 25 to 30: the ride, lift and vehicle, two work flags and the headgear.
    io.Int(w.m_record.rideValue);
    TransferTransport(w, f);
    io.Byte(w.m_record.workFlags[1]).Byte(w.m_record.workFlags[2]);
    TransferHeadgear(w, f);
    if (!f.Ok())
        return false;
    // 31, 32: the affecters and the skills, each by its own record.
    if (reading)
    {
        if (!w.AffecterContainer::LoadState(f.Stream()))
            return f.Fail("the affecter record is broken");
        SkipLegacyColours(f);
        if (!f.Ok())
            return false;
        if (!w.m_skills.LoadState(f.Stream()))
            return f.Fail("the skill record is broken");
    }
    else
    {
        w.AffecterContainer::SaveState(f.Stream());
        w.m_skills.SaveState(f.Stream());
    }
    // 33 to 44: further state of movement, work, shelter, walking, the captive, the carried
    // creature, the soul and the death.
    io.Float(w.m_record.savedFloat);
    f.Point(w.m_record.edgeAnchor);
    io.Float(w.m_record.workTimeTotal).Int(w.m_move.wallSide);
    io.Byte(w.m_record.shelterFlags[0], V::kWorkerShelterFlags)
        .Byte(w.m_record.shelterFlags[1], V::kWorkerShelterFlags);
    io.Byte(w.m_record.shelterFlags[2], V::kWorkerHornFlag);
    io.Float(w.m_record.savedFloats[0], V::kWorkerWalkFloat).Float(w.m_record.savedFloats[1], V::kWorkerDistanceWalked);
    f.Id(w.m_record.shornOrCaptive, V::kWorkerShearTarget).Id(w.m_record.carriedCreature, V::kWorkerCarriedCreature);
    io.Int(w.m_record.soulState, V::kWorkerSoul)
        .Int(w.m_record.savedIntC, V::kWorkerSoul)
        .Int(w.m_record.deathNumber, V::kWorkerSoul);
    io.Int(w.m_record.savedIntB, V::kWorkerDamageSavedInt);
    // 45 to 48: statistics, appearance groups, monk kind and the temple link.
    TransferStatistics(w, f);
    if (reading && w.m_record.moveMode == 17)
        w.m_record.moveMode = 0;
    TransferAppearance(w, f);
    io.Int(w.m_record.monkKind, V::kWorkerMonk);
    f.Id(w.m_record.templeLink, V::kWorkerMonk);
    return !f.Failed();
}

// The dwarf's record: its own fields in their order, its affecters and
// skills, then the combat record. One override answers for the object, the affecter and the
// identity parts. A dwarf saved while fishing without a fish is first put back to its arrival
// at the fishing place (also in the running game), so that it casts anew after loading.
void Worker::SaveState(IByteStream& stream)
{
    // A dwarf fishing without a fish casts anew after loading.
    if (GetState() == kStateFishing && !m_record.hookedFish)
        SetState(kStateArrived);
    RecordFields fields(RecordIo::Writer(stream), GetMoveWorld());
    RecordFields::Transfer(*this, fields);
    Battle::SaveState(stream);
}

// Reads that record, in the form of the file's version, into a dwarf whose definition has
// been applied (resource names, the job list and the world's lists are looked up as read).
// False at the first failed read or a count that does not fit; what was read before stays.
bool Worker::LoadState(IByteStream& stream)
{
    RecordFields fields(RecordIo::Reader(stream), GetMoveWorld());
    if (!RecordFields::Transfer(*this, fields))
    {
        LogRecord("the record of '" + std::string(GetName()) + "' is cut short or broken");
        return false;
    }
    if (FileUtils::GetLoadVersion() >= SaveVersion::kWorkerCombatRecord)
        return Battle::LoadState(stream);
    // Older files: a word nobody reads, then the creature record without the combat part.
    int32_t unused = 0;
    if (!FileUtils::ReadInt(stream, unused))
        return false;
    return AI::LoadState(stream);
}
