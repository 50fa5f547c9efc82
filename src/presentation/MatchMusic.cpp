/*
 * Picks the streams a match prepares and converts a music id to the index a replay stores. In
 * choose, some scenes return a fixed id at once; the other paths may leave main negative when
 * nothing suits, and the last step turns that into kDefault.
 */
#include "presentation/MatchMusic.h"

#include "presentation/DecoChoiceLists.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

namespace {

// Downloadable music index i (43 to 142) is content i + 58.
bool downloadedMusic(const uint8_t* status, uint32_t index)
{
    // The range is tested before the status table is read, since a replay's index may be any
    // number.
    return status && index >= uint32_t(kDecoBuiltinMusicCount) && index < uint32_t(kDecoMaxListEntries) &&
           status[index + 58] == 2;
}

} // namespace

MatchMusic::Streams MatchMusic::choose(const Choice& c)
{
    Streams s;
    if (c.sceneKind != SceneKind::AttractDemo) {
        if (c.sceneKind == SceneKind::Roster) {
            s.main = c.matchKind != MatchKind::Replay && c.rosterMusic ? kSinglePlay : kDefault;
            return s;
        }
        if (c.matchKind == MatchKind::Replay) {
            // A replay's stored music is outside data: an index nobody knows plays the default.
            if (c.hasReplay) {
                // Index 50 counts as installed when status[108] is 2 and then plays id 54, which
                // replayIndexOf turns back into 50.
                if (c.replayIndex < uint32_t(kDecoBuiltinMusicCount)) s.main = decoBuiltinMusic[c.replayIndex];
                else if (downloadedMusic(c.contentStatus, c.replayIndex)) s.main = static_cast<int>(c.replayIndex) + 4;
            }
        } else if (c.hasDecoration) {
            if (!c.randomMusic) {
                s.main = c.decorationMusic;
            } else if (c.perMatchMusic >= 0) {
                s.main = c.perMatchMusic;
            } else if (c.lists && c.lists->musicCount > 0) {
                const uint32_t pick = c.random ? c.random(static_cast<uint16_t>(c.lists->musicCount)) : 0;
                // A pick outside the list falls back to its first entry.
                s.main = c.lists->music[pick < static_cast<uint32_t>(c.lists->musicCount) ? pick : 0];
            }
            s.on = c.decorationMusicOn;
        }
        // Fixed ids replace the replay's or decoration's music chosen above, but the decoration's
        // on setting stays.
        if (c.sceneKind == SceneKind::Endless) {
            if (c.singlePlay) {
                s.main = kSinglePlay;
                return s;
            }
            if (c.rule == 1 || c.rule == 0) {
                s.main = c.rule == 1 ? kLinkClassic : kLinkBlaze;
                return s;
            }
        }
    }
    if (s.main < 0) s.main = kDefault;
    return s;
}

uint32_t MatchMusic::replayIndexOf(int musicId)
{
    if (musicId >= 47) return static_cast<uint32_t>(musicId - 4);
    for (int i = 0; i < kDecoBuiltinMusicCount; ++i)
        if (decoBuiltinMusic[i] == musicId) return static_cast<uint32_t>(i);
    return 0;
}

} // namespace Nubi::P2P
