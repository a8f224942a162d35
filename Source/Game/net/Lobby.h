// The older network layer's matchmaking lobby: created and destroyed by its owners, with its
// dismissed mark, world-owner flag, connection state (4 while the match runs), the switch that
// disables the older layer, the match object it makes when a partner is found and drives every
// frame, the reputation and a record of the searches, creations, joins and updates asked of it. The store's lobby list, the own lobby and leaving are LobbyStoreSearch.cpp's.
#pragma once

#include "Source/Game/net/INetwork.h"
#include "Source/Game/net/MatchStatistics.h"
#include "core/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The level file of the coming biome world, set by the options handshake.
inline std::string BiomeLevelFile;
// The store lobby an accepted invitation named, joined first by the search; 0 for none.
inline uint64_t PendingJoinLobbyId = 0;

class Lobby : public IInstanceManual<Lobby>
{
public:
    static constexpr int32_t kStateInGame = 4;

    static Lobby* CreateInstance();
    static void DestroyInstance() { delete Instance(); }
    static void RequestRelease() { s_releaseRequested = true; }
    static bool IsReleaseRequested() { return s_releaseRequested; }
    static void ClearReleaseRequest() { s_releaseRequested = false; }
    // The older layer switched off as a whole.
    static bool IsLayerDisabled() { return s_disabled; }
    static void SetLayerDisabled(bool disabled) { s_disabled = disabled; }

    void Search()
    {
        ++m_searches;
        RequestLobbyList();
    }
    void Create()
    {
        ++m_creations;
        CreateLobby();
    }
    void Join(uint64_t lobbyId) { m_joinedLobby = lobbyId; }
    void Update(float dt);
    bool CanRelease() const { return true; }

    bool IsDismissed() const { return m_dismissed; }
    void SetDismissed(bool dismissed) { m_dismissed = dismissed; }
    bool IsWorldOwner() const { return m_worldOwner; }
    void SetWorldOwner(bool owner) { m_worldOwner = owner; }
    // The match's state: the older layer's while the lobby drives one (4 while the match runs).
    int32_t GetConnectionState() const { return m_network ? m_network->GetState() : m_connectionState; }
    void SetConnectionState(int32_t state) { m_connectionState = state; }
    // The lobby waits for its players (its waiting room).
    bool IsWaitingRoom() const { return m_waitingRoom; }
    void SetWaitingRoom(bool waiting) { m_waitingRoom = waiting; }

    // The requests of the running game's windows: a named command ("start_game", "retry",
    // "return_to_home"), the end of the match, and opening its game with the chosen settings.
    // "start_game" starts the match (alone when no partner was found), "retry" starts the
    // search over, "i_defeat" gives the match up; every command is recorded.
    void SendCommand(const char* name);
    const std::string& GetLastCommand() const { return m_lastCommand; }
    // The match ends (unless none runs): windows closed, the session ended, the result's banner,
    // the wait screen, and after 6 seconds the return home.
    void EndMatch();
    // Seconds until the lobby ends the finished match by itself; -1 for none. It is the biome
    // timer's.
    void SetEndCountdown(float seconds)
    {
        m_endCountdown = seconds;
        SetBiomeTimer(seconds);
    }
    float GetEndCountdown() const { return m_endCountdown; }
    int GetMatchEnds() const { return m_matchEnds; }
    void SetGameMode(int32_t mode) { m_gameMode = mode; }
    int32_t GetGameMode() const { return m_gameMode; }
    void SetThirdOption(bool on) { m_thirdOption = on; }
    bool GetThirdOption() const { return m_thirdOption; }
    void OpenGame() { ++m_gameOpenings; }
    int GetGameOpenings() const { return m_gameOpenings; }

    int GetSearches() const { return m_searches; }
    int GetCreations() const { return m_creations; }
    uint64_t GetJoinedLobby() const { return m_joinedLobby; }
    int GetUpdates() const { return m_updates; }
    // The older layer's object of the match (a hosting or joining end), which the lobby makes
    // when a partner is found, owns and updates every frame; null before a partner connects and
    // after the lobby drops it. SetNetwork hands it one made elsewhere.
    void SetNetwork(std::unique_ptr<INetwork> network) { m_network = std::move(network); }
    INetwork* GetNetwork() const { return m_network.get(); }

    // The gifts of a biome level: resource indices queued one unit each, sent together when the
    // inventory window closes to the match object as parcels; without one (a match alone) they
    // are only emptied. Every batch is also recorded.
    void AddGift(int32_t resource)
    {
        if (resource != -1)
            m_gifts.push_back(resource);
    }
    // Hands the queued items to the match object, when there is one, and empties the queue.
    void SendGifts()
    {
        if (m_gifts.empty())
            return;
        if (m_network)
            m_network->SendParcel(m_gifts);
        m_sentGifts.push_back(m_gifts);
        m_gifts.clear();
    }
    const std::vector<int32_t>& GetQueuedGifts() const { return m_gifts; }
    const std::vector<std::vector<int32_t>>& GetSentGifts() const { return m_sentGifts; }
    // When set, lobbies are created for friends only, else public.
    static bool IsClosedFlag() { return s_closedFlag; }
    static void SetClosedFlag(bool closed) { s_closedFlag = closed; }

    // The running game has ended the lobby's match.
    bool IsMatchClosed() const { return m_matchClosed; }
    void SetMatchClosed(bool closed) { m_matchClosed = closed; }
    // The other members of the lobby: store id and persona name.
    struct Member
    {
        uint64_t storeId = 0;
        std::string name;
    };
    const std::vector<Member>& GetMembers() const { return m_members; }
    void SetMembers(std::vector<Member> members) { m_members = std::move(members); }
    // A complaint about a member.
    void Claim(uint64_t storeId) { m_claims.push_back(storeId); }
    const std::vector<uint64_t>& GetClaims() const { return m_claims; }

    // The match kinds.
    static constexpr int32_t kMatchComputer = 0;
    static constexpr int32_t kMatchWar = 1;
    static constexpr int32_t kMatchFriends = 2;
    // The kind of the lobby's match: the program's one match kind (MatchStatistics.h).
    int32_t GetMatchKind() const { return MatchKind; }
    void SetMatchKind(int32_t kind) { MatchKind = kind; }
    // The match result (MatchStatistics.h): 0 once the opponent was defeated.
    int32_t GetWarResult() const { return MatchResult; }
    void SetWarResult(int32_t result) { MatchResult = result; }
    // The dwarves raised the war game's flag that counts it for the store statistics.
    bool IsWarCounted() const { return m_warCounted; }
    void SetWarCounted(bool counted) { m_warCounted = counted; }
    bool AreStatisticsShown() const { return m_statisticsShown; }
    void SetStatisticsShown(bool shown) { m_statisticsShown = shown; }
    // The two players' names, the local one first.
    const std::u16string& GetPlayerName(int32_t side) const { return side == 0 ? m_localName : m_remoteName; }
    void SetPlayerNames(std::u16string local, std::u16string remote)
    {
        m_localName = std::move(local);
        m_remoteName = std::move(remote);
    }
    // The match's shared random number (0 to 99), sent by the host at the start.
    int32_t GetSharedRandom() const { return m_sharedRandom; }
    void SetSharedRandom(int32_t value) { m_sharedRandom = value; }
    // A lobby chat message (at most 128 wide characters; a longer line is cut). Stand-in: recorded
    // until the store lobby sends it.
    static constexpr size_t kChatLimit = 128;
    // Sent to every member of the current store lobby.
    void SendChat(const std::u16string& line);
    const std::vector<std::u16string>& GetSentChat() const { return m_sentChat; }
    // Tells the lobby that the local side won.
    void ReportWin()
    {
        ++m_winsReported;
        RecordWin();
    }
    int GetWinsReported() const { return m_winsReported; }

    // The player's reputation among match partners, a store statistic: a session not ended
    // correctly lowers it by 2, a session ended correctly raises it by 1; each change is counted
    // in a statistic of its own and logged.
    static constexpr const char* kReputationStat = "stat_mreputation";
    static constexpr const char* kIncreasesStat = "stat_g_inc_repu";
    static constexpr const char* kDecreasesStat = "stat_g_dec_repu";
    void DecreaseReputation();
    void IncreaseReputation();

    // The match statistics of the store user: wins and defeats each at most 30 (a further one
    // takes one back from the other), complaints, and the version of the whole set (5); an older
    // set is reset when an expedition starts.
    static constexpr const char* kVersionStat = "stat_mversion";
    static constexpr const char* kWinsStat = "stat_mwin";
    static constexpr const char* kDefeatsStat = "stat_mdefeat";
    static constexpr const char* kComplaintsStat = "stat_mcomplain";
    static constexpr int32_t kStatisticsVersion = 5;
    static constexpr int32_t kMaxWinsOrDefeats = 30;
    void RecordWin();
    void RecordDefeat();
    // One complaint per expedition: a further one before the next ResetExpeditionStatistics adds
    // nothing.
    void AddComplaint();
    // max(0, complaints - reputation), published with an own lobby and used by the search.
    static int32_t FoulPlayScore();
    // Clears the expedition's complaint mark and resets a statistics set older than version 5.
    void ResetExpeditionStatistics();

    // The store lobby this player is in (0 for none), its owner, and the kinds of match this
    // player accepts (bit 0 coop, bit 1 pvp), narrowed by the options handshake to the one played.
    uint64_t GetLobbyId() const { return m_lobbyId; }
    bool IsInLobby() const { return m_lobbyId != 0; }
    uint64_t GetLobbyOwnerId() const { return m_lobbyOwnerId; }
    int32_t GetOptions() const { return m_options; }
    void SetOptions(int32_t options) { m_options = options; }
    bool IsOptionsReceived() const { return m_optionsReceived; }
    bool IsHost() const { return m_host; }
    // The data hash and version text a lobby must carry ("md5", "ver") to be joined.
    void SetGameIdentity(std::string dataHash, std::string version)
    {
        m_dataHash = std::move(dataHash);
        m_version = std::move(version);
    }
    // The store has let this player into a lobby: its values are read with bounds and its hash
    // and version compared; a lobby that fails is not taken (false). Otherwise it becomes the
    // current lobby, the options are narrowed by the handshake and sent to every member.
    bool EnterLobby(uint64_t lobby);
    // One lobby chat entry from a member of a lobby: an options entry narrows the options and
    // picks the biome level, a chat line goes to the chat log with the sender's name. Entries of
    // another lobby, shorter than their kind or of another kind are dropped.
    void OnLobbyChatEntry(uint64_t lobby, uint64_t sender, const uint8_t* data, size_t size);
    // Reads every lobby chat entry waiting for the current store user.
    void PollLobbyChat();

    // Matchmaking. A store lobby's id and the name it is listed by ("Lobby " and the low 32 bits
    // of its id as a signed number when it has none).
    struct FoundLobby
    {
        uint64_t id = 0;
        std::string name;
    };
    // The search's place: the mode's position in the order list and the phase of widening
    // foul-play tolerance (0 to 2); after the third empty list the next enabled mode is tried.
    int32_t GetSearchPhase() const { return m_searchPhase; }
    int32_t GetModeIndex() const { return m_modeIndex; }
    void SetSearchPlace(int32_t modeIndex, int32_t phase)
    {
        m_modeIndex = modeIndex;
        m_searchPhase = phase;
    }
    // Lists the lobbies of equal games with room for one more by the boxes and the phase, the
    // own lobby and those of avoided hosts left out; an empty list moves the search on.
    void RequestLobbyList();
    const std::vector<FoundLobby>& GetFoundLobbies() const { return m_found; }
    // Makes an own lobby (friends only while inviting a friend, else public; two members) and
    // writes its values; on failure the search goes on.
    void CreateLobby();
    // The joined lobby's host did not answer: its lobbies are left out of the lists for 180
    // seconds unless its lobby is a friends-only one ("closed").
    void MarkHostUnreachable();
    static constexpr float kAvoidHostSeconds = 180.0f;
    // Leaves the current store lobby (logged).
    void LeaveStoreLobby();
    // The session clock the avoided hosts are timed by.
    void AdvanceClock(float dt) { m_clock += dt; }
    // The expedition's search: Start leaves what was joined and starts the search clock; each
    // Update then reads the lobby chat and either starts the match (two members with the options
    // handshake done), joins a pending invitation's or the first found lobby, lists lobbies mode
    // by mode and phase by phase, or makes an own lobby and waits. Leave drops the match object
    // and the store lobby and stops the search.
    void Start();
    void Leave();
    bool IsSearching() const { return m_searchClock != -1.0f; }
    float GetSearchClock() const { return m_searchClock; }
    // Joins a store lobby (leaving the current one first); false when the store refuses or the
    // lobby is not taken.
    bool JoinLobby(uint64_t lobby);
    bool JoinFoundLobby();
    // The partner of a match, taken when it starts.
    uint64_t GetPartnerId() const { return m_partnerId; }
    // The biome's time ran out (or the host said so): a friend or single match ends as a return
    // home; a war match keeps its result.
    void TimeUp();
    // A store lobby's member count (0 outside one).
    int32_t GetMemberCount() const;

    // While set, the search makes an own lobby for an invited friend instead of looking.
    static inline bool InviteFriendOption = false;

    // The match: the biome timer (remaining and total seconds, -1 for none) and the second last
    // shown on the HUD; the single match open to a partner and waiting for one, the delay before
    // it opens again after a partner dropped out; the party that went; the timers of the departure
    // (6 s to the biome) and of the return (6 s home), -1 while they do not run.
    void SetBiomeTimer(float seconds)
    {
        m_biomeRemaining = seconds;
        m_biomeTotal = seconds;
    }
    float GetBiomeTimeRemaining() const { return m_biomeRemaining; }
    float GetLastShownSecond() const { return m_lastShownSecond; }
    bool IsOpenForPartner() const { return m_openForPartner; }
    bool IsWaitingForPartner() const { return m_waitingForPartner; }
    float GetReopenDelay() const { return m_reopenDelay; }
    int32_t GetPartySize() const { return m_partySize; }
    bool IsDeparting() const { return m_startTimer >= 0.0f; }
    bool IsReturning() const { return m_returnTimer >= 0.0f; }
    static constexpr float kTimerSeconds = 6.0f;
    static constexpr float kBiomeQuestionSeconds = 120.0f;
    static constexpr float kEarlyReturnSeconds = 1800.0f;
    static constexpr int32_t kSmallestParty = 5;
    static constexpr int32_t kLargestParty = 6;
    // The partner dropped out and the lobby reopens after this delay, or a match that went on
    // alone has this long left.
    static constexpr float kReopenSeconds = 60.0f;
    static constexpr float kAloneSeconds = 300.0f;
    // Takes the party's copies from the running game (alive, not marked by death, no hero).
    void CollectParty();
    // The departure timer fired: the biome world starts; a single match begins at once, one with a
    // partner starts its network object.
    void LaunchBiome();
    // The return timer fired: home is loaded and what the party gathered is dropped there.
    void ReturnHome();
    // The kind of the live lobby's match is coop (its options' bit 0).
    static bool IsCoop()
    {
        const Lobby* lobby = Instance();
        return lobby && !lobby->IsDismissed() && (lobby->m_options & 1) != 0;
    }
    // The invitation of a friend: the overlay (here: every friend invited) for the current lobby,
    // else as soon as an own lobby exists; the search then waits 10 s for the friend.
    void InviteFriend();
    bool IsInvitePending() const { return m_invitePending; }
    void SetInvitePending(bool pending) { m_invitePending = pending; }

    // A lobby exists and the older layer is not switched off.
    static bool IsActive() { return Instance() && !s_disabled; }

    // The owner opens or closes the current store lobby to joins and lists.
    bool SetJoinable(bool joinable);
    // A member of the current store lobby entered (1), left (2) or lost its connection (4): logged
    // with the member's name.
    void OnLobbyMemberChange(uint64_t lobby, uint64_t member, uint32_t change);
    ~Lobby() override;

private:
    Lobby();
    uint64_t m_memberChangeHandle = 0;

    static inline bool s_releaseRequested = false;
    static inline bool s_disabled = false;
    static inline bool s_closedFlag = false;
    bool m_matchClosed = false;
    std::vector<Member> m_members;
    std::vector<uint64_t> m_claims;
    bool m_warCounted = false;
    bool m_statisticsShown = false;
    std::u16string m_localName;
    std::u16string m_remoteName;
    int32_t m_sharedRandom = 0;
    int m_winsReported = 0;
    bool m_complaintSent = false;
    uint64_t m_lobbyId = 0;
    uint64_t m_lobbyOwnerId = 0;
    int32_t m_options = 0;
    bool m_optionsReceived = false;
    bool m_host = false;
    std::string m_dataHash;
    std::string m_version;
    struct AvoidedHost
    {
        uint64_t host = 0;
        float since = 0.0f;
    };
    std::vector<AvoidedHost> m_avoided;
    std::vector<FoundLobby> m_found;
    int32_t m_searchPhase = 0;
    int32_t m_modeIndex = 0;
    float m_clock = 0.0f;
    float m_searchClock = -1.0f;
    uint64_t m_partnerId = 0;
    void UpdateSearch(float dt);
    void UpdateTimers(float dt);
    void UpdateMatchClock(float dt);
    void UpdateNetworkUpkeep(float dt);
    // True when a partner joined the single match (the frame's search is skipped).
    bool UpdatePartnerJoining();
    void ReturnToHomeCommand();
    float m_biomeRemaining = -1.0f;
    float m_biomeTotal = -1.0f;
    float m_lastShownSecond = -1.0f;
    bool m_openForPartner = false;
    bool m_waitingForPartner = false;
    float m_reopenDelay = -1.0f;
    bool m_surrendered = false;
    bool m_invitePending = false;
    int32_t m_partySize = 0;
    float m_startTimer = -1.0f;
    float m_returnTimer = -1.0f;
    void StartMatch();
    void Surrender();
    void OnLobbyMatchList(const std::vector<uint64_t>& lobbies, bool ioFailure);
    void OnLobbyCreated(uint64_t lobby);
    std::vector<std::u16string> m_sentChat;
    bool m_dismissed = false;
    bool m_worldOwner = false;
    int32_t m_connectionState = 0;
    bool m_waitingRoom = false;
    int m_searches = 0;
    int m_creations = 0;
    uint64_t m_joinedLobby = 0;
    std::vector<int32_t> m_gifts;
    std::vector<std::vector<int32_t>> m_sentGifts;
    int m_updates = 0;
    std::unique_ptr<INetwork> m_network;
    std::string m_lastCommand;
    int m_matchEnds = 0;
    float m_endCountdown = -1.0f;
    int32_t m_gameMode = 0;
    bool m_thirdOption = false;
    int m_gameOpenings = 0;
};
