#include "runtime/DownloadContent.h"

namespace {
constexpr int kNoContent = -1;
constexpr int kNoFolder = 22;
}

const DownloadContentResult& DownloadContent::initialize()
{
    result_.code = 0;
    return result_;
}

const DownloadContentResult& DownloadContent::refresh()
{
    result_.code = 0;
    return result_;
}

const DownloadContentResult& DownloadContent::queryContent(int)
{
    queryResult_.code = kNoContent;
    return queryResult_;
}

const DownloadContentResult& DownloadContent::prepareContent(int)
{
    result_.code = kNoFolder;
    return result_;
}

const DownloadContentResult& DownloadContent::finish()
{
    result_.code = 0;
    return result_;
}

uint8_t contentStatusTable[kContentStatusEntries];

DownloadContentUtilityResult* contentStatusTableFill(DownloadContentInterface* service)
{
    static DownloadContentUtilityResult result;
    for (uint8_t& entry : contentStatusTable) entry = 1;
    if (service) {
        for (int id = 16; id < kContentStatusEntries; ++id) {
            const DownloadContentResult& answer = service->queryContent(id);
            if (answer.isSuccess()) contentStatusTable[id] = 2;
            else if (answer.isInProgress()) contentStatusTable[id] = 3;
            else if (answer.isCorrupt()) contentStatusTable[id] = 4;
        }
    }
    result.done = 1;
    return &result;
}
