#include "KeyCaptions.h"

#include "RecipeText.h"

#include "platform/vyn/VynSettings.h"

#include <regex>
#include <sstream>

namespace KeyCaptions {

namespace {

// What each mark of the pad sheet stands for: the binding of the same cabinet button and
// which of its default keys names it. Start is button 1 as well; its mark names button 1's
// second key (Return), so a caption that shows decide and start apart still does. The
// cabinet's fifth button has no pad button: its mark carries the button's number.
struct PadMark {
    const char* letter;
    int binding;
    int keyIndex;
};

const PadMark kPadMarks[] = {
    {"A", Vyn::kBindButton1, 0}, {"B", Vyn::kBindButton2, 0}, {"X", Vyn::kBindButton3, 0},
    {"Y", Vyn::kBindButton4, 0}, {"S", Vyn::kBindButton1, 1}, {"5", Vyn::kBindButton5, 0},
};

// The n-th SDL key name of a comma-separated list ("Z, Return, 1"); empty past its end.
std::string nthKey(const std::string& list, int n)
{
    std::istringstream in(list);
    std::string key;
    for (int i = 0; std::getline(in, key, ','); ++i) {
        const size_t begin = key.find_first_not_of(' ');
        const size_t end = key.find_last_not_of(' ');
        if (i == n) return begin == std::string::npos ? std::string() : key.substr(begin, end - begin + 1);
    }
    return std::string();
}

// A key's label on a cap the size of a pad mark: one character, or a sign for the few
// named keys a caption may need.
std::string capLabel(const std::string& sdlName)
{
    if (sdlName.size() == 1) return sdlName;
    if (sdlName == "Return") return "\u21B5";  // the return arrow printed on the key
    return std::string();
}

std::string escapeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

} // namespace

bool parseRecipe(const std::string& text, std::string& padSheet, std::string* error)
{
    padSheet.clear();
    const bool read = RecipeText::read(text, [&](const std::string& key, const std::string& value, std::string& why) {
        if (key != "pad") return why = "unknown key \"" + key + "\"", false;
        // Only a sheet beside the recipe: no way out of its folder.
        if (value.find('/') != std::string::npos || value == "." || value == "..")
            return why = "\"pad\" names a sheet in the recipe's own folder", false;
        padSheet = value;
        return true;
    }, error);
    if (read && padSheet.empty() && error) *error = "no \"pad\" line";
    return read && !padSheet.empty();
}

std::string keyOfPadMark(const std::string& letter)
{
    for (const PadMark& mark : kPadMarks)
        if (letter == mark.letter) return capLabel(nthKey(Vyn::bindingDefaultKeys(mark.binding), mark.keyIndex));
    return std::string();
}

bool fromPadSheet(const std::string& padSvg, std::string& keysSvg, std::string* error)
{
    // A mark is a circle and, right after it, its letter centred on it.
    const std::regex mark(
        R"re(<circle cx="([0-9.]+)" cy="([0-9.]+)" r="([0-9.]+)"[^>]*/>\s*<text x="([0-9.]+)" y="([0-9.]+)" text-anchor="middle"([^>]*)>([^<]*)</text>)re");
    const std::regex fill(R"re( fill="[^"]*")re");
    keysSvg.clear();
    int marks = 0;
    auto last = padSvg.cbegin();
    for (auto it = std::sregex_iterator(padSvg.begin(), padSvg.end(), mark); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string key = keyOfPadMark(m[7]);
        if (key.empty()) {
            if (error) *error = "the mark \"" + m[7].str() + "\" is no pad button with a key";
            return false;
        }
        const double cx = std::stod(m[1]), cy = std::stod(m[2]), r = std::stod(m[3]);
        keysSvg.append(last, m[0].first);
        std::ostringstream cap;
        // A light key cap with a darker lip along its foot, the size of the pad's mark.
        cap << "<rect x=\"" << cx - r << "\" y=\"" << cy - r << "\" width=\"" << 2 * r << "\" height=\"" << 2 * r
            << "\" rx=\"6\" fill=\"#eef0f6\" stroke=\"#1c2133\" stroke-width=\"3\"/>\n  <rect x=\"" << cx - r + 3
            << "\" y=\"" << cy + r - 7 << "\" width=\"" << 2 * r - 6 << "\" height=\"4\" rx=\"2\" fill=\"#b4bacb\"/>\n  "
            << "<text x=\"" << m[4] << "\" y=\"" << m[5] << "\" text-anchor=\"middle\""
            << std::regex_replace(m[6].str(), fill, "") << " fill=\"#262c40\">" << escapeText(key) << "</text>";
        keysSvg += cap.str();
        last = m[0].second;
        ++marks;
    }
    keysSvg.append(last, padSvg.cend());
    if (marks == 0) {
        if (error) *error = "the pad sheet has no button mark";
        return false;
    }
    if (keysSvg.find("<circle") != std::string::npos) {
        if (error) *error = "the pad sheet has a round mark without its letter";
        return false;
    }
    return true;
}

} // namespace KeyCaptions
