// The older lobby's match: the departure (the party, the save, 6 seconds to the biome), the
// biome's start alone or with the partner, the match clock with the timer and the defeat test, the
// partner lost or joining a single match, the end with its banner and the return home with what
// the party gathered.
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/LobbyEntries.h"
#include "Source/Game/net/MatchServerLink.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Carries a match from departure to return, driven by the update of every frame. Two countdowns
// link the stages: StartMatch arms m_startTimer, which leads to LaunchBiome, and EndMatch arms
// m_returnTimer, which leads to ReturnHome. Whether m_network is set separates a shared match from
// a single one. A single match becomes shared in UpdatePartnerJoining and falls back to single in
// UpdateNetworkUpkeep when the link stops.
constexpr float kBannerSeconds = 5.0f;
// The achievement of a first single match, and the statistic of the mining resources brought home.
constexpr const char* kSingleMatchAchievement = "ACH_SLIDERS";
constexpr int32_t kGreedStatIndex = 5;
constexpr const char* kGreedStat = "stat_ach_burst_of_greed";
// Items of a mining resource each living dwarf (and one more) may bring home.
constexpr int32_t kMiningPerDwarf = 5;

void MatchInfo(const std::string& line) { CoreServices::Log(CoreServices::kInfo, line); }

std::u16string Text(const char* key) { return IHLK_ClientHost::Get().Localize(key); }

// The text with its first "%1" replaced.
std::u16string WithArgument(std::u16string text, const std::u16string& argument)
{
    const size_t at = text.find(u"%1");
    if (at != std::u16string::npos)
        text.replace(at, 2, argument);
    return text;
}

std::u16string Nickname(const std::string& name) { return u"<nickname>" + Utf8ToWideString(name) + u"</nickname>"; }

// The name of the first other member of the lobby ("" for none).
std::string PartnerNameOf(uint64_t lobby)
{
    for (const uint64_t member : GetLobbyMembers(lobby))
        if (member != Store::GetCurrentUser())
            return GetFriendPersonaName(member);
    return {};
}
} // namespace

// The order matters: chat is read first, so options that arrive in this frame already count for
// the partner test and the search below. The search is skipped in the frame that takes a partner
// in.
void Lobby::Update(float dt)
{
    ++m_updates;
    m_clock += dt;
    if (m_lobbyId != 0)
        PollLobbyChat();
    UpdateTimers(dt);
    if (m_reopenDelay > 0.0f)
    {
        // Runs after a partner was lost. The lobby is opened once, in the frame where the delay
        // passes 0, since the outer test fails from then on.
        m_reopenDelay -= dt;
        if (m_openForPartner && m_reopenDelay <= 0.0f && IsInLobby())
            SetJoinable(true);
    }
    IExpeditionHost& host = IExpeditionHost::Get();
    // A single match that made progress takes no partner any more.
    if (IsInLobby() && host.IsBiome() && m_openForPartner &&
        (MatchCounters[MatchStatistics::kBoostChests] >= 3.0f || MatchCounters[MatchStatistics::kPoints] >= 500.0f ||
         MatchCounters[MatchStatistics::kDamageDealt] >= 100.0f) &&
        (!m_network || !m_network->IsRunning()))
        Leave();
    if (m_searchClock == -1.0f && host.IsBiome())
        UpdateMatchClock(dt);
    if (m_network)
        UpdateNetworkUpkeep(dt);
    if (UpdatePartnerJoining())
        return;
    UpdateSearch(dt);
}

IExpeditionHost& IExpeditionHost::Get()
{
    // Callers get a usable object even before a host is set: the default instance stands in.
    static IExpeditionHost s_default;
    return s_host ? *s_host : s_default;
}

void Lobby::CollectParty() { m_partySize = IExpeditionHost::Get().CollectParty(); }

void Lobby::StartMatch()
{
    IExpeditionHost& host = IExpeditionHost::Get();
    SetBiomeTimer(-1.0f);
    m_lastShownSecond = 0.0f;
    m_searchClock = -1.0f;
    if (!m_network)
    {
        // A single match: the lobby stays listed for a partner who may still join as a friend.
        SetJoinable(false);
        // These flags let the match become shared later: m_openForPartner lets Update reopen the
        // lobby or give it up, and m_waitingForPartner lets UpdatePartnerJoining take the partner
        // in.
        m_openForPartner = true;
        m_waitingForPartner = true;
        // The lobby data must follow m_options, because a joiner works out its own options from
        // what the lobby says. A lobby that accepted both kinds goes from 3 to 1 here.
        m_options = LobbyEntries::kOptionCoop;
        SetLobbyData(m_lobbyId, "options", std::to_string(m_options));
        SetLobbyData(m_lobbyId, "coop", "1");
        // With no enabled mode the first of the order is used; if that is missing too, the level
        // and the "map" value stay as they are.
        const GameMode* mode = GameModes::AtOrder(GameModes::FirstEnabledFrom(0));
        if (!mode)
            mode = GameModes::AtOrder(0);
        if (mode)
        {
            BiomeLevelFile = mode->coopLevel;
            SetLobbyData(m_lobbyId, "map", mode->name);
        }
        // Options from an earlier handshake must not count, or UpdatePartnerJoining would take a
        // new member in before its own entry has arrived.
        m_optionsReceived = false;
    }
    CollectParty();
    // Tested before the game is saved and the timer armed, so a party that is too small only gives
    // up the lobby and any link.
    if (m_partySize < kSmallestParty)
    {
        Leave();
        return;
    }
    host.CloseAllDialogs();
    host.SaveGame();
    // UpdateTimers counts this down and calls LaunchBiome.
    m_startTimer = kTimerSeconds;
    if (m_network)
    {
        for (const uint64_t member : GetLobbyMembers(m_lobbyId))
            if (member != Store::GetCurrentUser())
            {
                m_partnerId = member;
                break;
            }
        std::string partner = PartnerNameOf(m_lobbyId);
        if (partner.empty())
            partner = "Player";
        SetPlayerNames(Utf8ToWideString(GetFriendPersonaName(Store::GetCurrentUser())), Utf8ToWideString(partner));
        if (m_options & LobbyEntries::kOptionCoop)
        {
            host.ShowBanner(WithArgument(Text("FriendGame"), Nickname(partner)), "green_skin", "enter_biom",
                            kBannerSeconds);
            MatchKind = MatchStatistics::kMatchFriends;
        }
        else
        {
            host.ShowBanner(WithArgument(Text("WarGame"), Nickname(partner)), "red_skin", "enter_biom", kBannerSeconds);
            MatchKind = MatchStatistics::kMatchWar;
        }
    }
    else
    {
        m_host = true;
        MatchInfo("Start single game.");
        host.ShowBanner(Text("SingleBiom"), "message_skin", "enter_biom", kBannerSeconds);
        MatchKind = MatchStatistics::kMatchSingle;
        SetPlayerNames(Utf8ToWideString(GetFriendPersonaName(Store::GetCurrentUser())), std::u16string());
    }
    host.FadeWaitScreen(true, 1.0f, 4.0f);
    MatchStatistics::Reset();
}

void Lobby::LaunchBiome()
{
    IExpeditionHost& host = IExpeditionHost::Get();
    // Back to idle, so that UpdateTimers does not launch a second time.
    m_startTimer = -1.0f;
    if (!m_network)
        m_host = true;
    host.StartBiome(BiomeLevelFile, m_host);
    if (m_network)
    {
        // The link made during the search is started only now, after the biome; everything below
        // is for a single match.
        m_network->Start();
        return;
    }
    // Ends the closure set by StartMatch: from here a partner can enter the lobby.
    SetJoinable(true);
    host.BeginSingleMatch(std::min(m_partySize, kLargestParty));
    MatchLaunchedFlag = true;
    host.UnlockAchievement(kSingleMatchAchievement);
}

void Lobby::EndMatch()
{
    ++m_matchEnds;
    // Repeated calls are expected, since the match clock can reach this point again in later
    // frames. Without this test each call would set the return timer anew and the party would
    // never get home. Only m_matchEnds counts them all.
    if (MatchKind == MatchStatistics::kMatchNone)
        return;
    IExpeditionHost& host = IExpeditionHost::Get();
    host.CloseAllDialogs();
    if (m_network)
        m_network->EndSession();
    m_returnTimer = kTimerSeconds;
    switch (MatchResult)
    {
    case MatchStatistics::kResultVictory:
        host.ShowBanner(Text("YouWin"), "green_skin", "victory", kBannerSeconds);
        break;
    case MatchStatistics::kResultDefeat: host.ShowBanner(Text("YouDefeat"), "lose_skin", "lose", kBannerSeconds); break;
    case MatchStatistics::kResultReturnHome:
        host.ShowBanner(Text("ReturnToHome"), "message_skin", "message", kBannerSeconds);
        break;
    // Any other result returns home without a banner.
    default: break;
    }
    host.FadeWaitScreen(true, 1.0f, 4.0f);
    MatchKind = MatchStatistics::kMatchNone;
}

void Lobby::ReturnHome()
{
    IExpeditionHost& host = IExpeditionHost::Get();
    m_startTimer = -1.0f;
    m_returnTimer = -1.0f;
    // Counted before the home game is loaded, while the party of the biome can still be counted;
    // the cap on mining resources rests on it.
    const int32_t living = host.CountLivingWorkers();
    Leave();
    if (!host.LoadHomeGame())
    {
        host.GoToMainMenu();
        MatchKind = MatchStatistics::kMatchNone;
        return;
    }
    host.FadeWaitScreen(false, 1.0f, 4.0f);
    host.EndBiomeLook();
    // Mining resources come home at most five for each dwarf alive and one more; what was lost
    // (a negative amount) brings nothing.
    const int64_t miningCap = (int64_t{std::max(living, 0)} + 1) * kMiningPerDwarf;
    int64_t mined = 0;
    for (const auto& [resource, gathered] : GatheredResources)
    {
        int64_t amount = gathered;
        if (host.IsMiningResource(resource))
        {
            // With 3 dwarves alive the cap is (3 + 1) * 5 = 20, so 27 gathered brings 20 and -4
            // brings 0. With nobody alive up to 5 still come home.
            amount = std::clamp<int64_t>(amount, 0, miningCap);
            mined += amount;
        }
        // Resources of other kinds are not capped, and a negative amount of them makes no pass.
        for (int64_t i = 0; i < amount; ++i)
            host.DropResourceAtHome(resource);
    }
    // Counts what was brought home after the cap, not what was gathered.
    if (mined > 0)
        IHLK_ClientHost::Get().AddStoreStatistic(kGreedStatIndex, kGreedStat, static_cast<float>(mined));
    // Cleared so that the next return does not bring the same resources again.
    GatheredResources.clear();
}

void Lobby::UpdateTimers(float dt)
{
    // Below 0 means idle. A timer at 0.01 with a step of 0.016 falls to -0.006 and fires at once;
    // one that lands on exactly 0 fires too, and the called method then sets -1 so it is not
    // entered again.
    if (m_startTimer >= 0.0f)
    {
        m_startTimer -= dt;
        if (m_startTimer <= 0.0f)
            LaunchBiome();
    }
    if (m_returnTimer >= 0.0f)
    {
        m_returnTimer -= dt;
        if (m_returnTimer <= 0.0f)
            ReturnHome();
    }
}

void Lobby::UpdateMatchClock(float dt)
{
    IExpeditionHost& host = IExpeditionHost::Get();
    // Exactly -1 stands for a match without a time limit.
    if (m_biomeRemaining != -1.0f)
    {
        m_biomeRemaining -= dt;
        // The display is hidden once; -1 in m_lastShownSecond remembers that.
        if (m_biomeRemaining <= 0.0f && m_lastShownSecond != -1.0f)
        {
            host.ShowBiomeTimer(-1, 0.0f);
            m_lastShownSecond = -1.0f;
        }
        // Each whole second is shown once.
        const float whole = std::trunc(m_biomeRemaining);
        // At 59.98 the host is told 59, and 59.97 changes nothing until the time drops below 59. A
        // total of 0 is shown as a full bar, which avoids dividing by it.
        if (m_lastShownSecond != whole && m_biomeRemaining > 0.0f)
        {
            host.ShowBiomeTimer(static_cast<int32_t>(whole),
                                m_biomeTotal == 0.0f ? 1.0f : m_biomeRemaining / m_biomeTotal);
            m_lastShownSecond = whole;
        }
        if (m_biomeRemaining <= 0.0f)
        {
            TimeUp();
            if (IsHost())
                NetworkHelper::SendGameEvent(1, 0.0f, 0.0f, 0);
        }
    }
    // The defeat below is handled once per match; Start clears the flag for the next one.
    if (m_surrendered)
        return;
    // Dwarves still arriving count as present, so a party on its way in is not taken for a lost
    // one. With a link the test also waits until play has begun.
    if (host.CountLivingWorkers() == 0 && host.CountArrivingWorkers() == 0 &&
        (!m_network || m_network->GetState() == INetwork::kPlaying))
    {
        m_surrendered = true;
        // Once the match is over, losing the last dwarf is a plain return and records no defeat.
        if (MatchOverFlag)
            MatchResult = MatchStatistics::kResultReturnHome;
        else
            Surrender();
        if (MatchKind == MatchStatistics::kMatchWar)
            host.ShowMatchEnd();
        else
            EndMatch();
    }
}

void Lobby::UpdateNetworkUpkeep(float dt)
{
    m_network->Update(dt);
    if (m_network->IsRunning())
        return;
    IExpeditionHost& host = IExpeditionHost::Get();
    host.ShowBanner(Text("Disconnect"), "message_skin", "message", kBannerSeconds);
    host.FadeScreen(false);
    // Read now, because the branches below release the link.
    const bool reachedPlay = m_network->GetState() == INetwork::kPlaying;
    // A client that never got to play notes the host as one to avoid. This needs the lobby id, so
    // it comes before any Leave.
    if (!reachedPlay && IsInLobby() && !IsHost())
        MarkHostUnreachable();
    if (m_openForPartner)
    {
        // The partner had joined a single match: it goes on alone and reopens after a while.
        m_network->Disconnect();
        m_network.reset();
        // Together with the clock at -1 and m_host this restores what UpdatePartnerJoining asks
        // for, so another partner can be taken in once the delay has passed.
        m_waitingForPartner = true;
        m_searchClock = -1.0f;
        m_host = true;
        MatchKind = MatchStatistics::kMatchSingle;
        m_reopenDelay = kReopenSeconds;
        SetJoinable(false);
        return;
    }
    if (!reachedPlay)
        ReturnHome();
    // A match without a running limit gets one now that the player is alone; a limit already
    // counting is kept.
    if (m_biomeRemaining < 0.0f)
        SetBiomeTimer(kAloneSeconds);
    // After ReturnHome this call finds neither link nor lobby and changes nothing more.
    Leave();
    MatchInfo("Reset network.");
}

// Turns a running single match into a shared one as soon as a second member is in the lobby and
// its options have arrived. True tells Update to skip the search for this frame.
bool Lobby::UpdatePartnerJoining()
{
    if (m_searchClock != -1.0f || !m_waitingForPartner || !m_host || m_reopenDelay > 0.0f || !IsInLobby() ||
        GetMemberCount() <= 1 || !m_optionsReceived)
        return false;
    MatchInfo("Found new players.");
    m_network.reset();
    auto server = std::make_unique<MatchServerLink>();
    server->SetUpFromLobby(m_lobbyId);
    server->WelcomePlayers();
    // Started at once because the biome is already running, unlike the link from UpdateSearch,
    // which waits for LaunchBiome.
    server->Start();
    m_network = std::move(server);
    // Without this the next frame would build a second server.
    m_waitingForPartner = false;
    std::string partner = PartnerNameOf(m_lobbyId);
    IExpeditionHost& host = IExpeditionHost::Get();
    host.ShowBanner(WithArgument(Text("AddPlayer"), Nickname(partner)), "message_skin", "message", kBannerSeconds);
    host.FadeScreen(true);
    SetJoinable(false);
    MatchKind = MatchStatistics::kMatchFriends;
    MatchStatistics::ClearPartner();
    return true;
}

void Lobby::ReturnToHomeCommand()
{
    MatchResult = MatchStatistics::kResultReturnHome;
    // Going home this early, the limit itself included, costs a shared match a defeat and
    // reputation; a single match stays a plain return.
    if (!MatchOverFlag && IExpeditionHost::Get().GetPlayTime() <= kEarlyReturnSeconds)
    {
        MatchStatistics::Reset();
        if (MatchKind == MatchStatistics::kMatchWar || MatchKind == MatchStatistics::kMatchFriends)
        {
            MatchResult = MatchStatistics::kResultDefeat;
            DecreaseReputation();
            RecordDefeat();
        }
    }
    // Leave releases the link first, so EndMatch finds none and only shows the banner and arms the
    // return.
    Leave();
    EndMatch();
}

void Lobby::InviteFriend()
{
    // Puts off the question about going alone: a search at 100 seconds falls back to 10, which
    // leaves the friend more time.
    if (m_searchClock != -1.0f)
        m_searchClock = 10.0f;
    if (IsInLobby())
        Store::ActivateGameOverlayInviteDialog(m_lobbyId);
    else
        m_invitePending = true;
}
