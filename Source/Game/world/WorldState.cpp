// The world's state block in a world file: the world's running state, the colony's resource and
// recipe states, the marker, the world save stream and the trees' state.
#include "Source/Game/world/World.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
// The marker between the world's running state and its save stream.
constexpr int32_t kStateMarker = 0x7FFFFFFF;

// Floats travel as their 32 raw bits, so a saved value comes back exactly, without rounding
// through text or integers. out is written only after a complete read.
bool WstFloat(IByteStream& stream, float& out)
{
    uint32_t bits = 0;
    if (!FileUtils::ReadRaw32(stream, bits))
        return false;
    out = std::bit_cast<float>(bits);
    return true;
}
void WstPutFloat(IByteStream& stream, float value) { FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(value)); }

bool WstString(IByteStream& stream, String& out)
{
    // The text is read into a local first, so a failed read leaves out as it was.
    std::string text;
    if (!FileUtils::ReadString(stream, text))
        return false;
    out = text;
    return true;
}

// Skips count records of size bytes each after checking that they are there.
bool WstSkipRecords(IByteStream& stream, int recordBytes)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, recordBytes))
        return false;
    // The target is counted from the start of the stream: three records of 48 bytes after a count
    // that ends at byte 100 give 244. A seek that ends anywhere else is a failure.
    const int target = stream.Tell() + static_cast<int>(count * recordBytes);
    return stream.Seek(target, 0) == target;
}
} // namespace

// The order of the writes is the format: the fields carry no tags, and LoadState reads them back
// in the same sequence. A field added, removed or moved here needs the matching change there, with
// a version check so that existing files still load.
void World::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_level.ambientLight);
    FileUtils::WriteInt(stream, m_level.dayPhase);
    WstPutFloat(stream, m_view.cameraOffset.x);
    WstPutFloat(stream, m_view.cameraOffset.y);
    WstPutFloat(stream, m_level.running.phaseTimer);
    FileUtils::WriteInt(stream, m_level.running.daySkyAlpha);
    FileUtils::WriteInt(stream, m_level.running.nightSkyAlpha);
    FileUtils::WriteInt(stream, m_level.running.sunsetSkyAlpha);
    // The falling blocks, 48 bytes each; a loaded game does not restore them (the blocks stay in
    // their cells, and the next change beside them starts their falls again).
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_falling.GetFalling().size()));
    for (const WorldFallingBlock& f : m_falling.GetFalling())
    {
        // Twelve values of four bytes make up the 48 bytes: the position, five cell numbers, the
        // timer, the effect, the block index and two zeros. LoadState skips the records by that
        // size, so a change to it must be made in both places.
        WstPutFloat(stream, f.x);
        WstPutFloat(stream, f.y);
        for (int32_t v : {f.source.x, f.source.y, f.target.x, f.target.y, f.chainRow})
            FileUtils::WriteInt(stream, v);
        WstPutFloat(stream, f.timer);
        FileUtils::WriteInt(stream, f.effect);
        FileUtils::WriteInt(stream, f.blockIndex);
        FileUtils::WriteInt(stream, 0);
        FileUtils::WriteInt(stream, 0);
    }
    // Dropped entities in the middle of an animation (a throw, a fade) are not kept.
    const auto resting = [](const Ref<DynamicEntity>& e) { return !e->IsAnyAnimationPlaying(); };
    // The count uses the same test as the loop below. If the two differed, the loader would read
    // too many or too few entities and lose its place in everything after them.
    FileUtils::WriteInt(stream, static_cast<int32_t>(std::count_if(m_entities->droppedEntities.begin(),
                                                                   m_entities->droppedEntities.end(), resting)));
    for (const Ref<DynamicEntity>& entity : m_entities->droppedEntities)
        if (resting(entity))
            entity->SaveState(stream);
    // The grid indices of the pending fall checks; not restored either.
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_falling.GetFallChecks().size()));
    // Only the index is stored, four bytes per check, which is the record size that LoadState
    // passes when it skips this list.
    for (const WorldCellEffect& request : m_falling.GetFallChecks())
        FileUtils::WriteInt(stream, request.index);

    FileUtils::WriteInt(stream, static_cast<int32_t>(m_data->resources.size()));
    for (const VoduvResource& r : m_data->resources)
    {
        // The name identifies the record on loading, so the resource table may change its order
        // between saving and loading.
        FileUtils::WriteString(stream, r.name.Text().c_str());
        FileUtils::WriteInt(stream, r.GetStockCount());
        FileUtils::WriteRaw8(stream, r.neverCollected);
        FileUtils::WriteRaw8(stream, r.newMark);
        FileUtils::WriteInt(stream, r.sharedCount);
        FileUtils::WriteInt(stream, r.purchases);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_data->recipes.size()));
    for (const Recipe& recipe : m_data->recipes)
        recipe.SaveState(stream);
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.running.digHistory.size()));
    for (const DigRecord& d : m_level.running.digHistory)
    {
        FileUtils::WriteInt(stream, d.index);
        WstPutFloat(stream, d.time);
    }
    FileUtils::WriteRaw8(stream, m_level.running.digHistorySwitch);
    FileUtils::WriteInt(stream, m_level.running.deepDigCount);
    FileUtils::WriteInt(stream, m_level.running.coinCounter);
    FileUtils::WriteInt(stream, m_level.running.coinThreshold);
    FileUtils::WriteString(stream, m_level.planetTypeName.c_str());
    FileUtils::WriteInt64(stream, static_cast<int64_t>(m_level.worldObjectId));
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.running.timedRemovals.size()));
    for (const TimedRemoval& t : m_level.running.timedRemovals)
    {
        // Each record takes 13 bytes: two ints, one byte and a float. The loader checks the count
        // against that size.
        FileUtils::WriteInt(stream, t.blockIndex);
        FileUtils::WriteInt(stream, t.index);
        FileUtils::WriteRaw8(stream, t.started);
        WstPutFloat(stream, t.time);
    }
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_level.running.zombiePoints.size()));
    for (const ZombiePoint& z : m_level.running.zombiePoints)
    {
        // Each record takes 14 bytes: three ints and two single bytes, the size that the loader
        // checks the count against.
        FileUtils::WriteInt(stream, z.cell.x);
        FileUtils::WriteInt(stream, z.cell.y);
        FileUtils::WriteRaw8(stream, z.active);
        FileUtils::WriteRaw8(stream, z.second);
        FileUtils::WriteInt(stream, z.value);
    }
    // Several lists of varying length come before this point. The marker lets the loader notice
    // that it has lost its place before it reads the world's cells from the wrong bytes.
    FileUtils::WriteInt(stream, kStateMarker);
    SaveWorld(stream);
    // A world without its services writes an empty trees block, so that the file stays whole.
    Ref<ReferenceCount> spareOwner;
    // spareOwner is declared outside this expression so that it lives until the function ends,
    // past the SaveTrees call that uses the trees.
    Trees* trees = m_data->trees ? m_data->trees : IWorldEnvironment::Get().MakeTrees(*this, spareOwner);
    IWorldEnvironment::Get().SaveTrees(*trees, stream);
}

// Appends the saved entities to the world's list. After a failure the ones already read stay in
// it, and LoadState clears the contents.
bool World::LoadDroppedEntities(IByteStream& stream)
{
    int32_t count = 0;
    // Each record holds at least its two hashes, its fields and two markers.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 16))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The world is set before the entity reads its state, and the entity joins the list only
        // once its record was read whole.
        Ref<DynamicEntity> entity = new DynamicEntity();
        entity->SetWorld(this);
        entity->SetFirstFlag(1);
        if (!entity->LoadState(stream))
            return false;
        m_entities->droppedEntities.push_back(entity);
    }
    return true;
}

bool World::LoadResourceRecords(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    int32_t count = 0;
    // Nine bytes is the smallest record over all versions: a hash or a name's length, the stock
    // and one byte. Later versions add fields, so this only refuses impossible counts, and each
    // read below is still checked.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4 + 4 + 1))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        VoduvResource* found = nullptr;
        if (version >= SaveVersion::kNamesNotHashes)
        {
            String name;
            if (!WstString(stream, name))
                return false;
            const uint32_t hash = HashString(name).Hash();
            // The names are compared by hash, and the first resource that matches is kept.
            for (VoduvResource& r : m_data->resources)
                if (!found && r.name.Hash() == hash)
                    found = &r;
        }
        else
        {
            // Files from before kNamesNotHashes hold a hash in place of the name, so the resource
            // is looked up by that number.
            int32_t key = 0;
            if (!FileUtils::ReadInt(stream, key))
                return false;
            found = VoduvResource::FindBySaveHash(m_data->resources, static_cast<uint32_t>(key));
        }
        // Fields that the file's version does not have stay zero and are assigned as zero below,
        // so nothing from before the load remains in a resource that was found.
        int32_t stock = 0, sharedCount = 0, purchases = 0;
        uint8_t neverCollected = 0, newMark = 0;
        if (!FileUtils::ReadInt(stream, stock) || !FileUtils::ReadRaw8(stream, neverCollected))
            return false;
        if (version >= SaveVersion::kResourceSecondByte && !FileUtils::ReadRaw8(stream, newMark))
            return false;
        if (version >= SaveVersion::kResourceFirstCounter && !FileUtils::ReadInt(stream, sharedCount))
            return false;
        if (version >= SaveVersion::kResourceSecondCounter && !FileUtils::ReadInt(stream, purchases))
            return false;
        // A record of a resource that the table no longer has is read and dropped.
        if (!found)
            continue;
        found->SetStockCount(stock);
        found->neverCollected = neverCollected;
        found->newMark = newMark;
        found->sharedCount = sharedCount;
        found->purchases = purchases;
        Recipe* recipe = found->GetRecipe();
        // A stocked resource whose recipe needs no ingredients gets that recipe enabled and counts
        // as collected, whatever the file said. With stock 5 a saved neverCollected of 1 becomes
        // 0, with stock 0 it stays 1. The recipe records are read after this.
        if (stock > 0 && recipe && recipe->ingredients.empty())
        {
            recipe->enabled = true;
            found->neverCollected = 0;
        }
    }
    return true;
}

bool World::LoadRecipeRecords(IByteStream& stream)
{
    int32_t count = 0;
    // Each record holds at least its name's length, five bytes and three ints.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4 + 1 + 4 + 1 + 4 + 2 + 1))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!Recipe::LoadState(stream, m_data->recipes, m_data->resources))
            return false;
    return true;
}

// Reads what SaveState wrote, in the same order, into a world that it empties first. Every failure
// goes through fail, which empties the world again, so the caller gets either a complete state or
// false and a cleared world.
bool World::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The lists below are appended to, so entries left from an earlier world would be mixed with
    // the loaded ones.
    ClearContents();
    const auto fail = [this] {
        ClearContents();
        return false;
    };
    float x = 0, y = 0;
    if (!FileUtils::ReadInt(stream, m_level.ambientLight) || !FileUtils::ReadInt(stream, m_level.dayPhase) ||
        !WstFloat(stream, x) || !WstFloat(stream, y) || !WstFloat(stream, m_level.running.phaseTimer) ||
        !FileUtils::ReadInt(stream, m_level.running.daySkyAlpha) ||
        !FileUtils::ReadInt(stream, m_level.running.nightSkyAlpha) ||
        !FileUtils::ReadInt(stream, m_level.running.sunsetSkyAlpha))
        return fail();
    m_view.cameraOffset = vec2f(x, y);
    // The falling blocks, skipped at the 48 bytes each that SaveState writes.
    if (!WstSkipRecords(stream, 48))
        return fail();
    if (!LoadDroppedEntities(stream))
        return fail();
    // The operands run from left to right, which is the order in the file: the fall checks of four
    // bytes each are skipped, then come the resources, then the recipes.
    if (!WstSkipRecords(stream, 4) || !LoadResourceRecords(stream) || !LoadRecipeRecords(stream))
        return fail();
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 8))
        return fail();
    for (int32_t i = 0; i < count; ++i)
    {
        DigRecord d;
        if (!FileUtils::ReadInt(stream, d.index) || !WstFloat(stream, d.time))
            return fail();
        m_level.running.digHistory.push_back(d);
    }
    if (!FileUtils::ReadRaw8(stream, m_level.running.digHistorySwitch) ||
        !FileUtils::ReadInt(stream, m_level.running.deepDigCount) ||
        !FileUtils::ReadInt(stream, m_level.running.coinCounter) ||
        !FileUtils::ReadInt(stream, m_level.running.coinThreshold) || !WstString(stream, m_level.planetTypeName))
        return fail();
    // A saved type name of usual_normal is replaced before the name is hashed, so that
    // SetPlanetType and later saves both get usual_medium.
    if (std::string(m_level.planetTypeName.c_str()) == "usual_normal")
        m_level.planetTypeName = String("usual_medium");
    // The planet type sets up its backgrounds (nothing when they are set up for it already).
    SetPlanetType(HashString(m_level.planetTypeName));
    // The version is tested first, so a file from before this field goes on to the next one
    // without reading anything.
    if (version >= SaveVersion::kWorldObjectId && !FileUtils::ReadId64(stream, m_level.worldObjectId, version))
        return fail();
    if (version >= SaveVersion::kTimedRemovals)
    {
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 13))
            return fail();
        for (int32_t i = 0; i < count; ++i)
        {
            TimedRemoval t;
            if (!FileUtils::ReadInt(stream, t.blockIndex) || !FileUtils::ReadInt(stream, t.index) ||
                !FileUtils::ReadRaw8(stream, t.started) || !WstFloat(stream, t.time))
                return fail();
            m_level.running.timedRemovals.Insert(t);
        }
    }
    if (version >= SaveVersion::kZombiePoints)
    {
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 14))
            return fail();
        for (int32_t i = 0; i < count; ++i)
        {
            ZombiePoint z;
            if (!FileUtils::ReadInt(stream, z.cell.x) || !FileUtils::ReadInt(stream, z.cell.y) ||
                !FileUtils::ReadRaw8(stream, z.active) || !FileUtils::ReadRaw8(stream, z.second) ||
                !FileUtils::ReadInt(stream, z.value))
                return fail();
            m_level.running.zombiePoints.push_back(z);
        }
    }
    int32_t marker = 0;
    // A different value means that the reads above did not end where the writer did, so the
    // world's cells are not attempted.
    if (!FileUtils::ReadInt(stream, marker) || marker != kStateMarker)
        return fail();
    if (!LoadWorld(stream, nullptr))
        return fail();
    // Files below kTreesBlockMissing hold the trees block, and so do this project's files from
    // kWorldTrees on; the project's files between keep their trunks as blocks only.
    const bool treesBlock = version < SaveVersion::kTreesBlockMissing || version >= SaveVersion::kWorldTrees;
    Ref<ReferenceCount> spareOwner;
    // As in SaveState, a world without trees of its own uses a spare set that spareOwner holds
    // until the function ends, so the block is still read.
    Trees* trees = m_data->trees ? m_data->trees : IWorldEnvironment::Get().MakeTrees(*this, spareOwner);
    if (!IWorldEnvironment::Get().LoadTrees(*trees, stream, treesBlock))
        return fail();
    // The home cell is not in the file: the colony's home stands at the saved start cell, as a new
    // world's start entity gives both.
    m_level.homeCell = m_level.startCell;
    return true;
}
