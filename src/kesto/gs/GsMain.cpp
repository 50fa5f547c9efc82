/*
 * Checks the two configurations, hands them to the Task once both are stored, and turns the Task's
 * states into plain int codes. The title and client configurations may arrive in either order;
 * until both have been accepted, requests and getResult give -3. A request goes through
 * ImplGs::executeTask, whose 0 means posted and not answered. The owner then keeps calling update
 * and asks getResult about the same slot until it stops giving 1.
 */
#include "kesto/gs/GsMain.h"

#include "kesto/gs/Task.h"

#include <exception>
#include <functional>

namespace ux::kesto {

// Keeps Task out of the public header, which only declares this class.
class GsMain::ImplGs {
public:
    struct Config {
        GsHttpConfig httpConfig;
        GsTitleServerConfig titleConfig;
        GsClientConfig clientConfig;
        // Goes true when the second of the two configurations is stored and is never lowered
        // again, so a later setter call configures the task again straight away.
        bool ready = false;
        bool titleSet = false;
        bool clientSet = false;
    };

    ImplGs() : config(new Config)
    {
        config->httpConfig.timeoutSec = 15;
        config->httpConfig.maxSpeedKiB = 128;
        config->httpConfig.moduleName = "KestoGS";
        config->httpConfig.useCompression = true;
        config->httpConfig.useEncryption = true;
    }
    // config goes first: members, and so the task, are destroyed after this body has run.
    ~ImplGs() { delete config; }

    // Configure the task once both configurations are there.
    int configureWhenReady()
    {
        // With only one configuration stored, 0 means it was accepted; the setter that brings the
        // other one gets past this test.
        if (!config->ready)
            return 0;
        task.setLogLevel(logLevel);
        if (task.setConfig(config->httpConfig, config->titleConfig, config->clientConfig) != 0) {
            KESTO_REPORT("ux::kesto::GsMain::ImplGs::setConfig", "ERROR: setConfig\n");
            return -1;
        }
        return 0;
    }

    // Runs `call` before returning, which is why the callers' lambdas may capture their arguments
    // by reference. Readiness is tested before the slot, so slot 9 gives -3 before configuration
    // and -2 after it.
    int executeTask(uint8_t slot, const std::function<Task::STATUS()>& call)
    {
        if (!config->ready)
            return -3;
        if (slot >= REQUEST_NUM_MAX) {
            KESTO_REPORT("ux::kesto::GsMain::ImplGs::executeTask",
                         "ERROR: requestNo(%d) is over REQUEST_NUM_MAX(%d).\n", slot, REQUEST_NUM_MAX);
            return -2;
        }
        try {
            // DONE means here that the request was posted, or for clearRequest that the slot is
            // free; it says nothing about an answer.
            switch (call()) {
            case Task::STATUS_DONE: return 0;
            case Task::STATUS_BUSY: return 1;
            default: return -1;
            }
        } catch (const std::exception&) {
            // Nothing escapes the library: an allocation failure is a failed request.
            return -1;
        }
    }

    Config* config;
    Task task;
    int32_t logLevel = 0;
};

GsMain::GsMain() : impl(new ImplGs) {}

GsMain::~GsMain() { delete impl; }

int GsMain::setClientConfig(const GsClientConfig& config)
{
    ImplGs::Config& c = *impl->config;
    // GsMain has no logLevel of its own, so the name is brought into scope from ImplGs.
    const int32_t logLevel = impl->logLevel;
    // The test comes before anything is stored, so a refused configuration leaves the earlier one
    // in place.
    if (config.zentikId.size() != 11) {
        KESTO_REPORT("ux::kesto::GsMain::setClientConfig", "ERROR: zentikId(%s) is invalid.\n", config.zentikId.c_str());
        return -2;
    }
    c.clientConfig = config;
    c.clientSet = true;
    // Title first, then client: titleSet is already true and ready rises here. Client first: it
    // stays false, and setTitleServerConfig raises it.
    c.ready = c.ready || c.titleSet;
    return impl->configureWhenReady();
}

int GsMain::setTitleServerConfig(const GsTitleServerConfig& config)
{
    static const char* const kName = "ux::kesto::GsMain::setTitleServerConfig";
    ImplGs::Config& c = *impl->config;
    const int32_t logLevel = impl->logLevel;
    // The title key is never written to the log, whatever the level.
    if (config.gameId.size() != 4) {
        KESTO_REPORT(kName, "ERROR: gameId(%s) is invalid.\n", config.gameId.c_str());
        return -2;
    }
    // The limit is exclusive: 99 passes, 100 is refused.
    if (config.majorVersion >= 100) {
        KESTO_REPORT(kName, "ERROR: majorVersion(%d) is invalid.\n", config.majorVersion);
        return -2;
    }
    if (config.minorVersion >= 100) {
        KESTO_REPORT(kName, "ERROR: minorVersion(%d) is invalid.\n", config.minorVersion);
        return -2;
    }
    if (config.strServerURI.empty()) {
        KESTO_REPORT(kName, "ERROR: strServerURI is empty.\n");
        return -2;
    }
    // HttpData::setParam combines title key and mask byte by byte into a 32-byte key, so both need
    // this length.
    if (config.titleKey.size() != 32) {
        KESTO_REPORT(kName, "ERROR: titleKey's size is not 32Byte.\n");
        return -2;
    }
    // A missing mask is a missing key: the game then plays offline.
    if (config.keyMask.table.size() != 32) {
        KESTO_REPORT(kName, "ERROR: keyMask's size is not 32Byte.\n");
        return -2;
    }
    c.titleConfig = config;
    c.titleSet = true;
    c.ready = c.ready || c.clientSet;
    return impl->configureWhenReady();
}

int GsMain::requestServerAlive(uint8_t requestNo)
{
    return impl->executeTask(requestNo, [&] { return impl->task.serverAlive(requestNo); });
}

int GsMain::requestUserLoad(uint8_t requestNo, bool startGame, const std::string& body, std::string& answer)
{
    // The Task gets the address of `answer`, so the string must outlive this call.
    return impl->executeTask(requestNo, [&] { return impl->task.userLoad(requestNo, startGame, body, &answer); });
}

int GsMain::requestUserLoadStartGame(uint8_t requestNo, const std::string& body, std::string& answer)
{
    return requestUserLoad(requestNo, true, body, answer);
}

int GsMain::requestUserSave(uint8_t requestNo, bool endGame, const std::string& body)
{
    return impl->executeTask(requestNo, [&] { return impl->task.userSave(requestNo, endGame, body); });
}

int GsMain::requestUserSaveContinue(uint8_t requestNo, const std::string& body)
{
    return requestUserSave(requestNo, false, body);
}

int GsMain::requestUserSaveEnd(uint8_t requestNo, const std::string& body)
{
    return requestUserSave(requestNo, true, body);
}

int GsMain::requestUserHeartbeat(uint8_t requestNo, const std::string& body)
{
    return impl->executeTask(requestNo, [&] { return impl->task.userHeartbeat(requestNo, body); });
}

int GsMain::requestDataLoad(uint8_t requestNo, const std::string& body, std::string& answer)
{
    return impl->executeTask(requestNo, [&] { return impl->task.dataLoad(requestNo, body, &answer); });
}

int GsMain::requestDataSave(uint8_t requestNo, const std::string& body)
{
    return impl->executeTask(requestNo, [&] { return impl->task.dataSave(requestNo, body); });
}

int GsMain::clearRequest(uint8_t requestNo)
{
    return impl->executeTask(requestNo, [&] { return impl->task.clearRequest(requestNo); });
}

// Makes no readiness test of its own; the Task's code is passed on unchanged.
int GsMain::update() { return impl->task.update(); }

int GsMain::getResult(uint8_t requestNo, uint16_t status[2])
{
    const int32_t logLevel = impl->logLevel;
    if (!impl->config->ready)
        return -3;
    if (requestNo >= REQUEST_NUM_MAX)
        return -2;
    // RequestPool::getResult leaves `status` alone for a running or idle slot. Without these zeros
    // the test below would judge whatever the caller's array held before.
    status[0] = 0;
    status[1] = 0;
    Task::STATUS task;
    try {
        task = impl->task.getResult(requestNo, status);
    } catch (const std::exception&) {
        task = Task::STATUS_FAILED;
    }
    // 0 passes because it stands for no status at all, as with a slot that had no request. So a
    // 404 gives -5, while FAILED with status 200 gives -1.
    const bool statusOk = status[0] == 200 || status[0] == 0;
    switch (task) {
    case Task::STATUS_DONE:
    case Task::STATUS_FAILED:
        if (!statusOk) {
            KESTO_REPORT("ux::kesto::GsMain::getResult", "ERROR: HTTP status is %d.\n", status[0]);
            return -5;
        }
        return task == Task::STATUS_DONE ? 0 : -1;
    case Task::STATUS_BUSY: return 1;
    case Task::STATUS_TIMEOUT: return -4;
    default: return -5;
    }
}

} // namespace ux::kesto
