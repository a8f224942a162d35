// The host/join window's host page: the slots, their selectors and the hosting.
#include "Source/Game/net/HLK_SetupDialog.h"

#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_HostSlots.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/XmlLoader.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutSlider.h"
#include "framework/layout/engRequest.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Game/net/HLK_SetupDialogShared.h"

using namespace hlk_setup;

// ---- The host page ----

void HLK_SetupDialog::LoadSlots()
{
    // The menu shows the saved slots, while a running game shows one stand-alone slot built from
    // the live session. Both branches must leave m_slots filled before BuildSlotList and ApplySlot
    // run, because both read it through m_selectedSlot.
    if (m_mode == kModeMenu)
    {
        // RefreshSlots comes before the copy so that m_slots reflects the current state of the
        // saves. Later edits on the page change this copy and not the list HLK_Saves holds;
        // StartHosting writes the chosen slot out.
        HLK_Saves* saves = HLK_Saves::Instance();
        saves->RefreshSlots();
        m_slots = saves->GetSlots();
        const IMenuHost* host = IMenuHost::Get();
        const std::string persona = host ? WideToUtf8String(host->GetOwnPersonaName()) : std::string();
        for (SlotSettings& slot : m_slots)
            if (slot.empty)
                HLK_HostSlots::ApplyEmptySlotDefaults(slot, persona);
    }
    else
    {
        // A remote client shows the joined world in the first row, whatever slot was selected
        // before.
        if (NetworkHelper::IsRemoteClient())
            m_selectedSlot = 0;
        // The list keeps its full length with all slots hidden, and only the running one is shown
        // again below. The row index therefore still equals the slot index, which BuildSlotList
        // needs to find the matching model.
        m_slots.assign(HLK_Saves::kSlotCount, SlotSettings());
        // The selection may come from elsewhere, so it is forced into 0 to kSlotCount - 1 before
        // it is used as an index.
        m_selectedSlot = std::clamp(m_selectedSlot, 0, HLK_Saves::kSlotCount - 1);
        for (SlotSettings& slot : m_slots)
            slot.hidden = true;
        SlotSettings& running = m_slots[static_cast<size_t>(m_selectedSlot)];
        running.hidden = false;
        running.empty = false;
        running.defaultNamePending = false;
        if (const HLK_Client* client = HLK_Client::Instance())
        {
            const ServerInfo& info = client->GetServerInfo();
            running.gameType = info.gameType;
            running.maxPlayers = info.maxPlayers;
            running.maxDwarfs = info.maxDwarfs;
            running.respawnTime = info.respawnTime;
            running.personalResourceCount = info.personalResources;
            running.manaCount = info.manaCount;
            running.unlimitedResources = info.unlimitedResources != 0;
            running.techMode = info.technologyMode;
            running.manaNerf = info.manaReduction;
            running.difficulty = info.difficulty;
            // Only the first byte is read. PutInt stores the lowest byte first and the selector
            // offers 1 to 3, so a frequency of 3 travels as 3, 0, 0, 0 and comes back whole.
            running.waveFrequency = info.further[0];
            // The session carries the planet as a name hash, so PlanetName turns it back into the
            // name that the slot works with.
            running.planet = PlanetName(static_cast<uint32_t>(info.planet));
            running.worldName = client->GetServerName();
            // The password this player typed to join (shown in the disabled input, never logged).
            running.password = client->GetPassword();
        }
        // On the machine that runs the server, its own settings replace the name and password
        // taken from the client above, so this block has to come second.
        if (const HLK_Server* server = HLK_Server::Instance())
        {
            running.worldName = server->GetSettings().name;
            running.password = server->GetSettings().password;
        }
        if (const IMenuHost* host = IMenuHost::Get())
            running.playedTime = host->GetPlayTime();
    }
    BuildSlotList();
    ApplySlot();
}

// Rebuilds the rows from m_slots by cloning a model from one of three holder elements, chosen by
// the slot's state. If the list or a holder is absent from the layout, the existing rows are left
// untouched.
void HLK_SetupDialog::BuildSlotList()
{
    engLayoutObject* list = FindElement("slots");
    engLayoutObject* holders[3] = {FindElement("empty_saves"), FindElement("creative_saves"),
                                   FindElement("survival_saves")};
    if (!list || !holders[0] || !holders[1] || !holders[2])
        return;
    // Rows are taken from the end until none is left. Each is detached first and then deleted
    // here, so the list no longer refers to it when it goes.
    while (list->GetChildCount() > 0)
    {
        engLayoutObject* last = list->GetChild(list->GetChildCount() - 1);
        list->RemoveChild(last, false);
        delete last;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        const SlotSettings& slot = m_slots[i];
        // Emptiness is tested first, so the game type of an empty slot has no influence on its
        // look. Among used slots type 1 takes the creative model and any other type the survival
        // one.
        engLayoutObject* holder = slot.empty ? holders[0] : slot.gameType == 1 ? holders[1] : holders[2];
        // Child i of a holder is the model for slot i, so each holder needs as many children as
        // there are slots. A slot without a model gets no row, and the rows after it would then no
        // longer line up with their slot indexes.
        const engLayoutObject* model = holder->GetChild(static_cast<int32_t>(i));
        engLayoutObject* item = model ? model->Clone() : nullptr;
        if (!item)
            continue;
        list->AddChild(item, false, false);
        // Hidden slots still get a row, only an invisible one, which keeps row positions equal to
        // slot indexes. Their texts are skipped below, as are those of empty slots.
        item->SetVisible(!slot.hidden);
        SetPressed(item, static_cast<int32_t>(i) == m_selectedSlot);
        if (slot.hidden || slot.empty)
            continue;
        SendUnder(item, engLayoutObject::kRequestCustom, "slot_title",
                  engRequestParam(Utf8ToWideString(slot.worldName)));
        std::string map;
        if (const PlanetTypes* planets = PlanetTypes::Instance())
        {
            const PlanetType& type = planets->FindByName(HashString(slot.planet.c_str()).Hash());
            map = type.local.empty() ? std::string() : Text(type.local.c_str());
        }
        // A planet without a text key and a key whose text comes back as "NOT_FOUND" both show as
        // dashes.
        if (map.empty() || map == "NOT_FOUND")
            map = "---";
        SendUnder(item, engLayoutObject::kRequestCustom, "slot_map", engRequestParam(Utf8ToWideString(map)));
        // Hours and minutes go to the same element as two separate requests, the second one under
        // kRequestSecondValue.
        const auto [hours, minutes] = HLK_HostSlots::PlayedTimeTexts(slot.playedTime);
        SendUnder(item, engLayoutObject::kRequestCustom, "slot_time", engRequestParam(Utf8ToWideString(hours)));
        SendUnder(item, kRequestSecondValue, "slot_time", engRequestParam(Utf8ToWideString(minutes)));
    }
    GetLayout()->Update(0.0f);
}

// Type 1 shows the creative title and type 0 the survival one. Any other type hides both titles,
// while the spine still falls back to the survival text.
void HLK_SetupDialog::ShowTypeTitles(int32_t gameType)
{
    if (engLayoutObject* spine = FindElement("title_spine"))
        spine->ThrowRequest(engLayoutObject::kRequestCustom, "title_spine",
                            engRequestParam::FromTextC(gameType == 1 ? "creative" : "survive"));
    Send(engLayoutObject::kRequestVisible, "survival_title", engRequestParam(gameType == 0));
    Send(engLayoutObject::kRequestVisible, "creative_title", engRequestParam(gameType == 1));
}

// Pushes the selected slot into the controls. The order matters: the technology and size selectors
// are rebuilt from the game type and planet before their values are chosen, and the slot can
// change along the way. UpdateHostControls has to follow in a running game, since this shows the
// delete button and may unlock selectors again.
void HLK_SetupDialog::ApplySlot()
{
    if (!ValidSlot())
        return;
    SlotSettings& slot = m_slots[static_cast<size_t>(m_selectedSlot)];
    // While the flag is set, the name is made anew from the player's persona on each call: "Ann"
    // gives "Ann`s world". Without a menu host the persona part is empty.
    if (slot.defaultNamePending)
    {
        const IMenuHost* host = IMenuHost::Get();
        const std::string persona = host ? WideToUtf8String(host->GetOwnPersonaName()) : std::string();
        slot.worldName = persona + "`s world";
        slot.password.clear();
    }
    // The game type and mana reduction are passed as an index, the other selectors as -1 plus a
    // value. OnHostChange stores them the same way, so both functions must agree on which selector
    // uses which.
    RefreshHost("game_type", slot.gameType, 0);
    ShowTypeTitles(slot.gameType);
    // This runs before the tech_mode refresh further down, because it may replace the choices and
    // also force the slot's mode to 3.
    BuildTechModeSelector();
    RefreshHost("max_players", -1, static_cast<uint32_t>(slot.maxPlayers));
    RefreshHost("max_dwarfs", -1, static_cast<uint32_t>(slot.maxDwarfs));
    RefreshHost("respawn_time", -1, static_cast<uint32_t>(slot.respawnTime));
    RefreshHost("personal_res_count", -1, static_cast<uint32_t>(slot.personalResourceCount));
    RefreshHost("mana_count", -1, static_cast<uint32_t>(slot.manaCount));
    RefreshHost("planets", -1, HashString(slot.planet.c_str()).Hash());
    // A slot naming a planet this game does not offer (the empty slot's default among them) takes
    // the planet the selector shows, so that the world hosted is the one the player sees.
    if (const UI_SelectLeftRight* planets = FindSelector("planets"); planets && !planets->GetItems().empty())
    {
        const uint32_t wanted = HashString(slot.planet.c_str()).Hash();
        const auto& items = planets->GetItems();
        if (std::none_of(items.begin(), items.end(), [wanted](const UIItem& item) { return item.value == wanted; }))
            slot.planet = PlanetName(planets->GetCurrent().value);
    }
    // The size selector announces its choice, which ends the pending default name.
    const std::string size = slot.size;
    BuildSizeSelector(slot.planet, size);
    if (!ValidSlot())
        return;
    // The slot is looked up again after the announcement. Its size may now differ from the one
    // saved above, when the planet does not offer that size.
    SlotSettings& current = m_slots[static_cast<size_t>(m_selectedSlot)];
    RefreshHost("sizes", -1, HashString(current.size.c_str()).Hash());
    RefreshHost("weather", -1, HashString(current.weather.c_str()).Hash());
    RefreshHost("tech_mode", -1, static_cast<uint32_t>(current.techMode));
    RefreshHost("difficult", -1, static_cast<uint32_t>(current.difficulty));
    RefreshHost("mana_nerf", current.manaNerf, 0);
    RefreshHost("wave_freq", -1, static_cast<uint32_t>(current.waveFrequency));
    Send(engLayoutObject::kRequestCustom, "world_name", engRequestParam(Utf8ToWideString(current.worldName)));
    Send(engLayoutObject::kRequestCustom, "password", engRequestParam(Utf8ToWideString(current.password)));
    Send(engLayoutObject::kRequestCustom, "unlim_res", engRequestParam(current.unlimitedResources));
    Send(engLayoutObject::kRequestVisible, "unlim_res_group", engRequestParam(current.gameType == 1));
    Send(engLayoutObject::kRequestVisible, "delete", engRequestParam(!current.empty));
    SetUIElementValue("wave_freq", current.difficulty != 0 ? 1 : 0);
}

// Decides what the player may change. In a running game everything is locked and the start and
// delete buttons are hidden. In the menu an empty slot can be set up freely, while an existing
// world keeps its type, planet, size and technology mode.
void HLK_SetupDialog::UpdateHostControls()
{
    if (m_mode == kModeInGame)
    {
        for (const char* name : kSlotSelectors)
            SetUIElementValue(name, 0);
        for (const char* name : {"world_name", "password", "unlim_res"})
            Send(engLayoutObject::kRequestEnabled, name, engRequestParam(false));
        for (const char* name : {"continue_host", "play_host", "delete"})
            Send(engLayoutObject::kRequestVisible, name, engRequestParam(false));
        return;
    }
    if (!ValidSlot())
        return;
    const bool empty = m_slots[static_cast<size_t>(m_selectedSlot)].empty;
    for (const char* name : {"game_type", "planets", "sizes", "tech_mode"})
        SetUIElementValue(name, empty ? 1 : 0);
    // A creative world with unlimited resources keeps its technology mode locked.
    const SlotSettings& slot = m_slots[static_cast<size_t>(m_selectedSlot)];
    // This must follow the loop above, which unlocks tech_mode for an empty slot.
    if (slot.gameType == 1 && slot.unlimitedResources)
        SetUIElementValue("tech_mode", 0);
    Send(engLayoutObject::kRequestEnabled, "world_name", engRequestParam(empty));
    Send(engLayoutObject::kRequestEnabled, "unlim_res", engRequestParam(empty));
    Send(engLayoutObject::kRequestVisible, "play_host", engRequestParam(empty));
    Send(engLayoutObject::kRequestVisible, "continue_host", engRequestParam(!empty));
}

// Writes a selector's new choice into the selected slot. Announcements that arrive while another
// page is open are dropped, so they cannot alter a slot.
void HLK_SetupDialog::OnHostChange(const std::string& name, int32_t index, const UIItem& item)
{
    if (m_page != kPageHost || !ValidSlot())
        return;
    SlotSettings& slot = m_slots[static_cast<size_t>(m_selectedSlot)];
    // Any change on the page ends the default name, so ApplySlot keeps the name the slot has from
    // here on.
    slot.defaultNamePending = false;
    const auto is = [&name](std::string_view element) { return engLayoutObject::SameText(name, element); };
    const auto value = static_cast<int32_t>(item.value);
    if (is("game_type"))
    {
        // The type is stored before the technology selector is rebuilt, because
        // BuildTechModeSelector reads it from the slot. Switching to type 1 with unlimited
        // resources on locks the mode at 3.
        slot.gameType = index;
        Send(engLayoutObject::kRequestVisible, "unlim_res_group", engRequestParam(index == 1));
        Send(engLayoutObject::kRequestCustom, "unlim_res", engRequestParam(slot.unlimitedResources));
        ShowTypeTitles(index);
        BuildTechModeSelector();
    }
    else if (is("max_players"))
        slot.maxPlayers = value;
    else if (is("max_dwarfs"))
        slot.maxDwarfs = value;
    else if (is("respawn_time"))
        slot.respawnTime = value;
    else if (is("personal_res_count"))
        slot.personalResourceCount = value;
    else if (is("mana_count"))
        slot.manaCount = value;
    else if (is("planets"))
    {
        slot.planet = PlanetName(item.value);
        // Both names are copied because rebuilding the sizes leads back into this function through
        // the "sizes" branch, which assigns slot.size while the outer call is still running.
        const std::string planet = slot.planet;
        const std::string size = slot.size;
        BuildSizeSelector(planet, size);
    }
    else if (is("sizes"))
        slot.size = item.tag;
    else if (is("weather"))
        slot.weather = item.tag;
    else if (is("tech_mode"))
        slot.techMode = value;
    else if (is("difficult"))
    {
        slot.difficulty = value;
        // Difficulty 0 locks the wave frequency and any other difficulty opens it, the same rule
        // ApplySlot ends with.
        SetUIElementValue("wave_freq", value != 0 ? 1 : 0);
    }
    else if (is("mana_nerf"))
        slot.manaNerf = index;
    else if (is("wave_freq"))
        slot.waveFrequency = value;
}

// Unlimited resources in a creative world leave the mode locked: the selector starts at its first
// choice and the slot is set to mode 3. Otherwise the full choice is offered, starting at index 1,
// and the slot's own mode is left alone for ApplySlot to select.
void HLK_SetupDialog::BuildTechModeSelector()
{
    const bool locked = ValidSlot() && m_slots[static_cast<size_t>(m_selectedSlot)].gameType == 1 &&
                        m_slots[static_cast<size_t>(m_selectedSlot)].unlimitedResources;
    std::vector<UIItem> items;
    for (int32_t mode : HLK_HostSlots::TechModeChoices(locked ? 1 : 0, locked))
    {
        const char* key = mode == 3 ? "OpenedTechTree" : "TechTree";
        items.push_back(UIItem{static_cast<uint32_t>(mode), Text(key), key});
    }
    AddSelector("tech_mode", items, locked ? 0 : 1);
    SetUIElementValue("tech_mode", locked ? 0 : 1);
    if (locked)
        m_slots[static_cast<size_t>(m_selectedSlot)].techMode = 3;
}

// Offers 1, 2 and 3 and starts on the first. Values above 255 would not survive the single byte
// that LoadSlots reads back.
void HLK_SetupDialog::BuildWaveFrequencySelector() { AddSelector("wave_freq", Numbers({1, 2, 3}), 0); }

// Offers the sizes that fit the planet and selects the given one among them. The item's value is
// only a hash, so the size name travels in the tag, from which OnHostChange stores it.
void HLK_SetupDialog::BuildSizeSelector(const std::string& planet, const std::string& size)
{
    const std::vector<HLK_HostSlots::SizeChoice> offered = HLK_HostSlots::OfferedSizes(DataSizes(), planet);
    std::vector<UIItem> items;
    for (const HLK_HostSlots::SizeChoice& choice : offered)
        items.push_back(UIItem{Hash(choice.name.c_str()), Text(choice.local), choice.name});
    AddSelector("sizes", items, HLK_HostSlots::SizeIndex(offered, size));
    // Reading the value makes the selector announce its choice: the slot's size follows it.
    GetUIElementValue("sizes");
}

void HLK_SetupDialog::DeleteSlotFiles(int32_t slot)
{
    const std::string folder = HLK_Saves::GetSlotFolder(slot);
    // Without a folder the bare file names would be deleted relative to some other place, so
    // nothing is deleted or reloaded.
    if (folder.empty())
        return;
    engFileSys* files = engFileSys::Instance();
    if (files)
    {
        // The names are appended directly, so the folder text has to end with its separator.
        for (const char* name : {"mp.sav", "mpgame.sav", "mpgame.sav.bak", "server.sav"})
            files->DeleteFile(folder + name);
        for (int32_t i = 1; i <= 20; ++i)
            files->DeleteFile(folder + "player" + std::to_string(i) + ".sav");
    }
    // The slots are read again so that the deleted one turns up as empty. This replaces m_slots,
    // so a caller must not hold a reference into it across this call.
    LoadSlots();
    UpdateHostControls();
    ApplySlot();
}

// The confirmation carries the slot number; a value that gives no number becomes -1.
void HLK_SetupDialog::OnDeleteSlotConfirmed(SimpleVariant value) { DeleteSlotFiles(value.AsInt(-1)); }

HLK_SetupDialog::HostedGame HLK_SetupDialog::MakeHostedGame(const SlotSettings& slot) const
{
    HostedGame game;
    ServerInfo& info = game.info;
    // The 64-bit id is split into two halves, the low one first: 0x0000000200000001 gives gameId 1
    // and gameId2 2.
    info.gameId = static_cast<int32_t>(static_cast<uint32_t>(slot.guid));
    info.gameId2 = static_cast<int32_t>(static_cast<uint32_t>(slot.guid >> 32));
    info.gameType = slot.gameType;
    info.planet = static_cast<int32_t>(HashString(slot.planet.c_str()).Hash());
    info.maxPlayers = slot.maxPlayers;
    info.technologyMode = slot.techMode;
    info.difficulty = slot.difficulty;
    info.maxDwarfs = slot.maxDwarfs;
    info.respawnTime = slot.respawnTime;
    info.personalResources = slot.personalResourceCount;
    info.manaCount = slot.manaCount;
    info.manaReduction = slot.manaNerf;
    info.unlimitedResources = slot.unlimitedResources ? 1 : 0;
    game.waveFrequency = slot.waveFrequency;
    game.weatherCode = HLK_HostSlots::WeatherCode(slot.weather);
    // The wave frequency and the weather code follow the resource byte's padding.
    PutInt(info.further, 0, game.waveFrequency);
    PutInt(info.further, 4, game.weatherCode);
    // The number comes from the selection and not from the argument, so the slot passed in must be
    // the selected one or a copy of it.
    game.slot = m_selectedSlot;
    game.name = HLK_HostSlots::HostedName(slot.worldName);
    game.password = slot.password;
    return game;
}

// Builds the level description for the world about to be hosted. The planet type, weather and size
// are set first, because ApplyTemplates works from what the configuration holds at that moment.
void HLK_SetupDialog::PrepareHostedLevel(const SlotSettings& slot)
{
    const HashString planetName(slot.planet.c_str());
    String file;
    if (const PlanetTypes* planets = PlanetTypes::Instance())
        file = planets->FindByName(planetName.Hash()).fileHlk;
    // A planet without its own hosting file, or a missing planet table, falls back to the default
    // level.
    if (file.empty())
        file = String("levels/default.xml");
    // The new description becomes the current one and brings a fresh slot header.
    LevelConfig* config = new LevelConfig(file);
    config->SetPlanetType(planetName);
    config->SetText("params/humidityTemplate", String(slot.weather.c_str()));
    config->SetText("params/sizeTemplate", String(slot.size.c_str()));
    // The planet's own words follow from the chosen planet type.
    for (const char* key :
         {"params/temperatureTemplate", "params/lanscapeTemplate", "params/faunaTemplate", "params/vegetationTemplate"})
        config->SetText(key, String());
    config->ApplyTemplates();
    GameSaveHeader* header = config->GetHeader();
    if (!header)
        return;
    header->customWorld = 1;
    header->gameKind = slot.techMode;
    header->secondValue = 0;
    header->difficulty = slot.difficulty;
    header->planetTypeName = slot.planet.c_str();
    header->humidityTemplate = slot.weather.c_str();
    header->sizeTemplate = slot.size.c_str();
}

bool HLK_SetupDialog::StartHosting()
{
    if (!ValidSlot())
        return false;
    // The copy must be taken before DeleteSlotFiles, which reloads m_slots and would lose the
    // choices made on the page.
    SlotSettings copy = m_slots[static_cast<size_t>(m_selectedSlot)];
    // A new world starts by removing files left in its slot, so that no old save or player data
    // joins it. An existing world keeps its files and is continued.
    if (copy.empty)
        DeleteSlotFiles(m_selectedSlot);
    PrepareHostedLevel(copy);
    // The name is settled before the slot header is written, so the saved slot carries the hosted
    // name and not the raw input.
    copy.worldName = HLK_HostSlots::HostedName(copy.worldName);
    const HostedGame game = MakeHostedGame(copy);
    if (HLK_Saves::MakeSlotFolder(game.slot))
        HLK_Saves::WriteSlotHeader(HLK_Saves::GetSlotFolder(game.slot) + HLK_Saves::kHeaderName, copy);
    if (Profile* profile = Profile::Instance())
    {
        // The slot number is stored in the profile and saved before the session starts.
        profile->SetSetupSlot(game.slot);
        profile->Save();
    }
    HLK_Client* client = HLK_Client::CreateInstance();
    HLK_GameSettings settings;
    settings.serverName = String(game.name.c_str());
    settings.password = String(game.password.c_str());
    settings.maxPlayers = game.info.maxPlayers;
    settings.mode = game.info.gameType;
    settings.difficulty = game.info.difficulty;
    client->HostGame(settings);
    client->SetPassword(game.password);
    SendGlobalEvent(EventName("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(game.info));
    SendGlobalEvent(EventName("CloseAllDialogs"));
    IHLK_ClientHost::Get().ShowHostWaitScreen();
    GameChat::Instance()->Clear();
    // The game dismisses the window on the "close" this answers.
    return true;
}
