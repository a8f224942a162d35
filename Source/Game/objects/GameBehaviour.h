// Base of every component attached to a game object: the link to its object, the lifecycle
// hooks, the enabled and saveable flags, the XML configuration read into named parameters, and
// its own piece of the save record.
#pragma once

#include "Source/Game/objects/IGameBehaviourSynchronizer.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/ParamMap.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <memory>
#include <typeinfo>

class engXml;
class GameObject;
class IByteStream;
class IMouseHandler;
class Transform;

class GameBehaviour : public SafeRefContainer
{
public:
    // Where configuration files live, below the data folders.
    static constexpr const char* kConfigFolder = "data/components";

    GameBehaviour();
    // Leaves the owner's lists when still attached, and deletes the synchronizer.
    ~GameBehaviour() override;
    GameBehaviour(const GameBehaviour&) = delete;
    GameBehaviour& operator=(const GameBehaviour&) = delete;

    // Lifecycle hooks, called by the owner and the object manager. The per-frame ones reach only
    // enabled behaviours; the object manager does not call a step hook that a class leaves as it
    // is here (it does nothing).
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Render() {}
    virtual void FixedUpdate(float step);
    virtual void Update(float dt);
    virtual void LateUpdate(float dt);
    virtual void OnDestroy() {}
    // Not called by the running game; subclasses draw debug shapes.
    virtual void DrawDebug() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // The enabled byte; subclasses append their fields after calling it.
    virtual void SaveState(IByteStream& stream);
    // Reads the enabled byte where the file's version has it (an older record leaves the
    // behaviour enabled); subclasses read their fields after calling it. False on a failed read.
    virtual bool LoadState(IByteStream& stream);

    // Marks the behaviour for its owner to drop and delete in the owner's next update.
    static void Destroy(GameBehaviour* behaviour);

    // "data/components/<config name>" as a wide path.
    std::u16string GetConfigPath() const;
    // A new document, from the config file when there is a config name, else from the config text,
    // else empty. A config name that is not a relative path inside the components folder is
    // refused with a log line and gives an empty document.
    std::unique_ptr<engXml> LoadConfigXml() const;
    // Loads the configuration into doc the same way; true when doc then has a root element. False
    // for a null doc.
    bool ReadConfig(engXml* doc) const;
    // Fills the parameters from the configuration: each child element of the root sets the
    // parameter of its name to its "value" attribute (empty when absent); parameters the
    // configuration does not name keep their values. Without config name or text nothing changes.
    void LoadConfig();
    // Replaces the inline configuration and clears awoken, so that the next awake reloads the
    // configuration and calls Awake again.
    void SetConfigText(const String& text);

    // The parameter's text; empty for a name that was never configured.
    const String& GetParam(const HashString& name) const;
    const ParamMap& GetParams() const;
    ParamMap& GetParams();

    GameObject* GetOwner() const { return m_owner; }
    Transform* GetTransform() const { return m_transform; }
    // Set by GameObject::AddComponent; cleared when the owner lets the behaviour go.
    void SetOwner(GameObject* owner, Transform* transform)
    {
        m_owner = owner;
        m_transform = transform;
    }
    IGameBehaviourSynchronizer* GetSynchronizer() const { return m_synchronizer.get(); }
    void SetSynchronizer(IGameBehaviourSynchronizer* synchronizer);

    bool IsSaveable() const { return m_saveable; }
    void SetSaveable(bool saveable) { m_saveable = saveable; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled)
    {
        // A behaviour that has yet to wake or start gives its owner's update that work when enabled.
        if (enabled && !m_enabled && !(m_awoken && m_started))
            NoteSceneChange();
        m_enabled = enabled;
    }
    // An identifier given by object templates and network requests; not interpreted here.
    int64_t GetValue() const { return m_value; }
    void SetValue(int64_t value) { m_value = value; }
    bool IsAwoken() const { return m_awoken; }
    void SetAwoken(bool awoken)
    {
        if (!awoken && m_awoken)
            NoteSceneChange();
        m_awoken = awoken;
    }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started)
    {
        if (!started && m_started)
            NoteSceneChange();
        m_started = started;
    }
    // OnDestroy was called.
    bool IsDestroyed() const { return m_destroyed; }
    void SetDestroyed(bool destroyed) { m_destroyed = destroyed; }
    // The class's place in the execution order, -1 when it has none.
    int32_t GetExecutionIndex() const { return m_executionIndex; }
    void SetExecutionIndex(int32_t index) { m_executionIndex = index; }
    // Created from a save record.
    bool IsLoaded() const { return m_loaded; }
    void SetLoaded(bool loaded) { m_loaded = loaded; }
    const String& GetConfigName() const;
    void SetConfigName(const String& name);
    const String& GetConfigText() const;
    bool IsDestroyPending() const { return m_destroyPending; }
    void SetDestroyPending(bool pending)
    {
        if (pending && !m_destroyPending)
            NoteSceneChange();
        m_destroyPending = pending;
    }
    // The last LoadConfig found a root element.
    bool IsConfigLoaded() const { return m_configLoaded; }
    // An externally owned behaviour is never deleted by its owner (reference-counted subclasses).
    bool IsExternallyOwned() const { return m_externallyOwned; }
    void SetExternallyOwned(bool owned) { m_externallyOwned = owned; }

private:
    friend class GameObject;
    friend class GameObjectManager;

    // The flags every pass reads come first, next to the object's table pointer, so that a pass
    // over many behaviours reads one cache line of each.
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_destroyPending = false;
    bool m_destroyed = false;
    bool m_saveable = false;
    bool m_loaded = false;
    bool m_configLoaded = false;
    bool m_externallyOwned = false;
    int32_t m_executionIndex = 0;
    GameObject* m_owner = nullptr;
    Transform* m_transform = nullptr;
    std::unique_ptr<IGameBehaviourSynchronizer> m_synchronizer;
    int64_t m_value = 0;
    // The configuration's name, text and parameters, made on first use: most behaviours have
    // none, and leaving them out keeps the flags of many behaviours close together in memory.
    struct ConfigData
    {
        String name;
        String text;
        ParamMap params;
        // The parameters of an inline configuration as the first behaviour of the same text read
        // them, shared while this behaviour's own are still untouched (then params is empty).
        std::shared_ptr<const ParamMap> shared;
        const ParamMap& Params() const { return shared ? *shared : params; }
        // The behaviour's own parameters, copied from the shared ones on the first change.
        ParamMap& OwnParams();
    };
    std::unique_ptr<ConfigData> m_config;

    ConfigData& EditConfig();
    // Tells the object manager that its owner's update has work again (a behaviour to wake, start
    // or drop), so that the manager's call lists of the passes are made anew.
    static void NoteSceneChange();
    // The class the manager filed the behaviour under, so that it is found again while the
    // behaviour is being destroyed and its dynamic class is already the base's.
    const std::type_info* m_typeKey = nullptr;
    // The behaviour as its owner's mouse handler (null when it is none), kept for the same reason.
    IMouseHandler* m_mouseHandler = nullptr;
};
