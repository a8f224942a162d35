// Gives each object its own look: one skin chosen at random out of each configured group, all of
// them combined into one skin of the object's skeleton. The choices are kept in the save.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/render/SpineAnimation.h"

#include <string>
#include <vector>

class SpineSkinGroupsBehaviour : public GameBehaviour
{
public:
    // The skin the combined skin is made under.
    static constexpr const char* kCombinedSkinName = "appeareanceSkin";

    struct Group
    {
        std::vector<std::string> candidates;
        // Empty when the group has no candidates.
        std::string chosen;
    };

    ~SpineSkinGroupsBehaviour() override;

    // Reads the groups (the children of "groups", each a comma-separated "value") and chooses
    // one skin of each.
    void Awake() override;
    // Combines the chosen skins the skeleton has, in group order, and shows the combination.
    // Nothing without a skeleton that loads.
    void Start() override;
    // Frees the combined skins.
    void OnDestroy() override;
    // The number of groups, then each chosen name; nothing else.
    void SaveState(IByteStream& stream) override;
    // Reads the saved choices over the groups awake made (extra names are left unread, missing
    // ones keep the fresh choice). False when the count or a name cannot be read.
    bool LoadState(IByteStream& stream) override;

    const std::vector<Group>& GetGroups() const { return m_groups; }
    const std::vector<SpineSkin>& GetCombinedSkins() const { return m_combinedSkins; }

private:
    void FreeSkins();

    std::vector<Group> m_groups;
    std::vector<SpineSkin> m_combinedSkins;
};
