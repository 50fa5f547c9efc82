#pragma once

#include "runtime/SceneId.h"

#include <cstdint>

// The music of a match: which streams a match prepares (the main music, the second and the
// third stream), from the kind of match, a replay's stored music, the rule's decoration and
// the downloadable music installed; and the index a replay stores for it.

namespace Nubi::P2P {

struct DecoChoiceLists;

class MatchMusic {
public:
    static constexpr int kDefault = 6;        // the match music every fallback plays
    static constexpr int kBlazeTime = 11;     // the third stream
    static constexpr int kMatchStart = 15;    // the stream the match start prepares
    static constexpr int kSinglePlay = 44;
    static constexpr int kLinkClassic = 21;
    static constexpr int kLinkBlaze = 17;

    struct Choice {
        int sceneKind = SceneKind::Versus;
        int matchKind = MatchKind::Ordinary;
        int rule = 1;  // 0 Blaze, 1 classic; others have no decoration
        bool hasReplay = false;
        uint32_t replayIndex = 0;
        // Content status by id (2 installed); null: none known.
        const uint8_t* contentStatus = nullptr;
        bool hasDecoration = false;
        int32_t decorationMusic = -1;
        bool randomMusic = false;
        int32_t perMatchMusic = -1;
        bool decorationMusicOn = true;
        bool singlePlay = false;
        // Scene kind 4: the match roster says whether the match has its own music.
        bool rosterMusic = false;
        const DecoChoiceLists* lists = nullptr;
        uint32_t (*random)(uint16_t n) = nullptr;
    };
    struct Streams {
        int main = -1;
        int second = -1;
        int third = kBlazeTime;
        bool on = true;
    };

    static Streams choose(const Choice& choice);
    // The index a replay stores for a music id: its place in the built-in list (0 when it
    // has none), or id - 4 for downloadable music (ids 47 and above).
    static uint32_t replayIndexOf(int musicId);
};

} // namespace Nubi::P2P
