#include "graphic/ShaderSource.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

std::string shaderPreamble(ShaderStage stage, const char* entry)
{
    std::string text = "#version 330 core\n";
    text += stage == ShaderStage::Vertex ? "#define VERTEX_SHADER 1\n" : "#define PIXEL_SHADER 1\n";
    // An entry called PSMain gives "#define PSMain main". The #line directive has to come last,
    // directly before the file's first line, while #version stays first as GLSL requires.
    text += "#define ";
    text += entry;
    text += " main\n#line 1\n";
    return text;
}

std::string shaderFilePath(const char* path)
{
    std::string out = path ? path : "";
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool shaderReadFile(const char* path, std::string* text)
{
    std::ifstream file(shaderFilePath(path), std::ios::binary);
    if (!file) return false;
    std::ostringstream contents;
    // An empty file sets the fail bit on contents, not on file, so the result is still true, with
    // an empty text.
    contents << file.rdbuf();
    if (file.bad()) return false;
    *text = contents.str();
    return true;
}

namespace {

// Find the line number in one line of a driver log. Drivers write "0:12(5): error: ..."
// (Mesa), "0(12) : error ..." or "ERROR: 0:12: ...": an optional severity word, the source
// string number, then ':' or '(' and the line. Returns the line and where the message starts.
bool parseLogLine(const std::string& line, long* number, size_t* messageStart)
{
    size_t at = 0;
    for (const char* prefix : {"ERROR: ", "WARNING: "}) {
        const size_t length = std::strlen(prefix);
        // A severity word skipped here lies before the message start, so shaderFormatLog leaves it
        // out of its line.
        if (line.compare(0, length, prefix) == 0) at = length;
    }
    const size_t stringStart = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at == stringStart || at >= line.size() || (line[at] != ':' && line[at] != '(')) return false;
    const char opener = line[at++];
    const size_t lineStart = at;
    long value = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
        // The value stops growing at nine digits, which fits a 32-bit long, while the loop still
        // consumes the digits that remain.
        if (value < 100000000) value = value * 10 + (line[at] - '0');
        ++at;
    }
    if (at == lineStart) return false;
    // Skip the rest of the position: "(column)", ")" and the separators before the message.
    if (opener == ':' && at < line.size() && line[at] == '(') {
        while (at < line.size() && line[at] != ')') ++at;
        if (at < line.size()) ++at;
    } else if (opener == '(' && at < line.size() && line[at] == ')') {
        ++at;
    }
    while (at < line.size() && (line[at] == ':' || line[at] == ' ')) ++at;
    *number = value;
    *messageStart = at;
    // For "0:12(5): error: x" the number is 12 and the message starts at "error: x".
    return true;
}

} // namespace

std::string shaderFormatLog(const char* path, const char* entry, const char* log)
{
    const std::string file = shaderFilePath(path);
    std::string out;
    std::istringstream lines(log ? log : "");
    std::string line;
    while (std::getline(lines, line)) {
        // A log with CRLF line ends leaves a carriage return here; removing it first lets its
        // blank lines be skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        long number = 0;
        size_t messageStart = 0;
        if (parseLogLine(line, &number, &messageStart)) {
            out += file + ":" + std::to_string(number) + ": " + entry + ": " + line.substr(messageStart);
        } else {
            out += file + ": " + entry + ": " + line;
        }
        out += '\n';
    }
    return out;
}
