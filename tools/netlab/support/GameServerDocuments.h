#pragma once

// The document side of the game-server stand-in: a small store of users, settings and saved
// key-value documents behind the stand-in's routes. It reads what a cabinet sends with its
// own picojson code (never the game's readers and builders) and answers as the game server
// would, so that a document the game writes can be checked by what the server took from it,
// and an answer the server writes can be checked by what the game's readers take from it.

#include "GameServerStandIn.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

class GameServerDocuments {
public:
    struct User {
        std::string name;
        int online = 0;  // "control"/"online" of the user-load answer
        std::map<std::string, std::string> savedata;
    };
    struct PlayLog {
        std::string start, end;
        double credit = 0;
    };
    struct RankingEntry {
        double rankingId = 0, score = 0, subScore = 0, filter1 = 0;
    };
    // A data save as the stand-in read it: "collections" or "cabinet_properties", each
    // entry's members as text (strings as they are, numbers in decimal).
    struct DataSave {
        std::string kind;
        std::vector<std::map<std::string, std::string>> entries;
    };

    // Install the user, heartbeat and data routes on `server`.
    explicit GameServerDocuments(GameServerStandIn& server);

    void putUser(uint32_t id, const User& user);
    User user(uint32_t id) const;
    void putSetting(const std::string& key, const std::string& value);

    // What the cabinet sent, as read by the stand-in.
    std::vector<uint32_t> startedPlays() const;            // user ids of start-game loads
    std::vector<std::string> heartbeatSeqIds() const;
    std::vector<uint32_t> heartbeatUsers() const;
    std::vector<PlayLog> playLogs() const;
    std::vector<RankingEntry> rankings() const;             // of the last user save
    std::vector<std::string> requestedSettingPatterns() const;
    std::vector<DataSave> dataSaves() const;
    // Documents the stand-in could not read (what was wrong with each).
    std::vector<std::string> refused() const;

    std::string seqId = "SEQ-0001";  // the start-game answer's sequence id

private:
    std::string userLoad(const std::string& payload);
    std::string userSave(const std::string& payload);
    std::string heartbeat(const std::string& payload);
    std::string dataLoad(const std::string& payload);
    std::string dataSave(const std::string& payload);

    mutable std::mutex mutex;
    std::map<uint32_t, User> users;
    std::map<std::string, std::string> settings;
    std::vector<uint32_t> started;
    std::vector<std::string> beatSeqIds;
    std::vector<uint32_t> beatUsers;
    std::vector<PlayLog> logs;
    std::vector<RankingEntry> lastRankings;
    std::vector<std::string> patterns;
    std::vector<DataSave> saves;
    std::vector<std::string> refusals;
};

} // namespace standin
