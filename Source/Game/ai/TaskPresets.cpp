// The job-priority presets.
#include "Source/Game/ai/TaskPresets.h"

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/SaveWriter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/TextFields.h"
#include "core/WeightedPick.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <limits>

namespace
{
// The leading decimal number of a text; 0 when it has none. Numbers beyond the float range
// become infinities, as the conversion of the machine makes them, without leaving the range.
float LeadingNumber(const std::string& text)
{
    // strtod stops at the first character that is no part of a number, so "0.7x" gives 0.7 and "x"
    // gives 0.
    const double value = std::strtod(text.c_str(), nullptr);
    // Casting a double beyond the float range is undefined in C++, so the limits are tested first:
    // 1e39 returns infinity. A NaN fails both tests and passes through the cast.
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Reads count weights of a list into weights, taking at most the nine a preset has; modified is
// set whenever a taken weight differs from the shipped one (when there is one).
bool ReadWeights(IByteStream& stream, TaskPreset& preset, const TaskPreset* shipped)
{
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    // A negative count makes the loop run zero times and still succeeds. A list shorter than nine
    // leaves the remaining weights as the caller set them.
    const int32_t taken = std::min<int32_t>(count, static_cast<int32_t>(TaskPreset::kWeightCount));
    for (int32_t i = 0; i < taken; ++i)
    {
        float weight = 0.0f;
        if (!FileUtils::ReadFloat32(stream, weight))
            return false;
        const size_t at = static_cast<size_t>(i);
        preset.weights[at] = weight;
        // The flag is only raised here, never lowered, so a caller that needs a fresh answer
        // clears it beforehand.
        if (shipped && weight != shipped->weights[at])
            preset.modified = 1;
    }
    return true;
}

// What a line of the shipped table holds that its rule does not read as written (null when it is
// read whole): the fields, the category index its third field gave (-1 for none) and whether a
// preset was started by then.
const char* PresetLineFault(const std::vector<std::string>& fields, int32_t category, bool noPreset)
{
    constexpr const char* kFields = "4 fields separated by ';': name;enabled;category;weight";
    // A name alone starts a preset of the neutral weights, unless it is a whole line of a file
    // that another separator or a spreadsheet's quotes split.
    if (fields.size() == 1)
        return fields[0].find_first_of(",\t") != std::string::npos || !IsBareField(fields[0]) ? kFields : nullptr;
    if (fields.size() < 4)
        return kFields;
    // Without a preset the caller never looks the category up and passes -1, so this test has to
    // come before the category test, which would otherwise name the wrong field.
    if (noPreset)
        return "a preset name in field 1 before the lines of its weights";
    if (!IsBareField(fields[0]))
        return "a name without quotes, tabs or spaces around it in field 1";
    // An empty field 2 passes because a line that only adds a weight to the preset above has
    // nothing to say here.
    if (!fields[1].empty() && fields[1] != "true" && fields[1] != "false")
        return "\"true\" or \"false\" in field 2";
    if (category < 0)
        return "one of the nine category names in field 3";
    if (!IsNumberField(fields[3]))
        return "a number in field 4";
    return nullptr;
}

bool WriteWeights(IByteStream& stream, const TaskPreset& preset)
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(TaskPreset::kWeightCount));
    // The write stands left of && so that it still runs after an earlier failure; the other order
    // would skip the remaining weights.
    for (float weight : preset.weights)
        ok = FileUtils::WriteFloat32(stream, weight) && ok;
    return ok;
}
} // namespace

TaskPresets::TaskPresets()
{
    // Fills the user copies as well. The current preset is a third, separate copy: edits to it
    // reach the user list only through StoreCurrent.
    LoadDefaults();
    // Without a shipped preset the current one is the neutral preset, so that the draw still
    // weighs every category alike.
    m_current = m_defaults.empty() ? MakePreset(std::string()) : m_defaults.front();
}

TaskPreset TaskPresets::MakePreset(const std::string& name)
{
    TaskPreset preset;
    preset.name = name;
    // Every slot gets a value, so a category that no line of the file mentions keeps 0.5.
    for (size_t i = 0; i < TaskPreset::kWeightCount; ++i)
    {
        preset.categoryNames[i] = kCategoryNames[i];
        preset.weights[i] = TaskPreset::kDefaultWeight;
    }
    return preset;
}

void TaskPresets::LoadDefaults()
{
    m_defaults.clear();
    engTextFile file(std::string(kDefaultsFile), engFile::kRead);
    if (file.IsOpen())
    {
        DataFileReport report(kDefaultsFile);
        std::string line;
        int lineNumber = 0;
        while (!file.IsEOF())
        {
            file.ReadLine(line, -1);
            // The first line is passed over without being parsed. Counting happens before the
            // skip, so headings and blank lines are included and reported numbers match the file.
            if (++lineNumber == 1 || line.empty())
                continue;
            const std::vector<std::string> fields = SplitFields(line, ';');
            // A filled first field starts a new preset even when it repeats the previous name; the
            // lines that add further weights to a preset must leave it empty.
            if (!fields[0].empty())
            {
                m_defaults.push_back(MakePreset(fields[0]));
                m_defaults.back().enabled = fields.size() >= 2 && fields[1] == "true" ? 1 : 0;
            }
            int32_t index = -1;
            if (fields.size() >= 4 && !m_defaults.empty())
            {
                // An unknown category gives -1, which stores nothing and leaves the neutral weight
                // in place.
                index = CategoryIndex(fields[2]);
                if (index >= 0)
                    m_defaults.back().weights[static_cast<size_t>(index)] = LeadingNumber(fields[3]);
            }
            // Checked after the line was applied, so a line that has just started the first preset
            // does not count as lacking one.
            if (const char* expected = PresetLineFault(fields, index, m_defaults.empty()))
                report.Skip(lineNumber, expected);
        }
        report.Finish(m_defaults.empty() ? "task preset" : "");
    }
    // The user list starts with the same presets in the same order. Read and ResetCurrent rely on
    // this when they use one index for both lists.
    m_user = m_defaults;
}

std::string TaskPresets::GetUserFilePath()
{
    const std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    // Without a user folder there is no file: never a path from the root of the disk.
    return user.empty() ? std::string() : std::string(FileUtils::BuildPath(user, kUserFile).c_str());
}

// A missing folder or file is no failure: the shipped presets simply stay in force. False comes
// only from a record that breaks off, and what was read up to that point is kept.
bool TaskPresets::Load()
{
    const std::string path = GetUserFilePath();
    if (path.empty())
        return true;
    engFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return true;
    return Read(file);
}

bool TaskPresets::Read(IByteStream& stream)
{
    // The order is that of Write: version, current name, current weights, unsaved flag, number of
    // user presets, then the weights of each.
    int32_t version = 0;
    if (!FileUtils::ReadInt(stream, version))
        return false;
    int32_t position = -1;
    // Records of earlier versions carry no name. The position then stays -1, there is no shipped
    // preset to compare with, and the current preset ends up unmodified.
    if (version >= SaveVersion::kPresetName)
    {
        if (!FileUtils::ReadString(stream, m_current.name))
            return false;
        const auto found = std::find_if(m_user.begin(), m_user.end(),
                                        [&](const TaskPreset& preset) { return preset.name == m_current.name; });
        if (found != m_user.end())
        {
            position = static_cast<int32_t>(found - m_user.begin());
            // Brings in the enabled flag and category names, which the record does not hold; the
            // weights are then overwritten from the stream. An unlisted name is kept, together
            // with the other fields the current preset already had.
            m_current = *found;
        }
    }
    // The copied preset may bring a raised flag along, and ReadWeights can only raise it.
    m_current.modified = 0;
    const TaskPreset* shipped = position >= 0 && static_cast<size_t>(position) < m_defaults.size()
                                    ? &m_defaults[static_cast<size_t>(position)]
                                    : nullptr;
    if (!ReadWeights(stream, m_current, shipped) || !FileUtils::ReadRaw8(stream, m_current.unsaved))
        return false;
    int32_t count = 0;
    if (!FileUtils::ReadInt(stream, count))
        return false;
    // User presets are matched by position, as their names are not in the record. A negative count
    // becomes 0; with 3 presets in the list, a count of 5 reads 3 and a count of 2 leaves the
    // third untouched.
    const size_t listed = std::min(static_cast<size_t>(std::max(count, 0)), m_user.size());
    for (size_t i = 0; i < listed; ++i)
        if (!ReadWeights(stream, m_user[i], i < m_defaults.size() ? &m_defaults[i] : nullptr))
            return false;
    return true;
}

bool TaskPresets::Write(IByteStream& stream) const
{
    // Any change to this sequence has to be made in Read too, with a version test there if
    // existing files are to stay readable.
    bool ok = FileUtils::WriteInt(stream, SaveVersion::kCurrent);
    ok = FileUtils::WriteString(stream, m_current.name) && ok;
    ok = WriteWeights(stream, m_current) && ok;
    ok = FileUtils::WriteRaw8(stream, m_current.unsaved) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_user.size())) && ok;
    for (const TaskPreset& preset : m_user)
        ok = WriteWeights(stream, preset) && ok;
    return ok;
}

bool TaskPresets::Save() const
{
    engFileSys* files = engFileSys::Instance();
    const std::string user = WideToUtf8String(files->GetUserFolder());
    if (user.empty())
    {
        CoreServices::Log(CoreServices::kError, "No user folder: the task presets are not saved");
        return false;
    }
    // A first save may come before any game made the saves folder.
    const std::string folder = FileUtils::BuildPath(user, "saves").c_str();
    if (!files->IsFileExist(folder))
    {
        // The parent is made first, since the saves folder goes inside it.
        if (!files->IsFileExist(user))
            FileUtils::MakeDir(Utf8ToWideString(user));
        FileUtils::MakeDir(Utf8ToWideString(folder));
    }
    const std::string path = GetUserFilePath();
    // The callback writes into the file that SaveReplacing hands it, and its result tells
    // SaveReplacing whether the content is complete.
    const auto result = files->SaveReplacing(path, [this](engFile& file) { return Write(file); });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kError, "Cannot write the task presets '" + path + "'");
    return result == engFileSys::SaveResult::kSaved;
}

bool TaskPresets::SaveLater() const
{
    const std::string path = GetUserFilePath();
    if (path.empty())
    {
        CoreServices::Log(CoreServices::kError, "No user folder: the task presets are not saved");
        return false;
    }
    SaveWriter* writer = SaveWriter::Instance();
    // The buffer belongs to the writer and is filled before this method returns, so later edits to
    // the presets do not get into it. True means the bytes are ready, not that they are on disk.
    GameSaveBuffer& bytes = writer->AddBeside(path);
    if (Write(bytes))
        return true;
    // A partly filled buffer must not stay with the writer; the reference is not used after this.
    writer->Drop(bytes);
    CoreServices::Log(CoreServices::kError, "Cannot put the task presets '" + path + "' together");
    return false;
}

void TaskPresets::StoreCurrent()
{
    for (TaskPreset& preset : m_user)
        if (preset.name == m_current.name)
        {
            // Cleared before the copy so that both the current preset and its stored copy read as
            // having no pending edits. When no user preset has the name, the flag stays as it was.
            m_current.unsaved = 0;
            preset = m_current;
            return;
        }
}

void TaskPresets::ResetCurrent()
{
    for (size_t i = 0; i < m_defaults.size(); ++i)
        if (m_defaults[i].name == m_current.name)
        {
            // Resets the stored copy as well as the current one. The shipped preset has both edit
            // flags at 0, so copying it clears them too; an unknown name changes nothing.
            if (i < m_user.size())
                m_user[i] = m_defaults[i];
            m_current = m_defaults[i];
            return;
        }
}

float TaskPresets::Weight(int32_t index) const
{
    // Valid indices are 0 to 8, the reach weight included. Anything else, such as the -1 of an
    // unknown category, weighs nothing.
    if (index < 0 || static_cast<size_t>(index) >= TaskPreset::kWeightCount)
        return 0.0f;
    return m_current.weights[static_cast<size_t>(index)];
}

bool TaskPresets::HasZeroWeight() const
{
    // The loop ends before the reach weight, so a zero there does not count. The comparison is
    // exact: 0.001 is not zero.
    for (int32_t i = 0; i < kDistanceToTarget; ++i)
        if (Weight(i) == 0.0f)
            return true;
    return false;
}

int32_t TaskPresets::CategoryIndex(const std::string& name)
{
    // The match is exact, including case and spaces.
    for (size_t i = 0; i < TaskPreset::kWeightCount; ++i)
        if (name == kCategoryNames[i])
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TaskPresets::CategoryOf(uint32_t type, int32_t placeResource, int32_t removeBlock)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    switch (type)
    {
    case CharTask::kDig:
    case CharTask::kReplace:
    {
        // Only digging and replacing look at the block, and only crafting looks at the resource.
        // Without a world both lookups give null and the plain category of the job is returned.
        const BlockType* block = world ? world->GetBlockType(removeBlock) : nullptr;
        if (!block)
            return kDig;
        // Tested before the plant property, so a block that has both counts as cutting.
        if (block->HasProperty(Prop_tree))
            return kCut;
        if (block->HasProperty(Prop_water) || block->HasProperty(Prop_plant))
            return kCollectCategory;
        return kDig;
    }
    case CharTask::kBuild: return kBuildCategory;
    case CharTask::kCollect:
    case CharTask::kShear: return kCollectCategory;
    case CharTask::kCraft:
    {
        const VoduvResource* product = world ? world->GetResource(placeResource) : nullptr;
        if (!product)
            return kProduceOther;
        // The weapon class is tested before the food use, so a product that is both counts as a
        // weapon.
        if (product->itemClass == VoduvResource::kClassWeapon)
            return kProduceWeapon;
        if (product->application == VoduvResource::kAppFood)
            return kCook;
        return kProduceOther;
    }
    default: return kOther;
    }
}

int32_t TaskPresets::PickCategory(const std::vector<int32_t>& categories) const
{
    // Kept for its capacity: drawn for every free dwarf of every assignment pass.
    static thread_local std::vector<std::pair<int, float>> pairs;
    // The vector outlives the call, so the pairs of the previous draw have to go first. Each
    // thread has its own, which keeps concurrent draws apart.
    pairs.clear();
    // Weights come from the current preset, so edits count in the next draw even before they are
    // stored. A category listed twice is entered twice, each time with its full weight.
    for (int32_t category : categories)
        pairs.emplace_back(category, Weight(category));
    return PickWeightedIndex(pairs, -1);
}
