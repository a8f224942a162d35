// The dwarf, for now a recorder of the orders it gets.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

Worker::Worker(const String& kindName) : AI(kindName) {}

Worker::~Worker()
{
    if (AIManager* manager = AIManager::InstanceIfExists())
        manager->RemoveWorker(this);
}

void Worker::Order(const char* name, bool force) { m_orders.push_back(std::string(name) + (force ? "!" : "")); }

void Worker::GoSleep(bool force) { Order("bed", force); }

void Worker::GoTrain(bool force, GameObject* target)
{
    (void)target;
    Order("train", force);
}

void Worker::LoadAttachSpines(const TiXmlElement* params)
{
    m_attachSlots.clear();
    const engXmlNode list(XmlParam::FindByPath(params, "attach_spines"));
    if (list.IsNull())
        return;
    for (engXmlNode node = list.GetChild("attach"); node.IsValid(); node = node.GetNextNamed("attach"))
    {
        AttachSlot record;
        const VoduvResource* resource =
            VoduvResource::FindByName(HashString(XmlParam::GetString(node.Element(), "resource", String())));
        record.resource = resource ? resource->index : -1;
        record.slot = XmlParam::GetString(node.Element(), "slot", String()).c_str();
        for (engXmlNode spine = node.GetChild("spine"); spine.IsValid(); spine = spine.GetNextNamed("spine"))
        {
            AttachSpine entry;
            entry.attach = XmlParam::GetString(spine.Element(), "attach", String()).c_str();
            entry.value = XmlParam::GetString(spine.Element(), "value", String()).c_str();
            entry.idle = XmlParam::GetString(spine.Element(), "idle", String()).c_str();
            entry.move = XmlParam::GetString(spine.Element(), "move", String()).c_str();
            record.spines.push_back(std::move(entry));
        }
        m_attachSlots.push_back(std::move(record));
    }
}
