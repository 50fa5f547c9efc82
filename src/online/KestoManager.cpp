#include "online/KestoManager.h"

KestoManager* kestoManager = nullptr;

void KestoManager::update()
{
    ++updateCalls;
}

const GameSettings& kestoGameSettings()
{
    static const GameSettings builtIn;
    return kestoManager ? kestoManager->gameSettings : builtIn;
}

std::string buildUserIdDocument(uint64_t userId)
{
    return "{\"user_id\": " + std::to_string(userId) + "}";
}
