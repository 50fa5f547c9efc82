#pragma once

#include "online/NetworkManager.h"

// Least form until the internet matching lands: the matching object of an internet
// connection that links no peer. It keeps what the network manager relies on: it takes the
// connection's level-1 results (their code is its last result) and gives the hook back when
// it goes, answers as the internet matching and is never busy.
class MatchingInet_Win : public BaseMatching {
public:
    explicit MatchingInet_Win(NetworkResult* queue)
    {
        results = queue;
        if (results) results->setHook(&MatchingInet_Win::onResult, this);
    }
    ~MatchingInet_Win() override
    {
        if (results && results->hookContext == this) results->setHook(nullptr, nullptr);
    }

    bool isSyncFrameReady() override { return true; }
    bool isInternetMatching() const override { return true; }

    int32_t lastResult = 0;

private:
    static void onResult(int32_t code, int32_t, bool, void* context)
    {
        static_cast<MatchingInet_Win*>(context)->lastResult = code;
    }
};
