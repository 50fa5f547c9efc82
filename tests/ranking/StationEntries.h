#pragma once

// Broadcast-station entries and replays for the station's tests and gallery, laid out by the
// project's replay writer: a list entry is a replay's header (with the posting fields the
// station reads) and an id; the same replay's body can be handed to the kit's data store.

#include "formats/ReplayWriter.h"
#include "online/NetworkRadioManager.h"
#include "online/ReplayListEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace station_test {

struct EntrySpec {
    int players = 2;
    uint32_t computers = 0;  // bit i: player i is a computer player
    std::u16string poster = u"POSTER";
    bool posted = true;
    uint8_t tags[2] = {0, 0};
    bool isNew = false;
    uint8_t playMode = 1;     // header byte 5
    uint8_t highlighted = 1;  // header byte 6
    uint8_t matchStyle = 0;   // header byte 8
    uint16_t characters[4] = {3, 7, 2, 6};
    uint16_t postYear = 26;  // years after 2000
    uint8_t postMonth = 12, postDay = 14, postHour = 9, postMinute = 5;
};

// A whole replay of one short game, made from the entry's description.
inline Formats::ReplaySpec replaySpec(const EntrySpec& e)
{
    Formats::ReplaySpec spec;
    Nubi::Replay::ReplayHeader& h = spec.header;
    h.sceneKind = e.playMode;
    h.rule = e.highlighted;
    h.playerCount = static_cast<uint8_t>(e.players);
    h.networkKind = e.matchStyle;
    h.gamesPerSet = 1;
    h.year = 26;
    h.month = 12;
    h.day = 1;
    const int players = e.players < 1 ? 1 : e.players > 4 ? 4 : e.players;
    for (int p = 0; p < players; ++p) {
        const std::u16string name = u"PLAYER" + std::u16string(1, char16_t(u'1' + p));
        std::memcpy(h.players[p].name, name.data(), name.size() * 2);
        h.players[p].character = e.characters[p];
        h.players[p].computer = (e.computers >> p) & 1 ? 1 : 0;
        h.players[p].team = static_cast<uint8_t>(p + 1);
        h.players[p].rosterSlot = static_cast<uint8_t>(p | Nubi::Replay::kRosterSlotValid);
        std::memcpy(spec.slots[p].name, name.data(), name.size() * 2);
        spec.slots[p].character = e.characters[p];
    }
    Formats::ReplayGameSpec game;
    for (int p = 0; p < players; ++p) game.frames[p] = std::vector<uint8_t>(8, 0);
    spec.games.push_back(game);
    return spec;
}

// The header fields of a posted replay written over a built body.
inline void writePosting(std::vector<uint8_t>& body, const EntrySpec& e)
{
    Nubi::Replay::ReplayHeader h;
    std::memcpy(&h, body.data(), sizeof h);
    h.protection = e.isNew ? 1u : 0u;
    h.savedKind = 0;
    body[17] = e.posted ? 1 : 0;
    std::memcpy(body.data() + 12, &h.protection, 4);
    body[18] = e.tags[0];
    body[19] = e.tags[1];
    char16_t poster[18] = {};
    std::memcpy(poster, e.poster.data(), std::min<size_t>(e.poster.size(), 18) * 2);
    std::memcpy(body.data() + 316, poster, sizeof poster);
    std::memcpy(body.data() + 352, &e.postYear, 2);
    body[354] = e.postMonth;
    body[355] = e.postDay;
    body[356] = e.postHour;
    body[357] = e.postMinute;
}

inline std::vector<uint8_t> replayBody(const EntrySpec& e)
{
    std::vector<uint8_t> body = Formats::buildReplay(replaySpec(e));
    if (!body.empty()) writePosting(body, e);
    return body;
}

inline ReplayListEntry stationEntry(const EntrySpec& e, uint64_t id)
{
    ReplayListEntry entry;
    std::memset(&entry, 0, sizeof entry);
    const std::vector<uint8_t> body = replayBody(e);
    if (body.size() >= sizeof entry.header) std::memcpy(&entry.header, body.data(), sizeof entry.header);
    entry.replayId = id;
    return entry;
}

// n entries of two people each, posters "POSTER1"... and ids from `firstId`.
inline std::vector<ReplayListEntry> plainEntries(int n, uint64_t firstId = 1)
{
    std::vector<ReplayListEntry> out;
    for (int i = 0; i < n; ++i) {
        EntrySpec e;
        e.poster = u"POSTER" + std::u16string(1, char16_t(u'A' + i % 26));
        e.isNew = i % 3 == 0;
        out.push_back(stationEntry(e, firstId + uint64_t(i)));
    }
    return out;
}

// The one replay-list manager, holding the station's three lists (merged as a station
// request leaves them), as a screen finds it.
inline NetworkRadioManager* installStation(const std::vector<ReplayListEntry>& first,
                                           const std::vector<ReplayListEntry>& second = {},
                                           const std::vector<ReplayListEntry>& third = {},
                                           DataStore_Win* store = nullptr)
{
    NetworkRadioManager::destroyInstance();
    auto* manager = new NetworkRadioManager(nullptr, store, nullptr);
    manager->setStationList(0, first.data(), first.size());
    manager->setStationList(1, second.data(), second.size());
    manager->setStationList(2, third.data(), third.size());
    manager->mergeStationLists();
    return manager;
}

} // namespace station_test
