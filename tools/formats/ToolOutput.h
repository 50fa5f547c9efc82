#pragma once

#include <string>

// What every command-line tool does with its output before it reports success.
namespace Formats {

// Push what the tool printed out to standard output and check it arrived: printf into a full
// disk or a closed pipe only fails when the buffer is flushed, so without this a tool whose
// whole report was lost would still exit 0. False, with one line on stderr naming `tool`,
// when anything written to standard output was lost.
bool finishStdout(const char* tool);

// Whether `path` may be replaced by a tool's output: it does not exist or is a regular file.
// A device, folder, pipe or link must not be renamed over; false with the reason in `error`.
bool outputPathReplaceable(const std::string& path, std::string* error);

} // namespace Formats
