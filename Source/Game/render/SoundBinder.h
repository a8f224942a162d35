// Binds catalogue sounds to whole groups of block types, chosen by name or by property, for five
// events (hit, open, close, build, break), as "data/sound_bind.xml" says. A block type's own
// parameter ("sound_on_hit" ...) overrides its binding.
#pragma once

#include "Source/Game/render/Sound.h"
#include "Source/Game/render/Sounds.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/Singleton.h"

#include <array>
#include <cstdint>
#include <vector>

class engXmlNode;

class SoundBinder : public IInstance<SoundBinder>
{
public:
    // The events, in the order of the block types' sound slots.
    enum Kind : int32_t
    {
        kHit,
        kOpen,
        kClose,
        kBuild,
        kBreak,
        kKindCount
    };

    struct BindRecord
    {
        // Null when the file names a sound that is not in the catalogue.
        Ref<Sound> sound;
        // Name hashes of block types.
        std::vector<int32_t> blocks;
        // Property numbers.
        std::vector<int32_t> properties;
    };

    // Reads the bindings file.
    SoundBinder();

    // Reads "data/sound_bind.xml" into the five lists; a missing file leaves them empty.
    void Load();
    void LoadFrom(const engXmlNode& root);
    const std::vector<BindRecord>& Records(int32_t kind) const { return m_records[static_cast<size_t>(kind)]; }

    // The first record of the kind that names the block type or its base, or a property of
    // either; null when none does.
    const BindRecord* FindBinding(int32_t kind, uint32_t nameHash, const Properties& properties,
                                  const uint32_t* baseNameHash, const Properties* baseProperties) const;
    // The block type parameter that overrides the binding of a kind.
    static const char* OverrideParam(int32_t kind);

    // Writes every block type's five sound slots: the first matching binding of each kind (whose
    // sound may be null), then the entry its own parameter names, when the catalogue has it.
    // Works on any list of (pointers to) block types with a name, a base, properties, parameters
    // and sound slots, so that this folder needs no world header.
    template <class BlockTypes>
    static void Bind(BlockTypes& blockTypes)
    {
        SoundBinder* binder = Instance();
        Sounds* sounds = Sounds::Instance();
        for (auto& type : blockTypes)
        {
            if (!type)
                continue;
            const auto* base = type->GetBase();
            uint32_t baseHash = 0;
            if (base)
                baseHash = base->name.Hash();
            for (int32_t kind = 0; kind < kKindCount; ++kind)
            {
                if (const BindRecord* record =
                        binder->FindBinding(kind, type->name.Hash(), type->properties, base ? &baseHash : nullptr,
                                            base ? &base->properties : nullptr))
                    type->sounds[static_cast<size_t>(kind)] = record->sound;
                // A missing parameter is added with an empty text.
                const String& own = type->Param(HashString(OverrideParam(kind)));
                if (Sound* sound = own.empty() ? nullptr : sounds->Find(own))
                    type->sounds[static_cast<size_t>(kind)] = sound;
            }
        }
    }

private:
    std::array<std::vector<BindRecord>, kKindCount> m_records;
};
