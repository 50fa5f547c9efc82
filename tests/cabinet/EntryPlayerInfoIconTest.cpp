// The card player's icon on the entry's player-information screen: the composer's part
// textures take the places of the layout's icon placeholders and the icon casts show once
// they have loaded; drawn by the renderer, the icon is kept as
// "build/cabinet_player_info_icon.png". The screen's grade and rating texts stay inside the
// player window whatever the ratings.

#include "support/MenuHarness.h"
#include "support/MenuRendererTest.h"
#include "support/ScreenPng.h"
#include "support/WrittenText.h"

#include "cabinet/Vyn3KardPlInfoFlitmarkPrjScene.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "runtime/FileArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entry_player_info_icon_test {

namespace {

constexpr const char* kParts[3] = {"dummy_playericon_bg", "dummy_playericon_chara", "dummy_playericon_frame"};
constexpr const char* kPlaceholders[3] = {"dummy_playericon_bg_m", "dummy_playericon_chara_m", "dummy_playericon_frame_m"};

// The screen loaded from the entry's archive under a task of its own.
struct LoadedScreen {
    explicit LoadedScreen(MenuHarness& h) : owner(new TaskBase(1, nullptr))
    {
        h.adopt(owner);
        archive = fileOpenArchive("menu/vyn3_entry.narc", 0, true);
        scene.load(owner, "vyn3_kard_player_info", archive, 2, 3);
    }
    ~LoadedScreen()
    {
        scene.unload();
        if (archive != kArchiveHandleNone) fileCloseArchive(archive);
    }
    bool castShown(const char* name)
    {
        Flitmark::LayerHandle window = scene.player()->findLayer("player_window");
        Flitmark::CastHandle cast = flitFindCast(window, name);
        return cast && !cast->isHidden();
    }

    TaskBase* owner;
    uint32_t archive = kArchiveHandleNone;
    Vyn3KardPlInfoFlitmarkPrjScene scene;
};

CardPlayerRecord playerWithIcon(uint8_t picture, uint8_t background, uint8_t frame)
{
    CardPlayerRecord player;
    player.name = u"ICONIC";
    player.favouriteChara = 3;
    player.classicRating = 2000;
    player.blazeRating = 1500;
    player.iconChara = picture;
    player.iconBg = background;
    player.iconFrame = frame;
    return player;
}

TEST(EntryPlayerInfoIconTest, TheIconsPartsReplaceThePlaceholdersAndShowOnceLoaded)
{
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    LoadedScreen screen(h);
    Vyn3KardPlInfoFlitmarkPrjScene& scene = screen.scene;
    ASSERT_NE(scene.player(), nullptr);
    for (const char* part : kParts) EXPECT_FALSE(screen.castShown(part)) << part << " hidden at load";
    EXPECT_FALSE(screen.castShown("dummy_playericon"));
    InternetMyIconTask* icons = scene.iconTask();
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->slotCount, 1);
    EXPECT_EQ(icons->slots[0].entry.listener, static_cast<InternetMyIconListener*>(&scene));
    EXPECT_EQ(icons->slots[0].entry.size, 1);

    scene.showPlayer(playerWithIcon(7, 12, 3));
    InternetMargeMyIcon* icon = icons->icon(0);
    EXPECT_EQ(icon->loaded[0], 12);
    EXPECT_EQ(icon->loaded[1], 7);
    EXPECT_EQ(icon->loaded[2], 3);
    const Flitmark::TextureOverrideTable* overrides = scene.player()->textureOverrides();
    ASSERT_NE(overrides, nullptr);
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(kParts[part]);
        const int index = scene.project()->findTextureIndex(kPlaceholders[part]);
        ASSERT_GE(index, 0) << "the layout has the placeholder";
        ASSERT_LT(uint32_t(index), overrides->count);
        EXPECT_EQ(overrides->textures[index], icon->textures[part]);
        EXPECT_FALSE(overrides->owned[index]) << "the composer keeps its textures";
        EXPECT_TRUE(screen.castShown(kParts[part]));
    }
    EXPECT_TRUE(screen.castShown("dummy_playericon"));

    // A profile from the card service with icon bytes out of range shows the first parts.
    scene.showPlayer(playerWithIcon(200, 31, 255));
    EXPECT_EQ(icon->loaded[0], 0);
    EXPECT_EQ(icon->loaded[1], 0);
    EXPECT_EQ(icon->loaded[2], 0);

    // Unloading ends the icon task, which closes its archive when it goes.
    const uint32_t archive = icons->archives[1];
    scene.unload();
    EXPECT_EQ(scene.iconTask(), nullptr);
    h.frame();
    EXPECT_EQ(fileGetArchiveSlot(archive)->refCount, 0);
}

// The message box that writes on a cast of the player window.
MessageManager* textOnCast(TaskBase* owner, const char* cast)
{
    for (TaskBase* c = owner->firstChild; c; c = c->nextSibling) {
        auto* box = dynamic_cast<MessageManager*>(c);
        if (box && box->writer() && !box->writer()->anchor.empty() && box->writer()->anchor.cast()->getName() == std::string(cast))
            return box;
    }
    return nullptr;
}

// Every grade and rating a card can bring is drawn whole inside the window's plate, clear of
// its border (4 pixels): the ratings a record holds run from 0 to 50000, so the widest is
// five digits (each digit's widest five-digit rating is tried), and the ratings up to 3500
// step through every grade name.
class EntryPlayerInfoTexts : public MenuRendererTest {};

TEST_F(EntryPlayerInfoTexts, GradesAndRatingsStayInsideThePlayerWindow)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    loadSystemFont();
    LoadedScreen screen(h);
    Vyn3KardPlInfoFlitmarkPrjScene& scene = screen.scene;
    ASSERT_NE(scene.player(), nullptr);
    Flitmark::LayerHandle window = scene.player()->findLayer("player_window");
    const LayoutRect plate = castRect(flitFindCast(window, "player_plate"));
    ASSERT_TRUE(plate.valid);
    const float border = 4.0f;
    const LayoutRect inside{plate.left + border, plate.right - border, plate.top + border, plate.bottom - border, true};

    std::vector<uint16_t> ratings = {CardPlayerRecord::kMaxRating, 11111, 22222, 33333, 44444};
    for (uint16_t digit = 5; digit <= 9; ++digit) ratings.push_back(uint16_t(40000 + digit * 1111));
    for (uint16_t rating = 0; rating <= 3500; rating += 20) ratings.push_back(rating);
    scene.showPlayer(playerWithIcon(7, 12, 3));
    for (int frame = 0; frame < 20; ++frame) {
        scene.update(Vyn3KardPlInfoFlitmarkPrjScene::kChoosing);
        h.frame();
    }
    ASSERT_TRUE(scene.isIdle());
    struct Text {
        const char* cast;
        bool rating;
        bool blaze;
    };
    const Text texts[] = {{"danni_sysfont", false, false}, {"reito_sysfont", true, false},
                          {"blaze_danni_sysfont", false, true}, {"blaze_reito_sysfont", true, true}};
    for (size_t i = 0; i < ratings.size(); ++i) {
        // The two rules with different ratings, so that each row is seen with each value.
        CardPlayerRecord player = playerWithIcon(7, 12, 3);
        player.classicRating = ratings[i];
        player.blazeRating = ratings[(i + 1) % ratings.size()];
        scene.showPlayer(player);
        scene.update(Vyn3KardPlInfoFlitmarkPrjScene::kChoosing);
        h.frame();
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(t.cast) + " with rating " + std::to_string(t.blaze ? player.blazeRating : player.classicRating));
            MessageManager* box = textOnCast(screen.owner, t.cast);
            ASSERT_NE(box, nullptr);
            const std::u16string written = writtenText(box);
            if (t.rating) {
                const std::string digits = std::to_string(t.blaze ? player.blazeRating : player.classicRating);
                ASSERT_EQ(written, std::u16string(digits.begin(), digits.end()));
            } else {
                ASSERT_FALSE(written.empty()) << "a grade name";
            }
            const LayoutRect drawn = writtenExtent(box);
            ASSERT_TRUE(drawn.valid);
            ASSERT_TRUE(inside.contains(drawn)) << drawn << " outside " << inside;
        }
    }

    // The longest names a card brings (17 characters; W is the widest Latin letter) stay
    // inside the plate too, and clear of the icon on their left.
    const LayoutRect icon = castRect(flitFindCast(window, "dummy_playericon_frame"));
    ASSERT_TRUE(icon.valid);
    for (const std::u16string& name : {std::u16string(17, u'W'), std::u16string(17, u'\u3042')}) {
        CardPlayerRecord player = playerWithIcon(7, 12, 3);
        player.name = name;
        scene.showPlayer(player);
        scene.update(Vyn3KardPlInfoFlitmarkPrjScene::kChoosing);
        h.frame();
        const MessageManager* box = nullptr;
        for (TaskBase* c = screen.owner->firstChild; c && !box; c = c->nextSibling)
            if (auto* text = dynamic_cast<MessageManager*>(c); text && writtenText(text) == name) box = text;
        ASSERT_NE(box, nullptr);
        const LayoutRect drawn = writtenExtent(box);
        ASSERT_TRUE(drawn.valid);
        EXPECT_TRUE(inside.contains(drawn)) << drawn << " outside " << inside;
        EXPECT_FALSE(icon.overlaps(drawn)) << drawn << " over the icon " << icon;
    }
}

class EntryPlayerInfoIconReadBackTest : public MenuRendererTest {};

TEST_F(EntryPlayerInfoIconReadBackTest, TheIconIsDrawnLeftOfTheName)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    loadSystemFont();
    bool draw = false;
    drawWhile(h, draw);
    LoadedScreen screen(h);
    screen.scene.showPlayer(playerWithIcon(7, 12, 3));
    for (int frame = 0; frame < 60; ++frame) {
        screen.scene.update(Vyn3KardPlInfoFlitmarkPrjScene::kChoosing);
        h.frame();
    }
    draw = true;
    h.frame();
    draw = false;
    // The icon's cast sits at (-470, 170) of the centred layout: screen (490, 370). Inside
    // its frame neither the grey placeholder nor the window's pale plate shows.
    const PixelRgb placeholder{0xc9, 0xce, 0xd9}, plate{0xee, 0xf1, 0xf8};
    const int iconPixels = (128 - 24) * (128 - 24);
    EXPECT_LT(pixelsNear(490 - 52, 370 - 52, 490 + 52, 370 + 52, placeholder, 12), iconPixels / 10);
    EXPECT_LT(pixelsNear(490 - 52, 370 - 52, 490 + 52, 370 + 52, plate, 12), iconPixels / 10);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    EXPECT_TRUE(screenPngWrite("cabinet_player_info_icon.png", width, height, pixels));
}

} // namespace

} // namespace entry_player_info_icon_test
