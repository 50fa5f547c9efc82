#include "online/KestoManager.h"

#include "kesto/gs/GsConfig.h"
#include "kesto/gs/GsMain.h"
#include "kesto/link/LinkConfig.h"
#include "kesto/link/LinkHttpData.h"
#include "kesto/link/LinkMain.h"
#include "online/ArcadePlayState.h"
#include "online/SavedataUpload.h"
#include "online/ServerDataDocuments.h"
#include "online/UserDocuments.h"
#include "platform/SysThread.h"
#include "platform/vyn/Vyn.h"
#include "runtime/Clock.h"

#include <cstdio>
#include <cstring>

KestoManager* kestoManager = nullptr;

namespace {

// The cabinet serial and the board id are wide text 17 characters (34 bytes) into their
// platform blocks (64 bytes); copied out whole, since the block need not be aligned for wide
// characters.
std::string idFromBlock(const void* block)
{
    constexpr size_t kOffset = 34;
    constexpr size_t kUnits = (64 - kOffset) / 2;
    if (!block) return {};
    char16_t text[kUnits + 1] = {};
    std::memcpy(text, static_cast<const uint8_t*>(block) + kOffset, kUnits * 2);
    return wideToNarrow(text);
}

uint32_t statusWord(const uint16_t status[2])
{
    return static_cast<uint32_t>(status[0]) | (static_cast<uint32_t>(status[1]) << 16);
}

bool forwardSettingsAnswer(int32_t result, uint32_t status, void* context)
{
    return static_cast<KestoManager*>(context)->onGameSettingsAnswer(result, status);
}

} // namespace

std::string wideToNarrow(const char16_t* text)
{
    std::string out;
    if (!text) return out;
    for (const char16_t* c = text; *c; ++c) {
        if (*c >= 0x80) return {};
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

KestoManager::KestoManager() = default;

KestoManager::~KestoManager()
{
    delete gsClient;
    delete linkClient;
}

void KestoManager::setSlot(int slot, RequestHandler handler, void* context)
{
    if (slot < 0 || slot >= kRequestSlots) return;
    slotHandler[slot] = handler;
    slotContext[slot] = context;
}

void KestoManager::clearSlot(int slot)
{
    if (slot < 0 || slot >= kRequestSlots) return;
    if (gsClient) gsClient->clearRequest(static_cast<uint8_t>(slot));
    slotHandler[slot] = nullptr;
    slotContext[slot] = nullptr;
}

namespace {

// Read on the main thread when a link client is made, set by tests before that.
ux::kesto::LinkPauses linkPausesForNewClients;

} // namespace

void KestoManager::setLinkPauses(const ux::kesto::LinkPauses& pauses) { linkPausesForNewClients = pauses; }

bool KestoManager::readCabinetKeys(ux::kesto::KestoSettings& out)
{
    // The settings are fixed for the run: keys refused once stay refused, and the set-up
    // that is tried every frame costs nothing more.
    if (keysRefused) return false;
    const VynOnlineSettings cabinet = vynOnlineSettings();
    out.gameServerHost = wideToNarrow(VeyraAuth_getKestoGsServerName());
    out.gameServerPort = cabinet.gameServerPort;
    out.linkServerHost = wideToNarrow(VeyraAuth_getKestoLinkServerName());
    out.linkServerPort = cabinet.linkServerPort;
    out.linkFirstPort = cabinet.linkFirstPort;
    out.linkPauses = linkPausesForNewClients;
    if (!cabinet.titleKey.empty()) out.titleKeyHex = cabinet.titleKey;
    if (!cabinet.keyMask.empty()) out.keyMaskHex = cabinet.keyMask;
    if (!cabinet.keyMaskConstant.empty()) out.keyMaskConstantHex = cabinet.keyMaskConstant;
    if (!cabinet.linkKeyMix.empty()) out.linkKeyMixHex = cabinet.linkKeyMix;
    if (!cabinet.linkKeyMask.empty()) out.linkKeyMaskHex = cabinet.linkKeyMask;

    ux::kesto::GsTitleServerConfig title;
    ux::kesto::LinkTitleServerConfig link;
    if (ux::kesto::applyKestoSettings(out, title) && ux::kesto::applyLinkKeySettings(out, link)) return true;
    // Key material is never printed, not even the part that was wrong.
    std::fprintf(stderr, "online: the key settings (title_key, key_mask, key_mask_constant, link_key_mix, "
                         "link_key_mask) are not hex of the expected length; the online services stay off\n");
    keysRefused = true;
    return false;
}

bool KestoManager::setupGameServerClient()
{
    if (Sequence_isTest()) return false;
    ux::kesto::KestoSettings keys;
    if (!readCabinetKeys(keys)) return false;

    gsClient = new ux::kesto::GsMain;

    ux::kesto::GsClientConfig client;
    client.locationId = static_cast<uint16_t>(VeyraAuth_getLocationId());
    client.zentikId = idFromBlock(System_getZentikId());
    if (gsClient->setClientConfig(client) != 0) {
        delete gsClient;
        gsClient = nullptr;
        return false;
    }

    ux::kesto::GsTitleServerConfig title;
    ux::kesto::applyKestoSettings(keys, title);
    title.gameId = wideToNarrow(System_getGameId());
    const uint32_t* version = System_getGameVersion();
    title.majorVersion = version ? static_cast<uint8_t>(version[0]) : 0;
    title.minorVersion = version ? static_cast<uint8_t>(version[1]) : 0;
    if (gsClient->setTitleServerConfig(title) != 0) {
        delete gsClient;
        gsClient = nullptr;
        return false;
    }
    requestTimer = kTimerAfterSetup;
    return true;
}

bool KestoManager::setupLinkClient()
{
    if (Sequence_isTest()) return false;
    ux::kesto::KestoSettings keys;
    if (!readCabinetKeys(keys)) return false;

    linkClient = new ux::kesto::LinkMain(keys);
    ux::kesto::LinkSetupConfig config;
    config.serverUri = keys.linkServerHost;
    config.gameId = wideToNarrow(System_getGameId());
    // The link is always told version 1.0, whatever the game's version.
    config.majorVersion = 1;
    config.minorVersion = 0;
    config.locationId = static_cast<uint16_t>(VeyraAuth_getLocationId());
    config.countryCode = wideToNarrow(VeyraAuth_getCountryCode());
    config.zentikId = idFromBlock(System_getZentikId());
    config.mainId = idFromBlock(System_getBoardId());
    if (linkClient->setup(config, ux::kesto::LinkReceiveHandler{}) != 0) {
        delete linkClient;
        linkClient = nullptr;
        return false;
    }
    return true;
}

void KestoManager::update()
{
    if (!gsClient) {
        setupGameServerClient();
    } else {
        gsClient->update();
        for (int slot = 0; slot < kRequestSlots; ++slot) {
            RequestHandler handler = slotHandler[slot];
            if (!handler) continue;
            uint16_t status[2] = {0, 0};
            const int32_t result = gsClient->getResult(static_cast<uint8_t>(slot), status);
            const uint32_t word = statusWord(status);
            if (result != 1) {
                const bool succeeded = requestSucceeded(result, word);
                if (succeeded) {
                    serverOk = 1;
                    requestTimer = 0;
                } else {
                    serverOk = 0;
                    requestTimer = slot == kSlotServerAlive ? 0 : kTimerAfterDataFailure;
                }
                if (slot == kSlotServerAlive) {
                    ++checksAnswered;
                    lastCheckOk = succeeded ? 1 : 0;
                }
            }
            if (handler(result, word, slotContext[slot])) {
                slotHandler[slot] = nullptr;
                slotContext[slot] = nullptr;
            }
        }

        // A save left waiting takes slot 1 on the step it is freed, before a scene can.
        if (savePending()) sendPendingSave();

        // Pending cabinet properties take a freed slot 3 before the periodic request does.
        if (propertiesWait > 0) {
            if (slotFree(kSlotData)) uploadCabinetProperties();
            else --propertiesWait;
        }

        if (requestTimer >= 0) {
            const int32_t limit = serverOk ? kPeriodAfterSuccess : kPeriodAfterFailure;
            // Held at the limit while the request cannot be queued: it is tried every frame,
            // and the count never runs on toward a wrap.
            if (requestTimer < limit) ++requestTimer;
            if (requestTimer >= limit) {
                if (!settings.valid) {
                    if (slotFree(kSlotData)) {
                        dataAnswer.clear();
                        if (gsClient->requestDataLoad(kSlotData, buildSettingsKeysRequest(), dataAnswer) == 0)
                            setSlot(kSlotData, forwardSettingsAnswer, this);
                    }
                } else {
                    requestServerAlive();
                }
            }
        }
    }
    if (!linkClient) setupLinkClient();
}

void KestoManager::requestServerAlive()
{
    if (!gsClient || !slotFree(kSlotServerAlive)) return;
    if (gsClient->requestServerAlive(kSlotServerAlive) != 0) return;
    setSlot(kSlotServerAlive, requestDoneWhenFinished, this);
    requestTimer = -1;
}

bool KestoManager::uploadCabinetProperties()
{
    if (!gsClient) return false;
    if (!slotFree(kSlotData)) {
        // Sending only when the slot happened to be free lost the properties whenever the
        // statistics were still on their way: they wait for the slot instead.
        propertiesWait = kPropertiesWaitFrames;
        return false;
    }
    propertiesWait = 0;
    if (gsClient->requestDataSave(kSlotData, buildCabinetPropertiesDocument()) != 0) return false;
    setSlot(kSlotData, requestDoneWhenFinished, this);
    return true;
}

bool KestoManager::uploadSavedataContinue()
{
    return uploadSavedataContinue(arcadePlayState.cardPlayer);
}

bool KestoManager::sendHeartbeat(const CardPlayerRecord& record)
{
    if (record.playerId == 0 || !gsClient || !slotFree(kSlotUser)) return false;
    if (gsClient->requestUserHeartbeat(kSlotUser, buildHeartbeatDocument(record)) != 0) return false;
    setSlot(kSlotUser, requestDoneWhenFinished, this);
    return true;
}

bool KestoManager::uploadSavedataContinue(const CardPlayerRecord& record)
{
    if (!gsClient) return false;
    // The play is being closed: its end save carries the record.
    if (pendingSave == kEndSavePending) return false;
    std::string body = buildSavedataUpload(record, false, false);
    saveFailed = 0;
    if (!slotFree(kSlotUser)) {
        // Sending only when the slot happened to be free lost the save at the end of a match
        // whenever the one of its beginning was still on its way: a rated result that never
        // reached the server. It waits for the slot instead.
        pendingSave = kContinueSavePending;
        pendingSaveBody = std::move(body);
        return false;
    }
    if (gsClient->requestUserSave(kSlotUser, false, body) != 0) return false;
    setSlot(kSlotUser, onContinueSaveResult, this);
    return true;
}

bool KestoManager::uploadSavedataEnd(const CardPlayerRecord& record)
{
    if (!gsClient || record.playerId == 0) return false;
    // The manager keeps the body: it sends it once more should the first send fail.
    endSaveBody = buildSavedataUpload(record, false, true);
    endSaveRetries = 1;
    // A save of the play still waiting is older than this one.
    pendingSaveBody.clear();
    if (!slotFree(kSlotUser)) {
        pendingSave = kEndSavePending;
        return false;
    }
    pendingSave = kNoSavePending;
    if (gsClient->requestUserSaveEnd(kSlotUser, endSaveBody) != 0) return false;
    setSlot(kSlotUser, onEndSaveResult, this);
    return true;
}

void KestoManager::sendPendingSave()
{
    if (!gsClient || !slotFree(kSlotUser)) return;
    const uint8_t kind = pendingSave;
    pendingSave = kNoSavePending;
    if (kind == kContinueSavePending) {
        std::string body;
        body.swap(pendingSaveBody);
        // An earlier save that failed meanwhile is made good by this one, which holds the
        // newer record.
        saveFailed = 0;
        if (gsClient->requestUserSave(kSlotUser, false, body) == 0) {
            setSlot(kSlotUser, onContinueSaveResult, this);
            return;
        }
        saveFailed = 1;
        requestInfoOverlay();
    } else if (kind == kEndSavePending) {
        if (gsClient->requestUserSaveEnd(kSlotUser, endSaveBody) == 0) {
            setSlot(kSlotUser, onEndSaveResult, this);
            return;
        }
        // As a failed end save: the play is closed either way.
        currentUserId = 0;
        requestInfoOverlay();
    }
}

bool KestoManager::onGameSettingsAnswer(int32_t result, uint32_t status)
{
    if (result == 1) return false;
    if (!requestSucceeded(result, status)) return true;
    GameSettings filled = builtInGameSettings;
    filled.valid = 0;
    // No settings key in the answer: the settings stay invalid and are asked for again.
    if (!readGameSettings(dataAnswer, filled)) return true;
    settings = filled;
    settings.valid = 1;
    slotHandler[kSlotData] = nullptr;
    slotContext[kSlotData] = nullptr;
    return !uploadCabinetProperties();
}

void KestoManager::shutdown()
{
    if (!gsClient) return;
    for (int slot = 0; slot < kRequestSlots; ++slot) {
        if (slotHandler[slot]) clearSlot(slot);
    }
    gsClient->update();

    // A continue save still waiting goes with the abandoned requests; an end save still
    // waiting closes the play itself, with the player's data.
    const bool endWaiting = pendingSave == kEndSavePending;
    pendingSave = kNoSavePending;
    pendingSaveBody.clear();
    if (currentUserId == 0) return;
    sysYield();
    const std::string body = endWaiting ? endSaveBody : buildUserIdDocument(currentUserId);
    if (gsClient->requestUserSaveEnd(kSlotUser, body) != 0) return;
    // A server that never answers delays the exit by the bound at most; the answer itself
    // is not examined.
    const uint64_t sent = msClock();
    uint16_t status[2] = {0, 0};
    while (gsClient->getResult(kSlotUser, status) == 1) {
        gsClient->update();
        if (msClock() - sent >= kExitWaitMs) break;
        sysYield();
    }
}

bool requestDoneWhenFinished(int32_t result, uint32_t, void*)
{
    return result != 1;
}

bool onContinueSaveResult(int32_t result, uint32_t status, void* context)
{
    if (result == 1) return false;
    if (requestSucceeded(result, status)) return true;
    auto* manager = static_cast<KestoManager*>(context);
    manager->saveFailed = 1;
    manager->requestInfoOverlay();
    return true;
}

bool onEndSaveResult(int32_t result, uint32_t status, void* context)
{
    if (result == 1) return false;
    auto* manager = static_cast<KestoManager*>(context);
    if (requestSucceeded(result, status)) {
        manager->currentUserId = 0;
        return true;
    }
    if (manager->endSaveRetries > 0 && manager->gsClient) {
        --manager->endSaveRetries;
        // The handler stays installed for the resend, which keeps the slot.
        if (manager->gsClient->requestUserSaveEnd(KestoManager::kSlotUser, manager->endSaveBody) == 0) return false;
    }
    // The player's data is not kept for a later attempt.
    manager->currentUserId = 0;
    manager->requestInfoOverlay();
    return true;
}
