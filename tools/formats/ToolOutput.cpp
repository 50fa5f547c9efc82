/*
 * Two independent checks around a tool's output, which report by return value and leave the exit
 * status to the caller.
 */
#include "ToolOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Formats {

bool finishStdout(const char* tool)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    // The error flag catches an earlier failed write even when this flush succeeds; errno may then
    // be 0, and no reason is printed.
    if (flushed && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: the output cannot be written to standard output%s%s\n", tool, reason ? ": " : "",
                 reason ? std::strerror(reason) : "");
    return false;
}

bool outputPathReplaceable(const std::string& path, std::string* error)
{
    std::error_code ec;
    // Looks at a link itself, so one pointing to a regular file is still refused.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return true;
    if (error) *error = path + " exists and is not a regular file; it is not replaced";
    return false;
}

} // namespace Formats
