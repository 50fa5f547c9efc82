#pragma once

// A network manager for screen tests that runs the real phases: connect(1) registers scripted
// authentication, matching and data-store objects (and a ranking object the test may give)
// instead of the online service's, each busy for as many frames as its script says (or for
// ever), so a screen meets the starting, running and stopping phases as it would online.
// disconnect stops them from the last to the first. Failures go through the real result
// queue. Install it with ScopedNetworkManager.

#include "RecordingNetworkManager.h"
#include "ScriptedAuthentication.h"
#include "ScriptedBusy.h"
#include "ScriptedDataStore.h"
#include "ScriptedMatching.h"

#include "online/NetworkManager.h"
#include "online/NetworkRankingManager.h"
#include "online/Ranking_Win.h"

#include <cstdint>
#include <functional>

namespace support {

class ScriptedNetworkManager : public NetworkManager {
public:
    ScriptedNetworkManager() { matchingScript.succeeds = ScriptedMatching{}.script.succeeds; }

    void createInternetObjects() override
    {
        if (platformAuthentication) {
            auto* auth = new AuthenticationInet_Win;
            if (registerObject(auth)) authentication = auth;
        } else {
            auto* auth = new ScriptedAuthentication;
            auth->script = authenticationScript;
            if (registerObject(auth)) authentication = auth;
        }
        auto* scripted = new ScriptedMatching;
        scripted->script = matchingScript;
        if (registerObject(scripted)) matching = scripted;
        auto* rank = makeRanking ? makeRanking() : new Ranking_Win;
        if (registerObject(rank)) ranking = rank;
        auto* store = new ScriptedDataStore;
        store->script = dataStoreScript;
        if (registerObject(store)) dataStore = store;
        delete rankingList;
        rankingList = new NetworkRankingManager(ranking);
    }
    void disconnect() override
    {
        ++disconnectCalls;
        NetworkManager::disconnect();
    }
    void update() override
    {
        ++updateCalls;
        NetworkManager::update();
    }

    // The scripted objects of the running connection; null once stopped (a local connection
    // has none).
    ScriptedAuthentication* scriptedAuthentication() const { return dynamic_cast<ScriptedAuthentication*>(authentication); }
    ScriptedMatching* scriptedMatching() const { return dynamic_cast<ScriptedMatching*>(matching); }
    ScriptedDataStore* scriptedDataStore() const { return dynamic_cast<ScriptedDataStore*>(dataStore); }

    // The result waiting at the queue's read index; false when none.
    bool waitingResult(int32_t* code, int32_t* level) const { return waitingResultOf(results, code, level); }

    // The scripts the next connect(1) gives its objects.
    ScriptedBusy authenticationScript;
    // The next connect(1) signs in through the platform's own authentication object (the
    // online-service manager's game server) instead of the scripted one.
    bool platformAuthentication = false;
    ScriptedBusy matchingScript;
    ScriptedBusy dataStoreScript;
    // The ranking object of the next connect(1) (the manager owns it); the platform's own
    // when not set.
    std::function<Ranking_Win*()> makeRanking;

    uint32_t updateCalls = 0;
    uint32_t disconnectCalls = 0;
};

} // namespace support
