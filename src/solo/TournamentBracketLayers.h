#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/SystemTextControl.h"
#include "solo/TournamentTextSlot.h"

class ButtonGuide;
class FlitmarkScenePlayer;
class PlayerIconResource;
class ResArchiveFont;
class ResFlitmarkProject;
class ResTex;
class ResText;
class TaskBase;
class TournamentView;

// The drawn side of the bracket screen: the layouts, their scene players and the layer
// handles of every seat line, badge, face and grid line. Each frame it shows what the view's
// cache holds; an element whose layout, layer or cast is missing stays as it is, and an
// animation that cannot be found counts as ended, so no page waits for ever.
class TournamentBracketLayers {
public:
    static constexpr int kSeats = 8;
    static constexpr int kBadges = 10;
    static constexpr int kPositions = 17;
    // Every layout the screen opens, with its scene.
    static constexpr int kArchives = 5;
    static const char* const kArchiveNames[kArchives];
    static const char* const kSceneNames[kArchives];

    // Every layer, cast and animation the screen looks up, by player (0 front bracket, 1
    // icons, 2 back bracket, 3 controller window, 4 result, 5 pause window); a null cast or
    // animation is not asked for.
    struct Name {
        uint8_t player;
        const char* layer;
        const char* cast;
        const char* animation;
    };
    static const Name kNames[];
    static const int kNameCount;
    // Whether the built layouts hold the name.
    bool has(const Name& name) const;

    TournamentBracketLayers() = default;
    ~TournamentBracketLayers();
    TournamentBracketLayers(const TournamentBracketLayers&) = delete;
    TournamentBracketLayers& operator=(const TournamentBracketLayers&) = delete;

    void load(TaskBase* owner);
    // Scene players, layer copies and their build poses; the bracket shown at rest.
    void build();
    bool built() const { return built_; }

    // Show the cached values of the view: line frames, badges, faces, score texts, arrows.
    void present(const TournamentView& view);

    void playBracket(const char* animation);
    bool bracketEnded() const;
    void setThirdPlaceArea(bool on);
    // The versus mark at a bracket position (8-14) or the third-place match (15), played.
    void playVersus(int position, const char* animation);
    bool versusEnded() const;
    // The versus mark goes on with "loop" once its "in" has played.
    void loopVersusAfterIn();

    void openControllerWindow(int round, int index, bool final, bool third, const int characters[2],
                              const int badgePatterns[2]);
    // A controller panel (0 or 1) asks for its controller: it loops unless it loops already
    // or still takes its mark off.
    // True when it starts looping (the prompt is shown then).
    bool askControllerPanel(int panel);
    // A panel took its controller (its mark comes in), or gave its turn back to an earlier
    // panel (that panel's mark goes).
    void controllerPanelTaken(int panel);
    void controllerPanelGivenBack(int fromPanel, int toPanel);
    void closeControllerWindow();
    void loopControllerWindow();
    void hideControllerWindow();
    bool controllerEnded() const;
    void setPrompt(const char16_t* text, bool shown);
    // A message of the tournament's text table (row 0), null when the table or the message
    // is missing; the table's end bounds every walk over it.
    const char16_t* tableMessage(int column) const;
    const char16_t* tableEnd() const;

    // The champion page; the champion's icon textures come from the player icons when they
    // have loaded.
    void showChampionPage(int rosterIndex, int character, const char16_t* name);
    // Ask for the champion's icon (size M) while the final's result is shown; whether the
    // asked icons are still loading; release them again when the page has gone.
    void requestChampionIcon(int character);
    bool iconsLoading() const;
    void releaseChampionIcon();
    void loopChampionPage();
    void leaveChampionPage();
    void hideChampionPage();
    bool championEnded() const;

    // The banner behind the controller window and the champion page.
    void showBanner();
    void leaveBanner();
    bool bannerEnded() const;
    void hideBanner();

    // The pause window: opened with the cursor's panel lit; a move lights the other panel; a
    // press plays on the chosen panel; closing plays "out" everywhere and hides the window
    // once it has played out (also while the view runs again).
    void openPause(int cursor);
    void movePause(int from, int to);
    void pressPause(int cursor);
    bool pausePanelEnded(int cursor) const;
    void closePause(int cursor);
    // Every frame while the window is open: panels on their anchors, "in" into "loop", the
    // window's player stepped (the rest of the screen stands still).
    void stepPause(int cursor);
    bool pauseShown() const { return pauseShown_; }

    FlitmarkScenePlayer* pause = nullptr;       // the pause window and the banner (92)
    ButtonGuide* guide = nullptr;
    ResText* texts = nullptr;
    // The tournament's own font, shared by the score and prompt texts.
    ResArchiveFont* font = nullptr;
    PlayerIconResource* playerIcons = nullptr;

    FlitmarkScenePlayer* front = nullptr;   // the bracket with the seat lines (draw layer 110)
    FlitmarkScenePlayer* icons = nullptr;   // badges and faces (105)
    FlitmarkScenePlayer* back = nullptr;    // grid lines, versus mark, score anchors (100)
    FlitmarkScenePlayer* controller = nullptr;  // (90)
    FlitmarkScenePlayer* result = nullptr;      // the champion page (90)

private:
    // The lines' frames, colours and text poses again, after a new animation.
    void reposeLines();
    void placeOn(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor);
    void presentBadge(int b, const TournamentView& view);
    void presentFace(int p, const TournamentView& view);
    void presentHighlights(const TournamentView& view);
    void presentGuide(const TournamentView& view);
    // The alpha of the front bracket's first seat line's "null_chara", which the badges,
    // faces, markers and arrows share while the bracket comes in.
    uint8_t sharedAlpha();

    TaskBase* owner_ = nullptr;
    ResFlitmarkProject* projects_[kArchives] = {};
    bool built_ = false;
    bool controllerShown_ = false;
    bool resultShown_ = false;
    bool promptShown_ = false;
    bool pauseShown_ = false;
    bool pauseClosing_ = false;
    bool pauseLooping_[2] = {};
    bool bannerShown_ = false;
    uint8_t alpha_ = 255;
    int8_t championIcon_ = -1;  // the character whose icon was asked for, -1 none
    uint8_t iconTriple_[3] = {};

    Flitmark::LayerHandle bracket_;
    Flitmark::LayerHandle versus_;
    Flitmark::LayerHandle arrows_;
    Flitmark::LayerHandle seatLines_[kSeats];
    Flitmark::CastHandle seatEnds_[kSeats];
    Flitmark::CastHandle seatAnchors_[kSeats];
    Flitmark::LayerHandle markers_[kSeats];
    Flitmark::LayerHandle gridLines_[kPositions];
    Flitmark::CastHandle gridEnds_[kPositions];
    Flitmark::LayerHandle badges_[kBadges];
    Flitmark::CastHandle badgeRoots_[kBadges];
    Flitmark::LayerHandle faces_[kPositions];
    Flitmark::CastHandle faceRoots_[kPositions];
    Flitmark::LayerHandle window_;
    Flitmark::LayerHandle panels_[2];  // the controller window's participant panels
    Flitmark::LayerHandle highlights_[2];
    Flitmark::CastHandle highlightEnds_[2];
    Flitmark::LayerHandle pauseWindow_;
    Flitmark::LayerHandle pausePanels_[2];
    Flitmark::CastHandle pauseAnchors_[2];
    Flitmark::LayerHandle banner_;
    // Slots 8-16 hold the scores of bracket positions 8-16 (0-7 stay empty); then the
    // controller window's prompt.
    TournamentTextSlot textSlots_[kPositions];
    TournamentTextSlot prompt_;
    SystemTextControl championName_;

    // What the layers show now, so that only changes are posed.
    float shownLine_[kSeats] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int8_t shownColour_[kSeats] = {-2, -2, -2, -2, -2, -2, -2, -2};  // -1: no entrant, line hidden
    int8_t shownBadge_[kBadges] = {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
    int8_t shownBadgeLost_[kBadges] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int8_t shownBadgeCursor_[kBadges] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int8_t shownBadgeCharacter_[kBadges] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int8_t shownFace_[kPositions] = {};
    int8_t shownFaceCharacter_[kPositions] = {};
    int8_t shownScore_[kPositions] = {};
    char16_t scoreTexts_[kPositions][16] = {};
    int8_t shownMarkers_[kSeats] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int8_t shownArrows_ = -1;
    int8_t shownHighlights_ = -1;
    int shownCaption_ = -1;
    int shownGuideLayer_ = -1;
};
