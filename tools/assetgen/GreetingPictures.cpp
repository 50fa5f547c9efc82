/*
 * Pairs numbered SVG files with greeting numbers, and wraps a drawing in a new SVG as a balloon or
 * a thumbnail. findDrawings() yields paths while compose() takes the SVG text itself, so the
 * caller reads the file in between. Both stop at the first problem and give the reason only when
 * `error` is not null.
 */
#include "GreetingPictures.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace GreetingPictures {

namespace {

constexpr const char* kInk = "#1c2133";

// "NN-label.svg": the number, else -1.
int numberOf(const std::string& name)
{
    // Eight characters is the shortest valid name ("07-a.svg"). Testing the length first also
    // keeps the index and the subtraction after it in range.
    if (name.size() < 8 || name[2] != '-' || name.compare(name.size() - 4, 4, ".svg") != 0) return -1;
    if (name[0] < '0' || name[0] > '9' || name[1] < '0' || name[1] > '9') return -1;
    return (name[0] - '0') * 10 + (name[1] - '0');
}

} // namespace

bool findDrawings(const std::string& folder, int count, std::vector<std::string>& files, std::string* error)
{
    // One slot per greeting number; an empty string means that no drawing has been found for it
    // yet.
    files.assign(size_t(count), std::string());
    std::error_code ec;
    std::vector<fs::path> entries;
    // With the error code, a folder that cannot be opened gives no entries instead of throwing,
    // and the last loop then reports greeting 0 as missing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
    // Directory order is unspecified; sorting makes the same folder report the same error each
    // time.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        const std::string name = path.filename().string();
        if (name[0] == '.') continue;
        const int number = numberOf(name);
        if (number < 0 || number >= count) {
            if (error) *error = name + ": a greeting drawing is named \"NN-label.svg\", NN below " + std::to_string(count);
            return false;
        }
        if (!files[size_t(number)].empty()) {
            if (error) *error = name + ": greeting " + std::to_string(number) + " has two drawings";
            return false;
        }
        files[size_t(number)] = path.string();
    }
    // Gaps can only be known once every entry has been placed.
    for (int number = 0; number < count; ++number)
        if (files[size_t(number)].empty()) {
            if (error) *error = "greeting " + std::to_string(number) + " has no drawing";
            return false;
        }
    return true;
}

bool compose(const std::string& drawing, bool balloon, std::string& svg, std::string* error)
{
    // The drawing's body, between its opening tag and the closing one.
    const size_t open = drawing.find("<svg");
    // A missing opening tag passes through as npos, so the one test below covers it too.
    const size_t bodyStart = open == std::string::npos ? open : drawing.find('>', open);
    const size_t bodyEnd = drawing.rfind("</svg>");
    if (bodyStart == std::string::npos || bodyEnd == std::string::npos || bodyEnd < bodyStart ||
        drawing.substr(open, bodyStart - open).find("viewBox=\"0 0 128 128\"") == std::string::npos) {
        if (error) *error = "a greeting drawing is an SVG with viewBox=\"0 0 128 128\"";
        return false;
    }
    // Only what lies inside the root tag is kept. A fill or a namespace prefix declared on that
    // tag does not reach the picture.
    const std::string body = drawing.substr(bodyStart + 1, bodyEnd - bodyStart - 1);
    const int side = balloon ? kBalloonSide : kThumbnailSide;
    svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(side) + "\" height=\"" +
          std::to_string(side) + "\" viewBox=\"0 0 " + std::to_string(side) + " " + std::to_string(side) + "\">\n";
    if (balloon) {
        // A speech balloon whose tail points down to the left, at the speaker's panel.
        svg += std::string("<path d=\"M42 6 H214 A36 36 0 0 1 250 42 V174 A36 36 0 0 1 214 210 H100 L40 250 L58 210 H42 "
                           "A36 36 0 0 1 6 174 V42 A36 36 0 0 1 42 6 Z\" fill=\"#ffffff\" stroke=\"") +
               kInk + "\" stroke-width=\"6\" stroke-linejoin=\"round\"/>\n";
        // The inner viewBox scales the 128-unit drawing to 180. From x 38 and y 18 its centre is
        // (128, 108), the middle of the balloon's body, which spans 6 to 250 across and 6 to 210
        // down.
        svg += "<svg x=\"38\" y=\"18\" width=\"180\" height=\"180\" viewBox=\"0 0 128 128\">" + body + "</svg>\n";
    } else {
        // Radius 61 and half the 3-wide stroke reach 62.5, just inside the 64 available. The plate
        // comes first so that the drawing lies over it.
        svg += std::string("<circle cx=\"64\" cy=\"64\" r=\"61\" fill=\"#eef1f8\" stroke=\"") + kInk +
               "\" stroke-width=\"3\"/>\n";
        svg += "<svg x=\"0\" y=\"0\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">" + body + "</svg>\n";
    }
    svg += "</svg>\n";
    return true;
}

} // namespace GreetingPictures
