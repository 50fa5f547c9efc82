#pragma once

#include <cstdint>

#include "runtime/TaskBase.h"

class ResTex;

// The player-icon textures of up to four sizes ("common/playericon_LL.narc", "_M", "_S",
// "_SS"), read asynchronously and kept until released. Every archive holds the three parts
// of an icon in one order, the table below, which everything that reads them shares: 30
// backgrounds (members 0-29), 156 character pictures (30-185) and 30 frames (186-215).
// This resource asks for them by kind: 0 character picture, 1 frame, 2 background.
class PlayerIconResource : public TaskBase {
public:
    // The parts of an icon in archive order.
    enum Part : int { kBackground = 0, kPicture = 1, kFrame = 2, kParts = 3 };
    static constexpr int kPartBase[kParts] = {0, 30, 186};
    static constexpr int kPartCount[kParts] = {30, 156, 30};
    static constexpr int kMembers = 216;
    // The archive member of a part's number; a number out of range takes the part's first.
    static constexpr int member(int part, int number)
    {
        return kPartBase[part] + (number >= 0 && number < kPartCount[part] ? number : 0);
    }

    static constexpr int kKinds = 3;
    static constexpr int kSizes = 4;
    static constexpr int kMaxIcons = 156;

    // Icons of a kind, and the archive member of its first icon.
    static int iconCount(int kind);
    static int iconBase(int kind);
    // "LL", "M", "S", "SS" by size.
    static const char* sizeName(int size);
    // "common/playericon_<size name>.narc" into `out`.
    static void archivePath(int size, char out[32]);

    // Group 0 under the parent; nothing requested, every slot empty.
    explicit PlayerIconResource(TaskBase* parent);
    // Deletes the loaded textures and the request, closes open archives.
    ~PlayerIconResource() override;

    // Once the archives are read: load the requested icons and close the archives.
    void update() override;
    // Load one triple (kind 0, kind 2, kind 1 indexes) in every size of the mask; the
    // archives' reads start now.
    void request(const uint8_t triple[3], int32_t sizeMask);
    // Delete one texture (indexes and kinds out of range are ignored).
    void releaseIcon(int32_t kind, int32_t size, uint8_t index);

    uint8_t* request_ = nullptr;  // triples, memAlloc; null: every icon
    int32_t requestCount = 0;
    ResTex* icons[kKinds][kSizes][kMaxIcons] = {};
    uint32_t archives[kSizes];
    int32_t loading = 0;

private:
    void loadIcon(int kind, int index);
    void closeArchives();
};
