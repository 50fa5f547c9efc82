#include "online/KestoManager.h"

KestoManager* kestoManager = nullptr;

void KestoManager::update()
{
    ++updateCalls;
}
