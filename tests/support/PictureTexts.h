#pragma once

// The texts of a generated picture's source (an SVG under assets/), in order: the label
// sheets are one text a cell, so this reads which cell says what without the program.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<std::string> pictureTexts(const std::string& file)
{
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
        const size_t open = svg.find('>', at);
        const size_t close = svg.find("</text>", open);
        if (open == std::string::npos || close == std::string::npos) break;
        texts.push_back(svg.substr(open + 1, close - open - 1));
    }
    return texts;
}

// The repository's assets/ folder, from a test source's own path (tests/<folder>/<file>).
inline std::string assetSourceFolder(const char* testSource)
{
    return std::filesystem::path(testSource).parent_path().parent_path().parent_path().string() + "/assets/";
}
