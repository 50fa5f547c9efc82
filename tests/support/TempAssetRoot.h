#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A private working folder with an empty asset root ("gameAsset/ps4/gameAsset/") below
// it; the process works inside it while the object lives.
class TempAssetRoot {
public:
    TempAssetRoot();
    ~TempAssetRoot();
    TempAssetRoot(const TempAssetRoot&) = delete;
    TempAssetRoot& operator=(const TempAssetRoot&) = delete;

    // Write a file below the asset root (folders made as needed).
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    // The absolute path of a file below the asset root.
    std::string assetPath(const std::string& relative) const;
    // The absolute path of the private folder.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string previous_;
};

// Bytes 0..n-1 with a pattern that differs per seed.
std::vector<uint8_t> patternBytes(size_t n, uint32_t seed);
