#include "online/KestoManager.h"

#include <picojson.h>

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
    // JSON numbers are doubles here as in every document the online library writes: ids up
    // to 2^53 come out exact.
    picojson::object document;
    document["user_id"] = picojson::value(static_cast<double>(userId));
    return picojson::value(document).serialize();
}
