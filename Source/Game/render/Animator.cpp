// The frame-animation catalogue: loading, look-up, players, reloading, saving and the update.
#include "Source/Game/render/Animator.h"

#include "Source/Game/render/AnimationEntity.h"
#include "Tarnex/portable/Portable.h"
#include "core/UpdateTrace.h"
#include "framework/engXml.h"

#include <algorithm>

namespace
{
bool IsDisabled(const TiXmlElement* element) { return element->FirstChildElement("disabled") != nullptr; }
} // namespace

Animator::Animator(bool previewMode) : m_previewMode(previewMode) { Load(); }

Animator::~Animator()
{
    // Owners may hold players longer than the catalogue lives. Clearing the pointer keeps them
    // from reaching for a list that is gone.
    for (AnimationEntity* player : m_players)
        player->m_catalogue = nullptr;
}

void Animator::Load()
{
    // Kept players belong to the animations that go.
    m_kept.clear();
    // Players already handed out stay on the update list and hold their own references, so they go
    // on with the old animations.
    m_animations.clear();
    m_disabled.clear();
    engXml document;
    if (!document.LoadFile(kFile))
        return;
    const TiXmlElement* root = document.GetRoot();
    const TiXmlElement* first = root ? root->FirstChildElement("ani") : nullptr;
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
    {
        if (IsDisabled(e))
        {
            // The element is cloned because the document goes at the end of this method. The
            // stored count marks its place: in A, X (disabled), B, the entry X gets 1.
            m_disabled.push_back(
                {m_animations.size(), std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(e->Clone()))});
            continue;
        }
        auto* animation = new Animation();
        animation->Load(e, m_previewMode);
        Append(animation);
    }
}

void Animator::Append(Animation* animation)
{
    // The size before the append is the new entry's index, so this has to come first.
    animation->catalogueIndex = static_cast<int32_t>(m_animations.size());
    m_animations.emplace_back(animation);
}

Animation* Animator::Find(const HashString& name) const
{
    if (name.Text().empty())
        return nullptr;
    for (const Ref<Animation>& animation : m_animations)
        if (animation->name.Hash() == name.Hash() &&
            EngStrCmp(animation->name.Text().c_str(), name.Text().c_str(), false) == 0)
            return animation.Get();
    return nullptr;
}

Ref<AnimationEntity> Animator::CreateEntity(Animation* animation)
{
    if (!animation)
        return nullptr;
    Ref<AnimationEntity> player(new AnimationEntity(animation));
    player->m_catalogue = this;
    // The list holds a bare pointer, so the player lives only as long as the caller keeps the
    // returned reference.
    m_players.push_back(player.Get());
    return player;
}

Ref<AnimationEntity> Animator::CreateEntityByName(const HashString& name) { return CreateEntity(Find(name)); }

void Animator::KeepEntityFor(Animation* animation)
{
    if (!animation)
        return;
    for (const Ref<AnimationEntity>& kept : m_kept)
        if (kept->GetAnimation() == animation)
            return;
    // Its catalogue pointer stays null while it is kept, as it is not on the update list yet.
    m_kept.push_back(Ref<AnimationEntity>(new AnimationEntity(animation)));
    // Makes room for the kept players to join without the list having to grow. With 30 players and
    // 4 kept, a capacity below 34 is raised to at least 50.
    if (m_players.capacity() < m_players.size() + m_kept.size())
        m_players.reserve(m_players.size() + m_kept.size() + kSparePlayerRoom);
}

Ref<AnimationEntity> Animator::TakeEntity(Animation* animation)
{
    if (!animation)
        return nullptr;
    for (size_t i = 0; i < m_kept.size(); ++i)
        if (m_kept[i]->GetAnimation() == animation)
        {
            Ref<AnimationEntity> player = std::move(m_kept[i]);
            // The last entry fills the gap; the order of kept players does not matter, since they
            // are looked up by animation.
            m_kept[i] = std::move(m_kept.back());
            m_kept.pop_back();
            player->m_catalogue = this;
            m_players.push_back(player.Get());
            return player;
        }
    return CreateEntity(animation);
}

Ref<AnimationEntity> Animator::TakeEntityByName(const HashString& name) { return TakeEntity(Find(name)); }

Animation* Animator::Add(const TiXmlElement* element)
{
    if (!element)
        return nullptr;
    auto* animation = new Animation();
    animation->Load(element, m_previewMode);
    Append(animation);
    // The catalogue owns the animation, so a caller that needs it beyond the next Load must hold a
    // reference.
    return animation;
}

void Animator::Reload(Animation* animation)
{
    if (!animation)
        return;
    // A kept player holds the layers the animation had.
    std::erase_if(m_kept, [animation](const Ref<AnimationEntity>& kept) { return kept->GetAnimation() == animation; });
    engXml document;
    if (!document.LoadFile(kFile) || !document.GetRoot().IsValid())
        return;
    const std::string name = animation->name.Text().c_str();
    for (const TiXmlElement* e = document.GetRoot().Element()->FirstChildElement("ani"); e; e = e->NextSiblingElement())
    {
        const char* entryName = e->Attribute("name");
        if (entryName && name == entryName)
        {
            // Loading into the same object keeps pointers and references to it valid. Players
            // already on the list keep their layer copies until they are reloaded themselves.
            animation->Load(e, m_previewMode);
            return;
        }
    }
}

bool Animator::Save() const
{
    engXml document;
    engXmlNode root = document.AddDeclaration("root");
    auto disabled = m_disabled.begin();
    auto writeDisabled = [&](size_t before) {
        // Entries were stored in file order, so one forward pass is enough. InsertEndChild adds a
        // copy, which leaves the stored entries in place for the next save.
        for (; disabled != m_disabled.end() && disabled->before <= before; ++disabled)
            root.Element()->InsertEndChild(*disabled->element);
    };
    for (size_t i = 0; i < m_animations.size(); ++i)
    {
        writeDisabled(i);
        m_animations[i]->Save(root.AddChild("ani"));
    }
    // Writes the disabled entries that stood after the last animation.
    writeDisabled(m_animations.size());
    return document.SaveFile(std::string(kFile));
}

void Animator::Update(float dt)
{
    UpdateTrace::Record("Animator", dt);
    size_t i = 0;
    while (i < m_players.size())
    {
        AnimationEntity* player = m_players[i];
        // A paused player still counts as playing, so it is updated and its tweens go on.
        if (player->IsPlaying())
            player->Update(dt);
        if (player->IsRemovedWhenFinished() && player->IsFinished())
        {
            player->m_catalogue = nullptr;
            m_players.erase(m_players.begin() + static_cast<std::ptrdiff_t>(i));
            // The next player has moved into this index, so i must not advance, or that player
            // would miss an update.
            continue;
        }
        ++i;
    }
}

void Animator::RemoveEntity(AnimationEntity* player)
{
    const auto it = std::find(m_players.begin(), m_players.end(), player);
    // A player that is not on the list, such as one already taken off by Update, is ignored.
    if (it != m_players.end())
        m_players.erase(it);
}
