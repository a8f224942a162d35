// One skeletal animation resource of the catalogue: where its skeleton file lies, how it is
// scaled, mirrored and offset when drawn, how fast it plays, per-animation settings, named events
// and the cross-fades between its animations. The skeleton data is read on first need and shared
// by every instance made from the resource.
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;
namespace Skel
{
class Attachment;
class SkeletonData;
class Skin;
} // namespace Skel

using SpineSkin = std::shared_ptr<Skel::Skin>;

class SpineAnimation : public ReferenceCount
{
public:
    struct AnimSettings
    {
        // 0: the resource's time scale applies.
        float timeScale = 0.0f;
        float forSpeed = 0.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };
    struct EventDef
    {
        std::string name;
        // Thirtieths of a second from the start of the animation.
        int32_t frame = 0;
        // The animation the event belongs to; empty: every animation.
        std::string forAnimation;
    };
    struct MixPair
    {
        std::string from;
        std::string to;
    };

    SpineAnimation() = default;
    ~SpineAnimation() override;
    SpineAnimation(const SpineAnimation&) = delete;
    SpineAnimation& operator=(const SpineAnimation&) = delete;

    // Fills the resource from one catalogue element (its name is the element's own name).
    void LoadFromXml(const TiXmlElement* element);
    // Fills the resource from a bare skeleton file path (backslashes count as slashes); a path
    // without a slash keeps the folder the resource had.
    void InitFromPath(const std::string& path);
    // True when the skeleton data is (now) read. A missing file or a read error (logged) marks the
    // resource missing for good.
    bool EnsureSkeletonData();

    // The settings of the animation of that hashed name (names differing in case share one); a
    // record of zeros is added for a name without one.
    AnimSettings& GetSettings(uint32_t animationHash);

    // Name lists; empty when the skeleton data cannot be read (the event names then hold only the
    // declared events).
    std::vector<std::string> GetAnimationNames();
    std::vector<std::string> GetBoneNames();
    std::vector<std::string> GetSlotNames();
    std::vector<std::string> GetSkinNames();
    // The declared events, then the events of every animation's keys, each name once.
    std::vector<std::string> GetEventNames();

    // The attachments a skin holds for the slot, in the skin's order.
    static std::vector<Skel::Attachment*> GetSkinAttachments(const Skel::Skin* skin, int32_t slotIndex);
    // A new skin holding every entry of source (copied onto imageName when copy is set). With
    // registered set it joins the skeleton data's skins and is found by name like them. Without
    // skeleton data the new skin stays empty.
    SpineSkin CreateSkin(const Skel::Skin* source, const std::string& name, const std::string& imageName,
                         bool copyAttachments, bool registered);
    // Adds every entry of source to target, copies (of the same pictures) when copy is set.
    static void AddSkinEntries(Skel::Skin& target, const Skel::Skin& source, bool copyAttachments);
    // The skin of the new name made earlier, else a new one: every entry of the named skin of the
    // data copied onto imageName, kept in the resource's cache. Null when the data has no skin of
    // that name.
    Skel::Skin* GetRetexturedSkin(const std::string& name, const std::string& sourceSkin, const std::string& imageName);
    // Lets go of the engine image of every picture of the data's skins; they load again when drawn.
    void UnloadImages();

    // The skeleton file: folder without its trailing slashes and backslashes, "/", json.
    std::string GetSkeletonPath() const;
    const std::shared_ptr<Skel::SkeletonData>& GetSkeletonData() const { return m_skeletonData; }
    bool IsLoaded() const { return m_loaded; }
    bool Exists() const { return m_exists; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetJson() const { return m_json; }
    const std::vector<AnimSettings>& GetAllSettings() const { return m_settings; }
    const std::vector<SpineSkin>& GetSkinCache() const { return m_skinCache; }

    HashString name;
    float scale = 1.0f;
    bool mirror = false;
    std::vector<EventDef> events;
    std::vector<MixPair> mixPairs;
    float timeScale = 1.0f;
    float forSpeed = 0.0f;
    vec2f offset{0.0f, 0.0f};
    bool mixAll = false;
    float mixTime = 0.2f;

private:
    bool SkeletonFileExists() const;

    std::vector<AnimSettings> m_settings;
    // The position of each name's record in m_settings, by name hash, in ascending hash order.
    std::vector<std::pair<uint32_t, size_t>> m_settingsIndex;
    std::vector<SpineSkin> m_skinCache;
    std::shared_ptr<Skel::SkeletonData> m_skeletonData;
    bool m_loaded = false;
    bool m_exists = false;
    std::string m_folder;
    std::string m_json;
};

// Lets go of a skin made by SpineAnimation::CreateSkin or SpineAnimationEntity::CombineSkin (the
// attachments stay with whoever else holds them).
void FreeSpineSkin(SpineSkin& skin);
