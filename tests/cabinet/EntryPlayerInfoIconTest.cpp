// The card player's icon on the entry's player-information screen: the composer's part
// textures take the places of the layout's icon placeholders and the icon casts show once
// they have loaded; drawn by the renderer, the icon is kept as
// "build/cabinet_player_info_icon.png".

#include "support/MenuHarness.h"
#include "support/MenuRendererTest.h"
#include "support/ScreenPng.h"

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
