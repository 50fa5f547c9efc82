// The button-guide bar on the generated "common/button.narc": its 38 captions, the panels
// and their highlight, the player's name, the change button and the delegate; the layout
// holder's layers; player icons by size mask.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "menu/LayoutHolder.h"
#include "menu/MenuSequencerLink.h"
#include "menu/PlayerChangeTask.h"
#include "menu/PlayerIconResource.h"
#include "runtime/FileArchive.h"
#include "runtime/InputServices.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"
#include "support/CastRect.h"
#include "support/MenuHarness.h"

namespace button_guide_test {

namespace {

// A task that owns the bar while a test runs.
class GuideOwner : public TaskBase {
public:
    GuideOwner() : TaskBase(1, nullptr) {}
};

// Each test gets its own harness and its own bar, built with the panels shown. TearDown destroys
// the bar before it reads the harness's misses, so an asset not found at any point in the bar's
// life fails the test.
class ButtonGuideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new GuideOwner;
        guide = ButtonGuide::create(owner, 0);
        ASSERT_NE(guide, nullptr);
        ASSERT_EQ(guide->ready, 1) << "the bar's layout is in the asset root";
    }
    void TearDown() override
    {
        ButtonGuide::destroy(guide);
        // The streamed message is evaluated only when the check fails, so begin() is never
        // dereferenced on an empty set.
        EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    }
    Flitmark::LayerHandle layer(const char* name) { return guide->scenePlayer->findLayer(name); }
    // A layer with no animation yields an empty string, because building a std::string from a null
    // pointer is undefined. Such a layer then simply fails the name comparison.
    std::string current(const char* name)
    {
        const char* animation = layer(name)->getCurrentAnimationName();
        return animation ? animation : "";
    }
    // Looks only inside "controller_1p", the layer that holds the name, highlight and
    // change-button casts these tests ask about.
    bool castHidden(const char* name) { return layer("controller_1p")->findCast(name)->isHidden(); }

    // As a member, the harness exists before SetUp creates the first task and outlives the
    // destruction of the bar in TearDown.
    MenuHarness h;
    GuideOwner* owner = nullptr;
    ButtonGuide* guide = nullptr;
};

TEST_F(ButtonGuideTest, GuideStartsOnCaptionZeroWithPanelsOff)
{
    EXPECT_EQ(guide->caption, 0);
    EXPECT_EQ(current("menu"), "hint_return_decision");
    EXPECT_EQ(guide->scenePlayer->layer, 110) << "the bar draws in front of the screens";
    for (const char* panel : {"controller_1p", "controller_2p", "controller_3p", "controller_4p"}) {
        EXPECT_EQ(current(panel), "off") << panel;
        // A layer already at its last frame shows the finished "off" pose. Comparing the name
        // alone would also pass while the panel was still animating towards it.
        EXPECT_FLOAT_EQ(layer(panel)->frame(), layer(panel)->endFrame()) << "in the pose, not animating";
        EXPECT_FALSE(layer(panel)->isHidden());
    }
    // 255 stands for no delegate mode; setDelegateMode(-1) returns the bar to this value.
    EXPECT_EQ(guide->delegateMode, 255);
}

TEST_F(ButtonGuideTest, GuideEveryCaptionHasItsAnimation)
{
    // Starts at 1 because the bar already stands on caption 0. The ids run in order, so 28 also
    // proves that the layer hidden by 27 comes back.
    for (int id = 1; id < 38; ++id) {
        guide->setGuide(static_cast<uint8_t>(id));
        EXPECT_EQ(guide->caption, id);
        if (id == 27) {
            EXPECT_TRUE(layer("menu")->isHidden());
            // Caption 27 has a null animation name, which must not reach the string comparison
            // below.
            continue;
        }
        EXPECT_FALSE(layer("menu")->isHidden()) << id;
        EXPECT_EQ(current("menu"), ButtonGuide::captionAnimation(static_cast<uint8_t>(id))) << id;
    }
    // One side is a std::string so that the text is compared and not the two pointers.
    EXPECT_EQ(std::string(ButtonGuide::captionAnimation(25)), ButtonGuide::captionAnimation(0));
    EXPECT_EQ(ButtonGuide::captionAnimation(27), nullptr);
}

TEST_F(ButtonGuideTest, GuideCaptionsZeroTwentyFiveTwentySevenThirtyEightAndRepeats)
{
    guide->setGuide(25);
    EXPECT_EQ(current("menu"), "hint_return_decision");
    guide->setGuide(27);
    EXPECT_TRUE(layer("menu")->isHidden());
    guide->setGuide(0);
    EXPECT_FALSE(layer("menu")->isHidden()) << "a later caption shows the layer again";
    EXPECT_EQ(current("menu"), "hint_return_decision");
    guide->setGuide(38);
    EXPECT_EQ(guide->caption, 0) << "38 and above are ignored";

    // The same id again does not restart the animation.
    h.frames(4);
    const float frame = layer("menu")->frame();
    // The frame must have left 0 first; otherwise a restarted animation would look the same as one
    // left running.
    ASSERT_GT(frame, 0.0f);
    guide->setGuide(0);
    EXPECT_FLOAT_EQ(layer("menu")->frame(), frame);
    // The frame number alone could miss a replay, so the harness's list of started animations is
    // counted as well.
    const size_t plays = h.animations.size();
    guide->setGuide(0);
    EXPECT_EQ(h.animations.size(), plays);
}

TEST_F(ButtonGuideTest, GuidePanelsHiddenTwiceHideOnceAndTheHighlightFollows)
{
    guide->setControllerPanelsHidden(1);
    EXPECT_TRUE(layer("controller_2p")->isHidden());
    EXPECT_TRUE(castHidden("activeuser"));
    EXPECT_TRUE(castHidden("blue_panel_name"));
    EXPECT_EQ(guide->userName.visible, 0);
    // Shows the panel without the guide knowing. If the second call did its work again, the panel
    // would be hidden once more, so staying visible proves that the call returned early.
    layer("controller_2p")->setHidden(false);
    guide->setControllerPanelsHidden(1);
    EXPECT_FALSE(layer("controller_2p")->isHidden()) << "the second call changes nothing";
    guide->setControllerPanelsHidden(0);
    EXPECT_FALSE(layer("controller_4p")->isHidden());
    EXPECT_FALSE(castHidden("activeuser"));
    guide->hideControllerPanels();
    EXPECT_TRUE(layer("controller_1p")->isHidden());
    // After hideControllerPanels the flag no longer tells whether the panels can be seen: it stays
    // 0 while they are hidden.
    EXPECT_EQ(guide->panelsHidden, 0) << "hiding them all leaves the flag alone";

    guide->setWhiteBoxVisible(0);
    EXPECT_TRUE(layer("white_box")->isHidden());
    guide->setWhiteBoxVisible(1);
    EXPECT_FALSE(layer("white_box")->isHidden());
}

TEST_F(ButtonGuideTest, GuideControllerBitsLightThePanels)
{
    // Bit n stands for player n, so bit 0 lights none of the panels checked here: 0x2 lights
    // "controller_1p" and 0x8 lights "controller_3p".
    guide->shownMask = 0x2 | 0x8;  // players 1 and 3
    guide->updateControllerPanels();
    EXPECT_EQ(current("controller_1p"), "on");
    EXPECT_EQ(current("controller_2p"), "off");
    EXPECT_EQ(current("controller_3p"), "on");
    // With the mode set, the update takes the pending mask in place of the shown one and does not
    // merge them: 0xA becomes 0x4, so panel 1 goes off and panel 2 comes on.
    guide->pendingMaskMode = 1;
    guide->pendingMask = 0x4;
    guide->updateControllerPanels();
    EXPECT_EQ(guide->shownMask, 0x4);
    EXPECT_EQ(current("controller_1p"), "off");
    EXPECT_EQ(current("controller_2p"), "on");
}

// The white box shows only on the screens that ask for it, and it lies behind the bar: a box
// reaching above the bar is a pale band between the screen and the guide. The panels stand
// on the bar.
TEST_F(ButtonGuideTest, GuideWhiteBoxShowsOnlyWhenAskedAndPanelsStayOnTheBar)
{
    EXPECT_TRUE(layer("white_box")->isHidden());
    guide->setWhiteBoxVisible(1);
    EXPECT_FALSE(layer("white_box")->isHidden());
    guide->setWhiteBoxVisible(0);
    EXPECT_TRUE(layer("white_box")->isHidden());
    const LayoutRect bar = castRect(flitFindCast(layer("menu"), "bar"));
    // Both rectangles must be valid before the containment check, since a cast that was not found
    // would make its answer meaningless.
    ASSERT_TRUE(bar.valid);
    const LayoutRect box = castRect(flitFindCast(layer("white_box"), "white_box"));
    ASSERT_TRUE(box.valid);
    EXPECT_TRUE(bar.contains(box)) << box << bar;
    for (const char* name : {"controller_1p", "controller_2p", "controller_3p", "controller_4p"}) {
        const LayoutRect panel = castRect(flitFindCast(layer(name), "panel"));
        EXPECT_TRUE(bar.contains(panel)) << name << " " << panel << bar;
    }
}

TEST_F(ButtonGuideTest, GuideDelegateModes)
{
    // The call returns the mode that was in force before it. The sequence -1, 3, 3, -1 therefore
    // answers 255, 255, 3, 3.
    EXPECT_EQ(guide->setDelegateMode(-1), 255) << "mode -1 without a delegate answers the old mode";
    EXPECT_EQ(guide->delegateMode, 255);
    CommonButtonDelegateProtocol someone;
    guide->delegate = &someone;
    guide->hasDelegate = 1;
    EXPECT_EQ(guide->setDelegateMode(3), 255);
    EXPECT_EQ(guide->setDelegateMode(3), 3);
    guide->pressCount = 2;
    // Mode -1 with a delegate attached detaches it and clears the press count. This also matters
    // for the test itself: the delegate is a local object, and the bar outlives it until TearDown.
    EXPECT_EQ(guide->setDelegateMode(-1), 3);
    EXPECT_EQ(guide->delegate, nullptr);
    EXPECT_EQ(guide->hasDelegate, 0);
    EXPECT_EQ(guide->pressCount, 0u);
    EXPECT_EQ(guide->delegateMode, 255);
}

TEST_F(ButtonGuideTest, GuideChangeButtonDismissesOnlyATypedTask)
{
    guide->dismissChangeButton();
    EXPECT_FALSE(castHidden("change_btn")) << "no change task: nothing";
    auto* change = new PlayerChangeTask(1, owner);
    guide->setChangeTask(change);
    guide->dismissChangeButton();
    EXPECT_EQ(change->dismissed, 1);
    EXPECT_TRUE(castHidden("change_btn"));
    // The dismissed count was read before this point because the task may be gone after the next
    // frame. The guide keeps the task through a handle, which then reads null instead of dangling.
    TaskBase::kill(change);
    h.frame();
    EXPECT_EQ(guide->changeTask.get(), nullptr);
}

TEST_F(ButtonGuideTest, GuideShowsTheSignedInNameOnceStrippedAndBounded)
{
    ASSERT_TRUE(inputUserServicesCreate());
    uint64_t user = 0;
    ASSERT_EQ(userIdTable->service()->getPrimaryUser(&user), 0);
    playerTableClear();
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and "cdef" would become part of it.
    playerTableAdd(user, u"Ab\xF801" u"cdefghijklmnopqrstuvwxyz");
    // The name went into the table with the control code; the bar must drop it.
    auto* screen = new GuideOwner;
    // The name is shown for a screen separate from the fixture's owner, so that the screen can die
    // below while the bar lives on.
    guide->showUserName(screen);
    ASSERT_EQ(guide->userNameShown, 1);
    // The table keeps 17 units: A, b, the control code and the 14 letters c to p. Dropping the
    // code leaves 16 letters, so the name ends at p.
    EXPECT_EQ(std::u16string(guide->userNameText), u"Abcdefghijklmnop") << "the table's 17 units, the code dropped";
    ASSERT_NE(guide->userName.text, nullptr);
    // Lower layer numbers draw later, so 79 puts the name in front of the bar at 110. The manager
    // and its writer each carry the number and must agree.
    EXPECT_EQ(guide->userName.text->layer, 79);
    EXPECT_EQ(guide->userName.text->writer()->layer, 79);
    EXPECT_EQ(guide->ownerTask.get(), screen);
    MessageManager* first = guide->userName.text;
    guide->showUserName(screen);
    EXPECT_EQ(guide->userName.text, first) << "once per bar";

    // The screen that showed the name dies, and its text manager with it.
    TaskBase::kill(screen);
    h.frame();
    // Both calls run after the text manager has died with its screen. The bar must have let go of
    // its pointer by then, or changing the highlight would touch a freed object.
    guide->update();
    guide->setActiveUserHighlight(1);
    EXPECT_EQ(guide->userName.text, nullptr);
    EXPECT_EQ(guide->userNameShown, 0) << "a later screen may show it again";
    playerTableClear();
    inputUserServicesRelease();
}

TEST(ButtonGuideHiddenTest, GuideBuiltWithPanelsHiddenStartsWithoutThem)
{
    MenuHarness h;
    ButtonGuide* guide = ButtonGuide::create(nullptr, 1);
    ASSERT_TRUE(guide && guide->ready);
    EXPECT_EQ(guide->panelsHidden, 1);
    Flitmark::LayerHandle panel = guide->scenePlayer->findLayer("controller_3p");
    EXPECT_TRUE(panel->isHidden());
    Flitmark::LayerHandle first = guide->scenePlayer->findLayer("controller_1p");
    EXPECT_TRUE(first->findCast("activeuser")->isHidden());
    // The handles are given back before destroy tears down the scene player that owns their
    // layers.
    panel.release();
    first.release();
    ButtonGuide::destroy(guide);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

TEST(ButtonGuideNameTest, GuideNameCopyDropsControlCodesAndStopsAtSeventeen)
{
    char16_t out[ButtonGuide::kNameUnits];
    // The units on either side of the range, 0xF7FF and 0xF900, must survive, while its two ends,
    // 0xF800 and 0xF8FF, are dropped.
    buttonGuideCopyName(out, u"\xF800" u"A\xF8FF" u"B\xF7FF" u"C\xF900" u"D");
    EXPECT_EQ(std::u16string(out), u"AB\xF7FF" u"C\xF900" u"D") << "only 0xF800-0xF8FF go";
    buttonGuideCopyName(out, u"abcdefghijklmnopqrstuvwxyz");
    // The seventeenth letter is q. The buffer also needs room for the terminator, which the string
    // constructor reads up to.
    EXPECT_EQ(std::u16string(out), u"abcdefghijklmnopq");
    buttonGuideCopyName(out, nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST_F(ButtonGuideTest, GuideNameWithoutSignedInUserStaysEmpty)
{
    // Makes sure no user services are running, so showUserName finds nobody signed in. The shown
    // flag stays 0 and no text manager is created.
    inputUserServicesRelease();
    guide->showUserName(owner);
    EXPECT_EQ(guide->userNameShown, 0);
    EXPECT_EQ(guide->userName.text, nullptr);
    EXPECT_FALSE(castHidden("activeuser")) << "the highlight is shown anyway";
}

// A sequencer stand-in with a bar of its own.
class SequencerStandIn : public MenuSequencerLink {
public:
    ButtonGuide* buttonGuide() override { return guide; }
    void requestScreen(int32_t id) override { requests.push_back(id); }
    ButtonGuide* guide = nullptr;
    std::vector<int32_t> requests;
};

TEST_F(ButtonGuideTest, GuideDyingScreenDetachesItsDelegateFirst)
{
    SequencerStandIn sequencer;
    sequencer.guide = guide;
    // The global points at a local object, so it has to be reset to null before this test returns.
    menuSequencer = &sequencer;
    auto* screen = new CommonMenuFMTask(owner);
    screen->inSequencer = 1;
    screen->guideCaption = 18;
    screen->whiteBoxVisible = 0;
    // The state is set by hand so that the next frame runs the screen's enter step, which passes
    // its caption, white box and panel settings to the sequencer's bar.
    screen->state = OutgameTask::kStateEnter;
    h.frame();
    EXPECT_EQ(guide->caption, 18) << "inside the sequencer the screen sets the sequencer's bar";
    EXPECT_TRUE(layer("white_box")->isHidden());
    EXPECT_TRUE(layer("controller_1p")->isHidden()) << "panels hidden by default";
    screen->attachButtonGuide();
    // The cast selects the screen's delegate base, which is the address the bar stores.
    EXPECT_EQ(guide->delegate, static_cast<CommonButtonDelegateProtocol*>(screen));
    EXPECT_EQ(guide->delegateMode, 3);
    EXPECT_TRUE(guide->delegate->canAcceptButton());
    screen->pressPending = 1;
    EXPECT_FALSE(guide->delegate->canAcceptButton()) << "not while a press waits";
    screen->pressPending = 0;
    screen->requestBack();
    EXPECT_EQ(sequencer.requests, std::vector<int32_t>{31});
    EXPECT_EQ(screen->state, OutgameTask::kStateLeave);
    // The bar holds a plain pointer to the screen, so the dying screen must detach itself;
    // otherwise the bar would later call into freed memory.
    TaskBase::kill(screen);
    h.frame();
    EXPECT_EQ(guide->delegate, nullptr);
    EXPECT_EQ(guide->delegateMode, 255);
    menuSequencer = nullptr;
}

TEST(LayoutHolderTest, LayoutHolderDrawKindsAndAMissingArchive)
{
    MenuHarness h;
    const LayoutDesc front = {0, "common/button.narc", "common/button.narc", 0, 1, {0, 1}, nullptr};
    const LayoutDesc back = {0, "common/menu_bg.narc", nullptr, 0, 1, {0, 1}, nullptr};
    const LayoutDesc missing = {0, "common/no_such_layout.narc", nullptr, 0, 1, {0, 1}, nullptr};
    LayoutHolder a, b, c;
    a.createFromFiles(nullptr, 3, &front);
    b.createFromFiles(nullptr, 2, &back);
    c.createFromFiles(nullptr, 3, &missing);
    ASSERT_TRUE(a.ready && b.ready);
    EXPECT_EQ(a.scenePlayer->layer, 110);
    // Kind 3 sits on layer 110 and kind 2 on 127; the higher number is drawn earlier and so lies
    // behind.
    EXPECT_EQ(b.scenePlayer->layer, 127) << "kind 2 draws first, behind kind 3";
    EXPECT_EQ(c.ready, 0);
    EXPECT_EQ(c.project, nullptr) << "a holder whose archive failed builds nothing";
    EXPECT_EQ(c.scenePlayer, nullptr);
    a.release();
    b.release();
    // Releasing a holder that built nothing is allowed, so callers need not check ready first.
    c.release();
    EXPECT_EQ(a.scenePlayer, nullptr);
    EXPECT_EQ(a.project, nullptr);

    // From an archive the caller opened: the start scene or a named one.
    const uint32_t archive = fileOpenArchive("common/button.narc", 0, true);
    ASSERT_NE(archive, kArchiveHandleNone);
    LayoutHolder d, e;
    d.create(nullptr, archive, 3);
    e.createFromArchive(nullptr, archive, "common/button.narc");
    // The caller closes the archive it opened as soon as both holders are built. They must stay
    // ready and playable without that handle.
    fileCloseArchive(archive);
    ASSERT_TRUE(d.ready && e.ready);
    EXPECT_EQ(d.scenePlayer->layer, 110);
    EXPECT_EQ(e.scenePlayer->layer, 127);
    EXPECT_TRUE(e.scenePlayer->findLayer("menu")) << "the named scene is played";
    d.release();
    e.release();
    EXPECT_EQ(h.misses.size(), 1u) << "only the missing archive is reported";
}

TEST(PlayerIconTest, PlayerIconSizeMaskTwoLoadsOnlyM)
{
    MenuHarness h;
    auto* icons = new PlayerIconResource(nullptr);
    const uint8_t triple[3] = {5, 7, 9};
    // The mask holds one bit per size, so 2 selects size index 1 alone.
    icons->request(triple, 2);
    ASSERT_TRUE(h.runUntil([&] { return icons->loading == 0; }, 1000000));
    EXPECT_NE(icons->icons[0][1][5], nullptr);
    // The triple does not follow the order of the kinds: its second value goes to kind 2 and its
    // third to kind 1.
    EXPECT_NE(icons->icons[2][1][7], nullptr);
    EXPECT_NE(icons->icons[1][1][9], nullptr);
    for (int size : {0, 2, 3}) {
        EXPECT_EQ(icons->icons[0][size][5], nullptr) << size;
        EXPECT_EQ(icons->icons[2][size][7], nullptr) << size;
    }
    EXPECT_EQ(icons->icons[0][1][6], nullptr) << "only the requested icons";
    // Index 156 is past the end of its kind and 3 is past the last kind. Neither call may free the
    // icon loaded at 5.
    icons->releaseIcon(0, 1, 156);
    icons->releaseIcon(3, 1, 5);
    EXPECT_NE(icons->icons[0][1][5], nullptr) << "out of range: ignored";
    icons->releaseIcon(0, 1, 5);
    EXPECT_EQ(icons->icons[0][1][5], nullptr);

    // Out-of-range indexes load nothing; no size bit returns to idle at once.
    auto loaded = [&] {
        // Counts the loaded icons over every kind, size and index, so a stray load in any slot
        // changes the total.
        int n = 0;
        for (auto& kind : icons->icons)
            for (auto& size : kind)
                for (ResTex* icon : size) n += icon != nullptr;
        return n;
    };
    const int before = loaded();
    // Each value is out of range for the kind it goes to: 156 for kind 0, 30 for kind 2 and 255
    // for kind 1. The request must still finish, or its owner would wait forever.
    const uint8_t wild[3] = {156, 30, 255};
    icons->request(wild, 2);
    ASSERT_TRUE(h.runUntil([&] { return icons->loading == 0; }, 1000000));
    EXPECT_EQ(loaded(), before);
    icons->request(triple, 0);
    h.frame();
    EXPECT_EQ(icons->loading, 0);
    EXPECT_EQ(loaded(), before);
    TaskBase::kill(icons);
    h.frame();
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

} // namespace

} // namespace button_guide_test
