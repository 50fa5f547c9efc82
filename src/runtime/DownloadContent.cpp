/*
 * Answers each request at once with a fixed code and ignores the content number.
 */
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
    // Kept in its own result object, so the other calls do not overwrite a reference returned
    // here.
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
