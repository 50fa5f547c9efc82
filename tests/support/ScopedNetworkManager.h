#pragma once

#include "online/NetworkManager.h"

namespace support {

// Installs a network manager as the process's singleton for a scope and puts the previous
// one back when the scope ends (also when an assertion leaves the test early).
class ScopedNetworkManager {
public:
    explicit ScopedNetworkManager(NetworkManager* manager) : previous_(networkManager) { networkManager = manager; }
    ~ScopedNetworkManager() { networkManager = previous_; }
    ScopedNetworkManager(const ScopedNetworkManager&) = delete;
    ScopedNetworkManager& operator=(const ScopedNetworkManager&) = delete;

private:
    NetworkManager* previous_;
};

} // namespace support
