// Receiving, queueing and applying behaviour requests from the network.
#include "Source/Game/objects/GameBehaviourNetworkTools.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"

#include <algorithm>
#include <cstring>

// Turns network messages into behaviours attached to game objects. OnMessage decodes the bytes and
// hands the result to the scene's instance: AddRequest checks and queues a request, and AddText
// appends a chunk to the queued request with the same identity and value halves. A complete
// request is applied by LateUpdate, or by AddText as soon as the last chunk is in, and its applied
// flag keeps the two from attaching it twice. LateUpdate alone removes entries from the queue. A
// request has to arrive before its text, since a chunk without a matching request is ignored.
REGISTER_GAME_BEHAVIOUR(GameBehaviourNetworkTools)

namespace
{
// Built byte by byte, so neither the host's byte order nor the alignment of p matters: bytes 01 02
// 00 00 give 513. The caller has already checked that four bytes are there.
uint32_t ReadWireU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadWireU64(const uint8_t* p)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<uint64_t>(ReadWireU32(p)) | static_cast<uint64_t>(ReadWireU32(p + 4)) << 32;
}

void PutWireU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutWireU64(std::vector<uint8_t>& out, uint64_t v)
{
    PutWireU32(out, static_cast<uint32_t>(v));
    PutWireU32(out, static_cast<uint32_t>(v >> 32));
}

void WarnRequest(const String& text)
{
    CoreServices::Log(CoreServices::kWarning, "GameBehaviourNetworkTools: " + text);
}

// The class hash and the configuration name take no part in the match.
bool SameRequest(const BehaviourRequest& r, const BehaviourTextChunk& c)
{
    return r.objectIdentity == c.objectIdentity && r.valueLow == c.valueLow && r.valueHigh == c.valueHigh;
}
} // namespace

GameBehaviourNetworkTools::~GameBehaviourNetworkTools() { ForgetInstance(this); }

bool GameBehaviourNetworkTools::ReadRequest(const uint8_t* data, size_t size, BehaviourRequest& out)
{
    // The smallest message accepted is 24 bytes: the 23-byte head and the terminator of an empty
    // name. The first byte has to repeat the message id.
    if (!data || size < kRequestHeadSize + 1 || data[0] != kMessageRequest)
        return false;
    const auto* name = reinterpret_cast<const char*>(data + kRequestHeadSize);
    // The scan covers at most 261 bytes, a name of 260 and its terminator. Reaching the end of the
    // room means no terminator was found: a 30-byte message leaves 7 bytes, so a name of 6 passes
    // and 7 bytes without a zero are refused.
    const size_t room = std::min(size - kRequestHeadSize, kMaxConfigNameLength + 1);
    const size_t length = strnlen(name, room);
    if (length == room)
        return false;
    // Reset after the checks, so a refused message leaves out as it was.
    out = BehaviourRequest();
    out.objectIdentity = ReadWireU64(data + 1);
    out.valueLow = ReadWireU32(data + 9);
    out.valueHigh = ReadWireU32(data + 13);
    out.classHash = ReadWireU32(data + 17);
    out.saveable = data[21];
    out.awaitingText = data[22];
    out.configName = String(name, length);
    return true;
}

bool GameBehaviourNetworkTools::ReadTextChunk(const uint8_t* data, size_t size, BehaviourTextChunk& out)
{
    // The 226 bytes are the id (1), identity (8), two value halves (4 + 4), text (208) and the
    // last flag (1).
    if (!data || size < kTextMessageSize || data[0] != kMessageText)
        return false;
    out = BehaviourTextChunk();
    out.objectIdentity = ReadWireU64(data + 1);
    out.valueLow = ReadWireU32(data + 9);
    out.valueHigh = ReadWireU32(data + 13);
    const auto* text = reinterpret_cast<const char*>(data + 17);
    // The scan stops at the field's size, so text that fills all 208 bytes without a zero is taken
    // whole.
    out.text = String(text, strnlen(text, kTextChunkBytes));
    out.last = data[17 + kTextChunkBytes] != 0;
    return true;
}

// A name of 10 characters makes a message of 34 bytes. ReadRequest refuses a name longer than
// kMaxConfigNameLength, which is not checked here.
std::vector<uint8_t> GameBehaviourNetworkTools::WriteRequest(const BehaviourRequest& request)
{
    std::vector<uint8_t> out;
    out.reserve(kRequestHeadSize + request.configName.size() + 1);
    out.push_back(kMessageRequest);
    PutWireU64(out, request.objectIdentity);
    PutWireU32(out, request.valueLow);
    PutWireU32(out, request.valueHigh);
    PutWireU32(out, request.classHash);
    out.push_back(request.saveable);
    out.push_back(request.awaitingText);
    out.insert(out.end(), request.configName.begin(), request.configName.end());
    out.push_back(0);
    return out;
}

std::vector<std::vector<uint8_t>> GameBehaviourNetworkTools::WriteTextChunks(uint64_t identity, uint32_t valueLow,
                                                                             uint32_t valueHigh, const String& text)
{
    // Each chunk keeps room for its terminator.
    const size_t perChunk = kTextChunkBytes - 1;
    std::vector<std::vector<uint8_t>> chunks;
    size_t at = 0;
    // The body runs once even for an empty text, so the receiver still gets the flagged chunk that
    // ends its wait.
    do
    {
        // 500 bytes are cut into 207, 207 and 86.
        const size_t take = std::min(perChunk, text.size() - at);
        std::vector<uint8_t> out;
        out.reserve(kTextMessageSize);
        out.push_back(kMessageText);
        PutWireU64(out, identity);
        PutWireU32(out, valueLow);
        PutWireU32(out, valueHigh);
        out.insert(out.end(), text.begin() + static_cast<ptrdiff_t>(at),
                   text.begin() + static_cast<ptrdiff_t>(at + take));
        // The zero padding up to the flag's offset also supplies the terminator, as at most 207 of
        // the 208 bytes are text.
        out.resize(17 + kTextChunkBytes, 0);
        at += take;
        // Tested after at has moved on, so a text of exactly 414 bytes ends with its second chunk
        // and no empty third one follows.
        out.push_back(at >= text.size() ? 1 : 0);
        chunks.push_back(std::move(out));
    } while (at < text.size());
    return chunks;
}

void GameBehaviourNetworkTools::OnMessage(uint8_t id, const uint8_t* data, size_t size)
{
    if (id != kMessageRequest && id != kMessageText)
        return;
    GameBehaviourNetworkTools* tools = Instance();
    if (!tools)
    {
        WarnRequest("no instance in the scene; message " + std::to_string(id) + " dropped");
        return;
    }
    if (id == kMessageRequest)
    {
        BehaviourRequest request;
        if (!ReadRequest(data, size, request))
        {
            WarnRequest("malformed request dropped");
            return;
        }
        tools->AddRequest(std::move(request));
    }
    else
    {
        BehaviourTextChunk chunk;
        if (!ReadTextChunk(data, size, chunk))
        {
            WarnRequest("malformed text chunk dropped");
            return;
        }
        tools->AddText(chunk);
    }
}

void GameBehaviourNetworkTools::AddRequest(BehaviourRequest request)
{
    if (!GameBehaviourFactory::Instance()->IsRegistered(HashString::FromHash(request.classHash)))
    {
        WarnRequest("request for unregistered class hash " + std::to_string(request.classHash) + " dropped");
        return;
    }
    if (!request.configName.empty() && !PathUtils::IsRelativeInside(request.configName))
    {
        WarnRequest("request with config name '" + request.configName + "' outside '" + kConfigFolder + "' dropped");
        return;
    }
    // Applied entries count too until the next late update removes them.
    if (m_queue.size() >= kMaxQueuedRequests)
    {
        WarnRequest("request queue full; request dropped");
        return;
    }
    m_queue.push_back(std::move(request));
}

void GameBehaviourNetworkTools::AddText(const BehaviourTextChunk& chunk)
{
    auto it =
        std::find_if(m_queue.begin(), m_queue.end(), [&](const BehaviourRequest& r) { return SameRequest(r, chunk); });
    if (it == m_queue.end())
        return;
    BehaviourRequest& request = *it;
    // A total of exactly 65536 bytes is still accepted.
    if (request.configText.size() + chunk.text.size() > kMaxConfigTextLength)
    {
        // An overlong text would never be applied whole: the request goes with the next late update.
        WarnRequest("config text over " + std::to_string(kMaxConfigTextLength) + " bytes; request dropped");
        request.applied = true;
        request.awaitingText = 0;
        return;
    }
    // Chunks carry no sequence number: the text is put together in order of arrival.
    request.configText += chunk.text;
    if (chunk.last)
    {
        request.awaitingText = 0;
        // A request already given up, for its length or its wait, stays queued until the next late
        // update and must not be attached by a late last chunk.
        if (!request.applied)
            Apply(request);
    }
}

void GameBehaviourNetworkTools::LateUpdate(float dt)
{
    // Applying can attach behaviours to other objects but never reaches this queue, so the walk
    // sees each request once.
    size_t kept = 0;
    // Compacts the queue in place, with kept as the next free slot. If the first of three requests
    // is applied, the second waits and the third completes, the second moves to slot 0 and the
    // queue shrinks to one.
    for (size_t i = 0; i < m_queue.size(); ++i)
    {
        BehaviourRequest& request = m_queue[i];
        if (!request.applied && request.awaitingText)
        {
            // Arriving chunks do not reset the time, so the limit covers the whole text.
            request.waited += dt;
            if (request.waited > kRequestExpirySeconds)
            {
                WarnRequest("request still waiting for its text after " + std::to_string(kRequestExpirySeconds) +
                            " s; dropped");
                request.applied = true;
            }
        }
        if (!request.applied && !request.awaitingText)
            Apply(request);
        if (request.applied)
            continue;
        // Skips moving an entry onto itself, which could empty its strings.
        if (kept != i)
            m_queue[kept] = std::move(request);
        ++kept;
    }
    m_queue.resize(kept);
}

void GameBehaviourNetworkTools::Apply(BehaviourRequest& request)
{
    // Set before the lookups, so a request whose object or class is not found is discarded and not
    // tried again.
    request.applied = true;
    GameObjectManager* manager = GameObjectManager::InstanceIfExists();
    GameObject* object = manager ? manager->FindByIdentifier(request.objectIdentity) : nullptr;
    if (!object)
        return;
    GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(HashString::FromHash(request.classHash));
    if (!behaviour)
        return;
    object->AddComponent(behaviour, request.configName);
    // A low half of 5 and a high half of 1 give 4294967301.
    behaviour->SetValue(static_cast<int64_t>(static_cast<uint64_t>(request.valueHigh) << 32 | request.valueLow));
    behaviour->SetSaveable(request.saveable != 0);
    if (!request.configText.empty())
        behaviour->SetConfigText(request.configText);
}
