// The tournament's match card: the window that shows the two participants of the next match
// with the versus mark between them. A participant who has taken a controller gets a mark on
// its picture; that mark says the player is in and must never read as a second versus mark.

#include "LayoutSource.h"
#include "support/LayoutJsonCasts.h"
#include "support/PictureTexts.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>
#include <vector>

namespace tournament_card_layout_test {

namespace {

constexpr const char* kLayout = "tournament/entry_controller.narc/00-entry_controller.json";
constexpr const char* kPictures = "tournament/entry_controller.narc/01-entry_controller.packed.texpack/";

// The name of the picture an image cast of a layer shows (its first crop's texture).
std::string pictureOf(const picojson::value& layout, const std::string& layer, const std::string& cast)
{
    const picojson::value* l = layout_source::findLayer(layout, layer);
    if (!l) return "";
    const picojson::value* c = support::findLayoutCast(l->get("casts").get<picojson::array>(), cast);
    if (!c || !c->contains("image")) return "";
    const auto texture = static_cast<size_t>(c->get("image").get("crops").get(0).get(1).get<double>());
    const picojson::array& textures = layout.get("textureLists").get(0).get("textures").get<picojson::array>();
    return texture < textures.size() ? textures[texture].get("name").to_str() : "";
}

} // namespace

TEST(TournamentCardLayout, AParticipantsEntryMarkIsNoSecondVersusMark)
{
    const picojson::value layout = layout_source::layout(kLayout);
    const std::string versus = pictureOf(layout, "entry_controller", "vs_mark");
    ASSERT_FALSE(versus.empty());
    const std::string folder = std::string(TUMBALO_ASSETS_DIR) + "/" + kPictures;
    const std::vector<std::string> versusTexts = pictureTexts(folder + versus + ".dds.svg");
    ASSERT_EQ(versusTexts.size(), 1u);
    EXPECT_EQ(versusTexts[0], "VS");
    for (const char* panel : {"chara_1", "chara_2"}) {
        const std::string entry = pictureOf(layout, panel, "entry_mark");
        ASSERT_FALSE(entry.empty()) << panel;
        EXPECT_NE(entry, versus) << panel << "'s entry mark shows the versus picture";
        for (const std::string& text : pictureTexts(folder + entry + ".dds.svg"))
            EXPECT_EQ(text.find("VS"), std::string::npos) << panel << "'s entry mark reads " << text;
    }
}

} // namespace tournament_card_layout_test
