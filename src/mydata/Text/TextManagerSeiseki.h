#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Text/TextManagerBase.h"

struct PlayerSaveNet;

namespace MyData::Text::Seiseki {

// The records page's figures on the casts of "info_panel": for rated play the wins and
// matches, the rank name, the rating and the league name; for casual play the wins and
// matches. Counts above 9999 show 9999; a league outside 1-15 shows no name.
class TextManagerSeiseki : public TextManagerBase {
public:
    static constexpr int kTexts = 4;
    static constexpr uint8_t kDrawLayer = 20;
    static constexpr uint16_t kCountLimit = 9999;
    // The system text of the "wins / matches" format, and the form used when it is unfit.
    static constexpr int kCountFormatText = 107;
    static constexpr const char* kDefaultCountFormat = "%d / %d";

    TextManagerSeiseki(TaskBase* owner, FlitmarkScenePlayer* scenePlayer);
    ~TextManagerSeiseki() override;

    // While active the shown texts follow their casts; rests when the watched layer stops.
    void update() override;
    // The rated play's four texts (the player's network section of entry 0).
    void showRatedPage();
    // The casual play's counts (text 0 on the casual cast).
    void showCasualPage();
    // Texts 0 to `last` shown, the others hidden (last -1: none).
    void showMessages(int32_t last);

    // A format that takes exactly two integers and nothing else that reads an argument.
    static bool isCountFormat(const char* format);
    // System text 107 when it is such a format, else kDefaultCountFormat.
    static const char* countFormat();
    // The rank name entry of row 2 for a rating, and the league name entry of row 3 (-1: none).
    static int32_t rankEntry(uint16_t rating);
    static int32_t leagueEntry(uint8_t league);

    FlitmarkCastMessage* text(int32_t index) const { return index >= 0 && index < kTexts ? messages[index].get() : nullptr; }

    Flitmark::LayerHandle infoPanel;
    Flitmark::CastHandle ratedCountCast;
    Flitmark::CastHandle rankCast;
    Flitmark::CastHandle ratingCast;
    Flitmark::CastHandle leagueCast;
    Flitmark::CastHandle casualCountCast;
    CastText messages[kTexts];
    int8_t lastShownMessage = -1;

private:
    void showCounts(const Flitmark::CastHandle& cast, uint16_t wins, uint16_t matches);
};

} // namespace MyData::Text::Seiseki
