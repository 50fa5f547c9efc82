// The portraits beside the fields of the 2-player match, drawn by the real renderer from the
// generated icon archive ("common/playericon_M.narc"): the icon display takes the region
// (0, 0, 96, 96) of each part about its centre, and that region must be the whole icon. Each
// part is drawn alone on a cleared screen: the background fills the portrait's square and no
// more, the frame's ink stands on all four sides of it, and the picture keeps a clear margin
// inside it (a picture cut by the square runs into its edge); each part is looked at in a
// window 24 pixels wider than the square on every side. Screenshots of the portraits are
// kept in the build folder ("match_portraits.png", "match_portraits_archive.png") for people to
// look at.
#include "RendererSceneFixture.h"

#include "graphic/GraphicDevice.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "menu/PlayerIconResource.h"
#include "presentation/IconDisp2P.h"
#include "presentation/cNubi2P.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace match_portrait_pictures_test {
namespace {

using Nubi::P2P::IconDisp2P;

// The portrait's square on the screen: its centre at the display position's place, 96 wide.
constexpr int kSide = 96;
constexpr int kPlaces[2][2] = {{170, 975}, {1750, 975}};
// The parts in the order the display stacks them.
enum Part { kBackground = 0, kPicture = 1, kFrame = 2 };

// What the parts drawn on a cleared screen changed in the window about one portrait's
// square (a margin of kAround pixels on every side), in screen pixels (y down).
constexpr int kAround = 24;
struct Ink {
    int x0 = 0, y0 = 0, side = 0;  // the window
    std::vector<uint8_t> marked;   // 1 where the draw changed the pixel
    int left = 0, top = 0, right = -1, bottom = -1;

    bool any() const { return right >= left; }
    bool at(int x, int y) const
    {
        return x >= x0 && y >= y0 && x < x0 + side && y < y0 + side && marked[size_t(y - y0) * side + (x - x0)];
    }
    int count(int xa, int ya, int xb, int yb) const
    {
        int n = 0;
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x) n += at(x, y) ? 1 : 0;
        return n;
    }
    std::string box() const
    {
        if (!any()) return "nothing";
        return "[" + std::to_string(left) + ".." + std::to_string(right) + "] x [" + std::to_string(top) + ".." +
               std::to_string(bottom) + "]";
    }
};

class MatchPortraitPictures : public MatchRendererSceneFixture {
protected:
    void TearDown() override
    {
        playerTable.entries[0].game.profileFlags2 = savedProfile_;
        MatchRendererSceneFixture::TearDown();
    }

    // The window about a place's square as the back buffer holds it (RGBA, bottom row first).
    static std::vector<uint8_t> window(int place)
    {
        uint32_t width = 0, height = 0;
        GraphicDevice::backBufferSize(&width, &height);
        EXPECT_EQ(width, 1920u);
        EXPECT_EQ(height, 1080u);
        const int side = kSide + 2 * kAround;
        std::vector<uint8_t> pixels(size_t(side) * side * 4);
        GraphicDevice::readPixels(kPlaces[place][0] - side / 2, int32_t(height) - (kPlaces[place][1] + side / 2), side,
                                  side, pixels.data());
        return pixels;
    }

    // The sprites alone drawn on a cleared screen: what they changed about each place's square.
    static std::vector<Ink> drawnAlone(const std::vector<const Sprite*>& sprites, const std::vector<int>& places)
    {
        graphic->selectTarget(0, true);
        GraphicDevice::finish();
        std::vector<std::vector<uint8_t>> ground;
        for (int place : places) ground.push_back(window(place));
        for (const Sprite* sprite : sprites) const_cast<Sprite*>(sprite)->draw();
        GraphicDevice::finish();
        std::vector<Ink> found;
        for (size_t i = 0; i < places.size(); ++i) {
            const std::vector<uint8_t> after = window(places[i]);
            Ink ink;
            ink.side = kSide + 2 * kAround;
            ink.x0 = kPlaces[places[i]][0] - ink.side / 2;
            ink.y0 = kPlaces[places[i]][1] - ink.side / 2;
            ink.marked.assign(size_t(ink.side) * ink.side, 0);
            ink.left = ink.x0 + ink.side;
            ink.top = ink.y0 + ink.side;
            for (int row = 0; row < ink.side; ++row)
                for (int column = 0; column < ink.side; ++column) {
                    const size_t at = (size_t(row) * ink.side + column) * 4;
                    int change = 0;
                    for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(after[at + c] - ground[i][at + c]));
                    if (change < 24) continue;
                    // Rows come bottom first.
                    const int x = ink.x0 + column, y = ink.y0 + ink.side - 1 - row;
                    ink.marked[size_t(y - ink.y0) * ink.side + column] = 1;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
            found.push_back(std::move(ink));
        }
        return found;
    }

    // The portraits of the players (each at its display position) show their whole icons in
    // their squares.
    static void expectWholePortraits(const IconDisp2P& display, const std::vector<int>& players, const std::vector<int>& places)
    {
        for (int player : players)
            for (int part = 0; part < 3; ++part) {
                const Sprite* s = display.sprite(player, part);
                ASSERT_NE(s, nullptr) << "player " << player << " part " << part;
                ASSERT_NE(s->texture, nullptr) << "player " << player << " part " << part;
                // The region the display takes is the whole picture of the part.
                EXPECT_EQ(s->texture->width, kSide) << "player " << player << " part " << part;
                EXPECT_EQ(s->texture->height, kSide) << "player " << player << " part " << part;
            }
        std::vector<Ink> drawn[3];
        for (int part = 0; part < 3; ++part) {
            std::vector<const Sprite*> sprites;
            for (int player : players) sprites.push_back(display.sprite(player, part));
            drawn[part] = drawnAlone(sprites, places);
        }
        for (size_t i = 0; i < players.size(); ++i) {
            SCOPED_TRACE("player " + std::to_string(players[i]) + " in place " + std::to_string(places[i]));
            const int place = places[i];
            const int x0 = kPlaces[place][0] - kSide / 2, y0 = kPlaces[place][1] - kSide / 2;
            const int x1 = x0 + kSide, y1 = y0 + kSide;
            const std::string square = "[" + std::to_string(x0) + ".." + std::to_string(x1 - 1) + "] x [" +
                                       std::to_string(y0) + ".." + std::to_string(y1 - 1) + "]";

            // The background fills the square, and nothing beyond it.
            const Ink& background = drawn[kBackground][i];
            EXPECT_EQ(background.box(), square) << "the background";
            EXPECT_EQ(background.count(x0, y0, x1, y1), kSide * kSide) << "the background";

            // The frame: ink in a band along the middle half of each side, nothing outside
            // the square.
            const Ink& frame = drawn[kFrame][i];
            constexpr int kBand = 10, kQuarter = kSide / 4;
            struct Side {
                const char* name;
                int x0, y0, x1, y1;
            };
            const Side sides[4] = {
                {"left", x0, y0 + kQuarter, x0 + kBand, y1 - kQuarter},
                {"right", x1 - kBand, y0 + kQuarter, x1, y1 - kQuarter},
                {"top", x0 + kQuarter, y0, x1 - kQuarter, y0 + kBand},
                {"bottom", x0 + kQuarter, y1 - kBand, x1 - kQuarter, y1},
            };
            for (const Side& side : sides)
                EXPECT_GE(frame.count(side.x0, side.y0, side.x1, side.y1), kSide / 4)
                    << "the frame's " << side.name << " side is missing (frame drawn " << frame.box() << ")";
            EXPECT_TRUE(frame.any() && frame.left >= x0 && frame.right < x1 && frame.top >= y0 && frame.bottom < y1)
                << "the frame drawn " << frame.box() << " outside its square " << square;

            // The picture stands inside the square with a margin on every side: none of it is
            // cut.
            const Ink& picture = drawn[kPicture][i];
            constexpr int kMargin = 2;
            EXPECT_TRUE(picture.any() && picture.left >= x0 + kMargin && picture.right < x1 - kMargin &&
                        picture.top >= y0 + kMargin && picture.bottom < y1 - kMargin)
                << "the picture drawn " << picture.box() << " runs into the edge of its square " << square;
        }
    }

    // The whole screen, kept as a PNG in the build folder.
    static void keepScreen(const std::string& name)
    {
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        EXPECT_TRUE(screenPngWrite(name, width, height, pixels)) << name;
    }

    const uint32_t savedProfile_ = playerTable.entries[0].game.profileFlags2;
};

// Every frame (ten styles in three metals) and every picture of the archive, two at a
// time in the two places of the display: each portrait is whole.
TEST_F(MatchPortraitPictures, EveryIconOfTheArchiveIsWholeInItsPortrait)
{
    if (!opened_) return;
    using Icons = PlayerIconResource;
    const uint32_t archive = fileOpenArchive("common/playericon_M.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    auto* owner = new TaskBase(0, nullptr);
    const int pictures = Icons::kPartCount[Icons::kPicture];
    for (int pair = 0; pair * 2 < pictures; ++pair) {
        // Picture n with background and frame n (modulo their count): every frame in turn.
        ResTex* icons[2][3] = {};
        for (int p = 0; p < 2; ++p) {
            const int n = pair * 2 + p;
            const int numbers[3] = {n % Icons::kPartCount[Icons::kBackground], n, n % Icons::kPartCount[Icons::kFrame]};
            for (int part = 0; part < 3; ++part) {
                // Made into a device texture at once, as the match's textures are.
                icons[p][part] = ResTex::ResTexFromArchive(owner, archive, Icons::member(part, numbers[part]), 3);
                ASSERT_TRUE(icons[p][part] && icons[p][part]->device) << "icon " << n << " part " << part;
            }
        }
        auto* display = new IconDisp2P(owner, icons, 2);
        SCOPED_TRACE("icons " + std::to_string(pair * 2) + " and " + std::to_string(pair * 2 + 1));
        expectWholePortraits(*display, {0, 1}, {0, 1});
        if (pair == 0) {
            graphic->selectTarget(0, true);
            for (int p = 0; p < 2; ++p)
                for (int part = 0; part < 3; ++part) display->sprite(p, part)->draw();
            GraphicDevice::finish();
            keepScreen("match_portraits_archive.png");
        }
        TaskBase::kill(display);
        frame();
        for (auto& icon : icons)
            for (ResTex*& part : icon) {
                delete part;
                part = nullptr;
            }
        if (HasFatalFailure()) break;
    }
    fileCloseArchive(archive);
    TaskBase::kill(owner);
    frame();
}

// In a match: the player's own edited profile icon on the left, the computer's icon on the
// right, both whole where the display puts them; the screen with the fields is kept.
TEST_F(MatchPortraitPictures, TheMatchShowsBothPortraitsWhole)
{
    if (!opened_) return;
    // Picture 40, background 21, frame 17 (gold, with a heart on each corner).
    playerTable.entries[0].game.profileFlags2 = (40u << 7) | (21u << 15) | (17u << 23) | 1u;
    matchSetupSolo(1, 2);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, 900));
    for (int slot = 0; slot < 2; ++slot) Nubi::managerInstance->getMatchPlayer(slot)->setHalted(true);
    auto* scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
    ASSERT_NE(scene, nullptr);
    auto* display = dynamic_cast<IconDisp2P*>(scene->getIconDisplay());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(matchSettings.entries[0].decorationBytes[0], 40);
    std::vector<int> places;
    for (int player = 0; player < 2; ++player) {
        places.push_back(int(Nubi::managerInstance->getPosition(player)));
        ASSERT_TRUE(places.back() == 0 || places.back() == 1) << player;
        for (int part = 0; part < 3; ++part) {
            ASSERT_NE(display->sprite(player, part), nullptr) << player << " " << part;
            ASSERT_EQ(display->sprite(player, part)->texture, scene->getLargeIcon(player, part)) << player << " " << part;
        }
    }
    ASSERT_NE(places[0], places[1]);
    expectWholePortraits(*display, {0, 1}, places);
    gameFrame();
    keepScreen("match_portraits.png");
}

} // namespace
} // namespace match_portrait_pictures_test
