/*
 * Gives a test its own temporary asset tree and makes it the working directory, then undoes both
 * on destruction. The working directory belongs to the whole process, so overlapping objects must
 * be destroyed in reverse order.
 */
#include "TempAssetRoot.h"

#include "formats/NarcWriter.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

TempAssetRoot::TempAssetRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tumbalo-assets-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/gameAsset/ps4/gameAsset");
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder_);
}

TempAssetRoot::~TempAssetRoot()
{
    // With an error code these calls report failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(folder_, ec);
}

void TempAssetRoot::write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    if (!Formats::writeFileBytesMakingFolders(assetPath(relative), bytes)) throw std::runtime_error("cannot write " + relative);
}

std::string TempAssetRoot::assetPath(const std::string& relative) const
{
    return folder_ + "/gameAsset/ps4/gameAsset/" + relative;
}

std::vector<uint8_t> patternBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345;
        // Takes bits 16 to 23, as the generator's low bits repeat quickly; seed 0 starts with 220.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}
