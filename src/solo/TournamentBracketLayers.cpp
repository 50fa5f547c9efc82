/*
 * Draws the tournament bracket, its controller window, champion page, banner and pause window by
 * turning a TournamentView into poses on six scene players. load opens the projects and shared
 * resources, build makes the players and copies the template layers, and present carries the
 * view's state over each frame. The shown members remember what was last applied, so poses are set
 * again on a change, while positions are followed every frame. The page methods start animations,
 * and their ended counterparts tell the caller when to go on.
 */
#include "solo/TournamentBracketLayers.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "menu/PopupLayer.h"
#include "menu/ButtonGuide.h"
#include "menu/PlayerIconResource.h"
#include "presentation/cNubi2P.h"
#include "presentation/PlayerIconCode.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "setup/CharaSelectLayerControl.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentView.h"

#include <cstdio>
#include <cstring>

const char* const TournamentBracketLayers::kArchiveNames[kArchives] = {
    "tournament/bracket.narc", "menu/charaselect_icon.narc", "tournament/entry_controller.narc",
    "nubi/result/result_01/result_01.narc", "vost/Nubi/menu/nubi_menu.narc"};
const char* const TournamentBracketLayers::kSceneNames[kArchives] = {"bracket", "charaselect_icon", "entry_controller",
                                                                     "result_01", "pause_menu"};

// clang-format off
const TournamentBracketLayers::Name TournamentBracketLayers::kNames[] = {
    {0, "bracket", nullptr, "in"}, {0, "bracket", nullptr, "loop"}, {0, "bracket", nullptr, "on_third"},
    {0, "bracket", nullptr, "off_third"}, {0, "bracket", nullptr, "eff_trophy"},
    {0, "chara_icon_pos1", "null_chara", "length"}, {0, "chara_icon_pos1", "pos_base", "typ_1p"},
    {0, "chara_icon_pos2", "null_chara", "typ_2p"}, {0, "chara_icon_pos3", "null_chara", "typ_3p"},
    {0, "chara_icon_pos4", "null_chara", "typ_4p"}, {0, "chara_icon_pos5", "null_chara", "typ_5p"},
    {0, "chara_icon_pos6", "null_chara", "typ_6p"}, {0, "chara_icon_pos7", "null_chara", "typ_7p"},
    {0, "chara_icon_pos8", "pos_base", "typ_8p"}, {0, "chara_icon_pos8", "null_chara", "length"},
    {0, "ref_base", "null_all", "typ_entry"}, {0, "ref_base", "base", "typ_no_entry"},
    {0, "ref_arrow", "arrow_l", nullptr}, {0, "ref_arrow", "arrow_r", nullptr},
    {0, "icon_vs", nullptr, nullptr},
    {1, "team_cursor_icon", "cursor_nul", "typ_bracket"}, {1, "team_cursor_icon", "team_icon", "win_bracket"},
    {1, "team_cursor_icon", "cursor1p_bracket", "lose_bracket"}, {1, "team_cursor_icon", "cursor2p_bracket", nullptr},
    {1, "team_cursor_icon", "cursor3p_bracket", nullptr}, {1, "team_cursor_icon", "cursor4p_bracket", nullptr},
    {1, "team_cursor_icon", "cursor5p_bracket", nullptr}, {1, "team_cursor_icon", "cursor6p_bracket", nullptr},
    {1, "team_cursor_icon", "cursor7p_bracket", nullptr}, {1, "team_cursor_icon", "cursor8p_bracket", nullptr},
    {1, "teamselecct_bg", nullptr, nullptr}, {1, "pos_team_cursor", nullptr, nullptr}, {1, "arrow", nullptr, nullptr},
    {1, "chara_icon", nullptr, nullptr}, {1, "pos_chara_cursor", nullptr, nullptr}, {1, "chara_cursor", nullptr, nullptr},
    {1, "chara_cursor_p", nullptr, nullptr}, {1, "time", nullptr, nullptr},
    {2, "bracket", nullptr, nullptr}, {2, "chara_icon_pos1", "sysfont", "length"},
    {2, "chara_icon_pos1", "null_line", "move_third_l"}, {2, "chara_icon_pos1", "seg1_pic", "move_third_r"},
    {2, "chara_icon_pos1", "seg2_pic", nullptr}, {2, "chara_icon_pos1", "seg3_pic", nullptr},
    {2, "chara_icon_pos1", "seg4_pic", nullptr}, {2, "chara_icon_pos1", "seg5_pic", nullptr},
    {2, "chara_icon_pos1", "seg6_pic", nullptr}, {2, "chara_icon_pos3", "sysfont", nullptr},
    {2, "chara_icon_pos5", "sysfont", nullptr}, {2, "chara_icon_pos7", "sysfont", nullptr},
    {2, "icon_vs", nullptr, "in"}, {2, "icon_vs", nullptr, "out"}, {2, "icon_vs", nullptr, "pos_1"},
    {2, "icon_vs", nullptr, "pos_2"}, {2, "icon_vs", nullptr, "pos_3"}, {2, "icon_vs", nullptr, "pos_4"},
    {2, "icon_vs", nullptr, "pos_5"}, {2, "icon_vs", nullptr, "pos_6"}, {2, "icon_vs", nullptr, "pos_7"},
    {2, "icon_vs", nullptr, "pos_third"}, {2, "ref_base", nullptr, nullptr}, {2, "ref_arrow", nullptr, nullptr},
    {3, "entry_controller", "sysfont1", "in"}, {3, "entry_controller", "null_text", "loop"},
    {3, "entry_controller", "text_title_num", "out"}, {3, "entry_controller", "pattern_icon1", "pos_en"},
    {3, "entry_controller", "pattern_icon2", "typ_normal"}, {3, "entry_controller", nullptr, "typ_semi"},
    {3, "entry_controller", nullptr, "typ_final"}, {3, "entry_controller", nullptr, "typ_third"},
    {3, "entry_controller", nullptr, "pos_ja"}, {3, "entry_controller", nullptr, "pos_tc"},
    {3, "entry_controller", nullptr, "pos_kr"},
    {3, "chara_1", nullptr, "in"}, {3, "chara_1", nullptr, "out"}, {3, "chara_2", nullptr, "in"},
    {3, "chara_2", nullptr, "out"}, {3, "chara_1", nullptr, "loop"}, {3, "chara_1", nullptr, "loop_entry"},
    {3, "chara_1", nullptr, "in_mark"}, {3, "chara_1", nullptr, "out_mark"}, {3, "chara_2", nullptr, "blank_mark"},
    {3, "chara_2", nullptr, "in_mark"}, {3, "chara_2", nullptr, "out_mark"},
    {2, "chara_icon_pos1", "null_chara", "loop_active"}, {2, "chara_icon_pos1", "glow", "off_text"},
    {4, "bg", nullptr, "in_tournament_end"}, {4, "bg", nullptr, "typ_1p"}, {4, "bg", nullptr, "typ_8p"},
    {4, "Charactor", nullptr, "in_tournament_end"}, {4, "username", nullptr, "in"}, {4, "username", nullptr, "typ_8p"},
    {4, "Systemfont", "Ms_Systemfont", "in"}, {4, "bg", nullptr, "loop"}, {4, "bg", nullptr, "out"},
    {5, "pause_index_2", "lay_panel_1", "in"}, {5, "pause_index_2", "lay_panel_2", "out"},
    {5, "pause_index_2", "player_L", nullptr}, {5, "pause_index_2", "player_R", nullptr},
    {5, "pause_index_3", nullptr, "in"}, {5, "pause_index_3", nullptr, "out"},
    {5, "pause_index_4", nullptr, nullptr}, {5, "pause_index_5", nullptr, nullptr},
    {5, "pause_index_6", nullptr, nullptr}, {5, "pause_index_4_replay", nullptr, nullptr},
    {5, "replay_panel", nullptr, nullptr},
    {5, "pause_panel", "pos", "in_on"}, {5, "pause_panel", "font_on", "in_off"},
    {5, "pause_panel", "font_off", "loop_on"}, {5, "pause_panel", nullptr, "loop_off"},
    {5, "pause_panel", nullptr, "on"}, {5, "pause_panel", nullptr, "off"}, {5, "pause_panel", nullptr, "press"},
    {5, "pause_panel", nullptr, "out_on"}, {5, "pause_panel", nullptr, "out_off"},
};
// clang-format on
const int TournamentBracketLayers::kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);

namespace {

// An index into the archives, not into the players: the bracket project serves both front and
// back, so the player numbers used by has run one ahead from the controller on.
enum Project { kBracket = 0, kIcons = 1, kController = 2, kResult = 3, kPause = 4 };
constexpr uint8_t kFrontLayer = 110;
constexpr uint8_t kIconLayer = 105;
constexpr uint8_t kBackLayer = 100;
constexpr uint8_t kControllerLayer = 90;
constexpr uint8_t kResultLayer = 90;
constexpr uint8_t kScoreLayer = 95;
constexpr uint8_t kPromptLayer = 85;
constexpr uint8_t kPauseLayer = 92;
constexpr const char* kTextFont = "vost/text/tournament/tournament_F0Japanese.narc";
constexpr int kIconSizeM = 1;        // the size index of "M"
// Bit 1, that is 1 << kIconSizeM: a request takes a mask of sizes, while the icon table and the
// release take the index, so the two constants change together.
constexpr int32_t kIconSizeMaskM = 2;
// The pause panels' label patterns: the first option, then the second.
constexpr int kPauseLabels[2] = {16, 17};
// The controller window's pose per language (Japanese, English, traditional Chinese, Korean).
constexpr const char* kLanguagePoses[4] = {"pos_ja", "pos_en", "pos_tc", "pos_kr"};
constexpr int kCharacters = 24;
constexpr const char* kChampionPictures = "nubi/result/result_01_chara_tex/result_01_chara_tex.narc";
constexpr const char* kLineNames[8] = {"chara_icon_pos1", "chara_icon_pos2", "chara_icon_pos3", "chara_icon_pos4",
                                       "chara_icon_pos5", "chara_icon_pos6", "chara_icon_pos7", "chara_icon_pos8"};
constexpr const char* kColourPoses[8] = {"typ_1p", "typ_2p", "typ_3p", "typ_4p", "typ_5p", "typ_6p", "typ_7p", "typ_8p"};
constexpr const char* kBadgeCasts[8] = {"cursor1p_bracket", "cursor2p_bracket", "cursor3p_bracket", "cursor4p_bracket",
                                        "cursor5p_bracket", "cursor6p_bracket", "cursor7p_bracket", "cursor8p_bracket"};
constexpr const char* kVersusPoses[8] = {"pos_1", "pos_2", "pos_3", "pos_4", "pos_5", "pos_6", "pos_7", "pos_third"};
// Which seat line a grid line of positions 8-16 copies, and its fixed "length" frame.
constexpr int8_t kGridSource[TournamentBracketLayers::kPositions] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 4, 6, 0, 4, 0, 0, 0};
constexpr float kGridFrame[TournamentBracketLayers::kPositions] = {0, 0, 0, 0, 0, 0, 0, 0, 33, 33, 33, 33, 60, 60, 100, 100, 100};
// The first string names the player and the second the layer. build looks at the first letter
// alone, and a letter other than b, i or p means front.
constexpr const char* kHiddenAtBuild[][2] = {
    {"back", "bracket"}, {"back", "icon_vs"}, {"back", "ref_base"}, {"back", "ref_arrow"},
    {"icons", "teamselecct_bg"}, {"icons", "pos_team_cursor"}, {"icons", "team_cursor_icon"}, {"icons", "arrow"},
    {"icons", "chara_icon"}, {"icons", "pos_chara_cursor"}, {"icons", "chara_cursor"}, {"icons", "chara_cursor_p"},
    {"icons", "time"}, {"front", "icon_vs"}, {"front", "ref_arrow"}, {"pause", "pause_index_2"},
    {"pause", "pause_index_3"}, {"pause", "pause_index_4"}, {"pause", "pause_index_5"}, {"pause", "pause_index_6"},
    {"pause", "pause_index_4_replay"}, {"pause", "pause_panel"}, {"pause", "replay_panel"}};

// The handle is closed as soon as the project is built, so the caller has no archive to close.
// Null means the archive did not open, and makePlayer then makes no player.
ResFlitmarkProject* openProject(TaskBase* owner, const char* archive)
{
    const uint32_t handle = fileOpenArchive(archive, 0, true);
    if (handle == kArchiveHandleNone) return nullptr;
    auto* project = new ResFlitmarkProject(owner, handle, 0, 1);
    fileCloseArchive(handle);
    return project;
}

FlitmarkScenePlayer* makePlayer(TaskBase* owner, ResFlitmarkProject* project, const char* scene, uint8_t drawLayer,
                                bool shown)
{
    if (!project) return nullptr;
    auto* player = new FlitmarkScenePlayer(owner, project, scene);
    // The view advances its players itself, so that its pages end on time even in frames
    // that are not drawn.
    player->playerFlags |= playerflag::kNoUpdateOnEnqueue;
    player->layer = drawLayer;
    player->mode = 0;
    player->setVisible(shown);
    return player;
}

Flitmark::LayerHandle layerOf(FlitmarkScenePlayer* player, const char* name)
{
    return player ? player->findLayer(name) : Flitmark::LayerHandle();
}

void hide(const Flitmark::LayerHandle& layer, bool hidden)
{
    if (layer) layer->setHidden(hidden);
}

// Writes x and y and returns true, or leaves both alone for an empty cast. The is3D flag decides
// which class the cast is treated as, so it is read before the static_cast.
bool worldPosition(const Flitmark::CastHandle& cast, float* x, float* y)
{
    if (!cast) return false;
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getWorldPosition();
        *x = p.x;
        *y = p.y;
    } else {
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
        *x = p.x;
        *y = p.y;
    }
    return true;
}

// Reads the position relative to the cast's parent, the space in which placeOn writes. A 2D cast
// without a transform gives false and leaves x and y as they were.
bool localPosition(const Flitmark::CastHandle& cast, float* x, float* y)
{
    if (!cast) return false;
    if (cast->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast.get())->getPosition();
        *x = p.x;
        *y = p.y;
    } else {
        const Flitmark::Transform* t = cast->getTransform();
        if (!t) return false;
        const Flitmark::Vec2 p = static_cast<const Flitmark::Transform2D*>(t)->getPosition();
        *x = p.x;
        *y = p.y;
    }
    return true;
}

bool play(const Flitmark::LayerHandle& layer, const char* name)
{
    return layer && layer->playAnimationByName(name);
}

// A missing layer counts as ended, so a caller waiting for a page does not wait for ever when the
// layout lacks it.
bool ended(const Flitmark::LayerHandle& layer) { return !layer || layer->ended(); }

// A line holds an animation at a frame: it plays it with its clock stopped, so the casts keep
// that frame's values until the next hold.
void hold(const Flitmark::LayerHandle& layer, const char* animation, float frame)
{
    // A hidden line is passed over, so a line has to be shown before it is held.
    if (!layer || layer->isHidden() || !layer->playAnimationByName(animation)) return;
    layer->paused = true;
    layer->setFrame(frame);
    // With the clock stopped and the frame set, a zero step writes that frame's values into the
    // casts without moving on.
    layer->update(0.0f);
}

constexpr const char* kLinePictures[] = {"seg1_pic", "seg2_pic", "seg3_pic", "seg4_pic", "seg5_pic", "seg6_pic"};

} // namespace

// The players go before the projects they play. The texts, font and player icons are not deleted
// here: they were created under the owner task.
TournamentBracketLayers::~TournamentBracketLayers()
{
    delete front;
    delete icons;
    delete back;
    delete controller;
    delete result;
    delete pause;
    for (ResFlitmarkProject*& p : projects_) delete p;
    ButtonGuide::destroy(guide);
}

// Must run before build, which uses the owner, projects and texts set here. Resources are created
// while their pointer is null, so a second call tries again for projects that did not open and
// keeps the rest.
void TournamentBracketLayers::load(TaskBase* owner)
{
    owner_ = owner;
    for (int i = 0; i < kArchives; ++i)
        if (!projects_[i]) projects_[i] = openProject(owner, kArchiveNames[i]);
    if (!texts && owner) {
        texts = new ResText(owner);
        if (texts) texts->load("vost/text/tournament/tournamentJapanese.mtx");
    }
    // The player icons live under the task, which outlives the view's pages.
    if (!playerIcons && owner) playerIcons = new PlayerIconResource(owner);
    if (!guide) {
        guide = ButtonGuide::create(owner, 0);
        if (guide) {
            // One controller panel: the tournament is driven from one cabinet.
            guide->shownMask = 1u << 1;
            guide->updateControllerPanels();
            guide->setWhiteBoxVisible(0);
            guide->setGuide(ButtonGuide::kCaptionHidden);
        }
    }
}

// Makes the players, hides the layers that wait for their turn, looks up the casts that present
// moves and multiplies the template layers by copying. It runs once: built_ is set at the top, so
// a project loaded afterwards gets no player.
void TournamentBracketLayers::build()
{
    if (built_) return;
    built_ = true;
    // front and back play the same bracket scene: front supplies the seat lines, markers and
    // arrows, back the grid lines, highlights and versus mark. controller and result start
    // invisible as whole players, whereas pause is visible with its layers hidden one by one.
    front = makePlayer(owner_, projects_[kBracket], kSceneNames[kBracket], kFrontLayer, true);
    icons = makePlayer(owner_, projects_[kIcons], kSceneNames[kIcons], kIconLayer, true);
    back = makePlayer(owner_, projects_[kBracket], kSceneNames[kBracket], kBackLayer, true);
    controller = makePlayer(owner_, projects_[kController], kSceneNames[kController], kControllerLayer, false);
    result = makePlayer(owner_, projects_[kResult], kSceneNames[kResult], kResultLayer, false);
    pause = makePlayer(owner_, projects_[kPause], kSceneNames[kPause], kPauseLayer, true);

    for (const auto& row : kHiddenAtBuild) {
        FlitmarkScenePlayer* p = row[0][0] == 'b' ? back : row[0][0] == 'i' ? icons : row[0][0] == 'p' ? pause : front;
        hide(layerOf(p, row[1]), true);
    }
    bracket_ = layerOf(front, "bracket");
    arrows_ = layerOf(front, "ref_arrow");
    versus_ = layerOf(back, "icon_vs");
    window_ = layerOf(controller, "entry_controller");
    panels_[0] = layerOf(controller, "chara_1");
    panels_[1] = layerOf(controller, "chara_2");
    pauseWindow_ = layerOf(pause, "pause_index_2");
    banner_ = layerOf(pause, "pause_index_3");
    if (pauseWindow_) {
        pauseAnchors_[0] = pauseWindow_->findCast("lay_panel_1");
        pauseAnchors_[1] = pauseWindow_->findCast("lay_panel_2");
        CharaSelect::setLayerCastShown(&pauseWindow_, "player_L", false);
        CharaSelect::setLayerCastShown(&pauseWindow_, "player_R", false);
    }
    pausePanels_[0] = layerOf(pause, "pause_panel");
    // The second option is a copy taken before the labels are set; the loop below then gives the
    // two panels label frames 16 and 17, in both font casts.
    pausePanels_[1] = pause && pausePanels_[0] ? pause->appendLayerCopy(pausePanels_[0]) : Flitmark::LayerHandle();
    for (int k = 0; k < 2; ++k) {
        if (!pausePanels_[k]) continue;
        hide(pausePanels_[k], true);
        CharaSelect::setLayerCastFrame(&pausePanels_[k], "font_on", kPauseLabels[k]);
        CharaSelect::setLayerCastFrame(&pausePanels_[k], "font_off", kPauseLabels[k]);
    }

    const Flitmark::LayerHandle marker = layerOf(front, "ref_base");
    for (int s = 0; s < kSeats; ++s) {
        seatLines_[s] = layerOf(front, kLineNames[s]);
        if (seatLines_[s]) {
            // Badges ride on null_chara, the line's moving end, while markers, arrows and seat
            // faces stand on pos_base at the seat.
            seatEnds_[s] = seatLines_[s]->findCast("null_chara");
            seatAnchors_[s] = seatLines_[s]->findCast("pos_base");
            // The line's clock stands: its frame is the one the view sets.
            seatLines_[s]->paused = true;
        }
        markers_[s] = s == 0 ? marker : (front && marker ? front->appendLayerCopy(marker) : Flitmark::LayerHandle());
    }
    for (int p = 0; p < kPositions; ++p) {
        Flitmark::LayerHandle source = layerOf(back, kLineNames[kGridSource[p]]);
        // Positions 0 to 7 use the back player's own lines, which act as templates; from 8 on each
        // position gets a copy of the line chosen by kGridSource.
        gridLines_[p] = p < kSeats ? source : (back && source ? back->appendLayerCopy(source) : Flitmark::LayerHandle());
        if (!gridLines_[p]) continue;
        hide(gridLines_[p], false);
        gridLines_[p]->paused = true;
        // Grid lines carry faces and scores; the lines themselves are the seat lines' work.
        CharaSelect::setLayerCastShown(&gridLines_[p], "null_line", false);
        for (const char* picture : kLinePictures) CharaSelect::setLayerCastShown(&gridLines_[p], picture, false);
        gridEnds_[p] = gridLines_[p]->findCast("null_chara");
        FlitmarkScenePlayer::applyPoseToLayer(gridLines_[p], "off_text", 0.0f);
    }
    // The templates are hidden once the copies are taken. hold passes hidden lines over, and seat
    // faces take their anchors from the front lines, so these need no frame.
    for (int p = 0; p < kSeats; ++p) hide(gridLines_[p], true);
    // The two highlights of the current match's participants: copies of a grid line whose
    // line is left out; only the mark at their end shows.
    const Flitmark::LayerHandle firstGrid = layerOf(back, kLineNames[0]);
    for (Flitmark::LayerHandle& h : highlights_) {
        h = back && firstGrid ? back->appendLayerCopy(firstGrid) : Flitmark::LayerHandle();
        if (!h) continue;
        CharaSelect::setLayerCastShown(&h, "null_line", false);
        for (const char* picture : kLinePictures) CharaSelect::setLayerCastShown(&h, picture, false);
        CharaSelect::setLayerCastShown(&h, "sysfont", false);
        hide(h, true);
    }
    for (int k = 0; k < 2; ++k) highlightEnds_[k] = highlights_[k] ? highlights_[k]->findCast("null_chara") : Flitmark::CastHandle();

    // One icon layer feeds both sets: a badge is an entrant's label and character, a face is a
    // character alone at a bracket position. Both stay hidden until the view asks for them.
    const Flitmark::LayerHandle icon = layerOf(icons, "team_cursor_icon");
    for (int b = 0; b < kBadges; ++b) {
        badges_[b] = icon && icons ? icons->appendLayerCopy(icon) : Flitmark::LayerHandle();
        if (!badges_[b]) continue;
        // The copy plays the bracket look, not the first player's labels.
        play(badges_[b], "typ_bracket");
        badgeRoots_[b] = badges_[b]->findCast("cursor_nul");
        hide(badges_[b], true);
    }
    for (int p = 0; p < kPositions; ++p) {
        faces_[p] = icon && icons ? icons->insertLayerCopy(icon) : Flitmark::LayerHandle();
        if (!faces_[p]) continue;
        play(faces_[p], "typ_bracket");
        faceRoots_[p] = faces_[p]->findCast("cursor_nul");
        hide(faces_[p], true);
    }
    // The scores and the prompt are written with the tournament's own font.
    // Without the font archive the texts fall back on the default font.
    if (!font && owner_) {
        font = new ResArchiveFont(owner_);
        if (font) font->load(kTextFont, 0);
    }
    ResArchiveFont* textFont = font && font->fontCount() > 0 ? font : nullptr;
    for (int p = kSeats; p < kPositions; ++p) textSlots_[p].create(owner_, textFont, texts, kScoreLayer);
    prompt_.create(owner_, textFont, texts, kPromptLayer);
    championName_.drawLayer = kPromptLayer;
    championName_.attach(layerOf(result, "Systemfont"), "Ms_Systemfont", 0);

    if (front) front->playAnimationAllByName("loop", true);
    for (FlitmarkScenePlayer* p : {front, icons, back, controller, result, pause}) {
        if (!p) continue;
        // One pass with a zero step works out each scene without moving its animations on; the
        // player's own step is put back for the frames to come.
        const float step = p->frameStep;
        p->frameStep = 0.0f;
        p->updateScene();
        p->frameStep = step;
    }
    reposeLines();
    setThirdPlaceArea(false);
}

// Seat lines are just marked as stale, since their frame belongs to the view, and the next present
// poses them. Grid lines have frames that do not change, so they are held again here at once.
void TournamentBracketLayers::reposeLines()
{
    for (int s = 0; s < kSeats; ++s) {
        shownLine_[s] = -1.0f;
        // -2 matches no colour, not even the -1 of an empty seat, so the next present takes the
        // change branch for each seat.
        shownColour_[s] = -2;
    }
    for (int p = 0; p < kPositions; ++p) {
        if (!gridLines_[p]) continue;
        if (p >= 15) hold(gridLines_[p], p == 15 ? "move_third_l" : "move_third_r", 0.0f);
        else hold(gridLines_[p], "length", kGridFrame[p]);

    }
}

// Checks one row of kNames against the players: the layer must exist, and so must the cast and the
// animation where the row names them. The player numbers are 0 front, 1 icons, 2 back, 3
// controller, 4 result and 5 pause; 6 or more gives false.
bool TournamentBracketLayers::has(const Name& name) const
{
    FlitmarkScenePlayer* const players[6] = {front, icons, back, controller, result, pause};
    const Flitmark::LayerHandle layer = name.player < 6 ? layerOf(players[name.player], name.layer) : Flitmark::LayerHandle();
    if (!layer) return false;
    if (name.cast && !layer->findCast(name.cast)) return false;
    return !name.animation || layer->getAnimationId(name.animation) >= 0;
}

// [SECTION] Every frame

void TournamentBracketLayers::placeOn(const Flitmark::CastHandle& cast, const Flitmark::CastHandle& anchor)
{
    // Moves a cast by the world gap between it and its anchor, added to its local position. With a
    // local x of 10, a world x of 110 and an anchor at 150, the new local x is 10 + 150 - 110 =
    // 50. This lands on the anchor as long as the cast's parents shift it without turning or
    // scaling it. If a position cannot be read, the cast stays where it is.
    float ax = 0, ay = 0, cx = 0, cy = 0, lx = 0, ly = 0;
    if (!cast || !worldPosition(anchor, &ax, &ay) || !worldPosition(cast, &cx, &cy) || !localPosition(cast, &lx, &ly))
        return;
    if (ax == cx && ay == cy) return;
    const float position[2] = {lx + ax - cx, ly + ay - cy};
    flitSetCastTransform(cast, position, nullptr);
}

// Markers, arrows, badges and faces borrow the alpha of the first seat line's end, so they fade in
// step with the bracket. It is the top byte of the colour: 0x80FFFFFF gives 128.
uint8_t TournamentBracketLayers::sharedAlpha()
{
    // A hidden line runs no animation, so its alpha says nothing: the last one read stays.
    if (seatLines_[0] && !seatLines_[0]->isHidden() && seatEnds_[0])
        alpha_ = static_cast<uint8_t>(seatEnds_[0]->getColor() >> 24);
    return alpha_;
}

// Carries one frame of the view into the layers. The order matters: seat lines are posed first
// because their ends carry the badges, the shared alpha is read next because badges and faces use
// alpha_, and the scenes are updated last, once everything has been placed.
void TournamentBracketLayers::present(const TournamentView& view)
{
    if (!built_) return;
    const TournamentModel* model = view.model();
    for (int s = 0; s < kSeats; ++s) {
        const int entrant = view.badgeEntrant[s];
        const int8_t colour = static_cast<int8_t>(entrant >= 0 ? entrant & 7 : -1);
        if (shownColour_[s] != colour) {
            shownColour_[s] = colour;
            // Showing the line comes before the pose below, because hold does nothing on a hidden
            // line.
            hide(seatLines_[s], colour < 0);
            shownLine_[s] = -1.0f;  // posed again below, in the new colour
        }
        // An empty seat is not posed; its remembered frame stays at -1, so the line is posed when
        // an entrant arrives.
        if (shownLine_[s] != view.seatLine[s] && colour >= 0) {
            // The colour pose holds the line's growth as well: both at the line's frame.
            shownLine_[s] = view.seatLine[s];
            hold(seatLines_[s], kColourPoses[colour], shownLine_[s]);
        }
        // Seats fill from 0: with 6 entrants, seats 6 and 7 get the no-entry marker. Without a
        // model, all seats count as entered.
        const int8_t absent = static_cast<int8_t>(model && s >= model->entrantCount ? 1 : 0);
        if (shownMarkers_[s] != absent && markers_[s]) {
            shownMarkers_[s] = absent;
            FlitmarkScenePlayer::applyPoseToLayer(markers_[s], absent ? "typ_no_entry" : "typ_entry", 0.0f);
        }
    }
    const uint8_t alpha = sharedAlpha();
    for (int s = 0; s < kSeats; ++s) {
        if (!markers_[s]) continue;
        placeOn(markers_[s]->findCast("null_all"), seatAnchors_[s]);
        flitSetCastAlpha(markers_[s]->findCast("base"), alpha);
    }
    for (int b = 0; b < kBadges; ++b) presentBadge(b, view);
    for (int p = 0; p < kPositions; ++p) presentFace(p, view);
    for (int p = 8; p < kPositions; ++p) {
        const int8_t on = view.scoreShown[p] ? 1 : 0;
        if (shownScore_[p] != on) {
            shownScore_[p] = on;
            // The line's text pose fades its score in or out; the line keeps its animation
            // and frame.
            FlitmarkScenePlayer::applyPoseToLayer(gridLines_[p], on ? "on_text" : "off_text", 0.0f);
            FlitmarkScenePlayer::applyPoseToLayer(gridLines_[p], "typ_normal", 0.0f);
            textSlots_[p].setVisible(on);
        }
        textSlots_[p].setText(view.scoreText[p]);
        textSlots_[p].bind(gridLines_[p] ? gridLines_[p]->findCast("sysfont") : Flitmark::CastHandle());
    }
    const int8_t arrows = view.arrowsShown ? 1 : 0;
    if (arrows != shownArrows_) {
        shownArrows_ = arrows;
        hide(arrows_, !arrows);
    }
    if (arrows && arrows_) {
        const Flitmark::CastHandle& anchor = seatAnchors_[view.arrowSeat & 7];
        for (const char* side : {"arrow_l", "arrow_r"}) {
            const Flitmark::CastHandle arrow = arrows_->findCast(side);
            placeOn(arrow, anchor);
            flitSetCastAlpha(arrow, alpha);
        }
        CharaSelect::setLayerCastShown(&arrows_, "arrow_l01", view.arrowLeftOpen);
        CharaSelect::setLayerCastShown(&arrows_, "arrow_r01", view.arrowRightOpen);
    }
    presentHighlights(view);
    presentGuide(view);
    if (pauseClosing_ && ended(pauseWindow_)) {
        // The window has played out: it and its panels go.
        pauseClosing_ = false;
        // Cleared here and not in closePause, so stepPause keeps the panels on the window while it
        // closes.
        pauseShown_ = false;
        hide(pauseWindow_, true);
        for (const Flitmark::LayerHandle& panel : pausePanels_) hide(panel, true);
    }
    prompt_.bind(window_ ? window_->findCast("sysfont1") : Flitmark::CastHandle());
    championName_.update();
    for (FlitmarkScenePlayer* p : {front, icons, back, controller, result, pause})
        if (p) p->updateScene();
}

void TournamentBracketLayers::presentHighlights(const TournamentView& view)
{
    const int8_t on = view.highlightShown ? 1 : 0;
    if (on != shownHighlights_) {
        shownHighlights_ = on;
        for (const Flitmark::LayerHandle& h : highlights_) {
            if (!h) continue;
            // Shown before it is posed, as a hidden layer takes neither pose nor animation. The
            // clock is then started, since a highlight loops while the grid lines stand still.
            hide(h, !on);
            if (!on) continue;
            FlitmarkScenePlayer::applyPoseToLayer(h, "off_text", 0.0f);
            h->paused = false;
            play(h, "loop_active");
        }
    }
    if (!on) return;
    for (int k = 0; k < 2; ++k) {
        const int target = view.highlightTargets[k];
        // Targets 0 to 7 mean seat line ends and 8 to 16 grid line ends; a number beyond the grid
        // falls back on 15. So 3 picks seatEnds_[3] and 12 picks gridEnds_[12].
        const Flitmark::CastHandle& end = target < kSeats ? seatEnds_[target & 7] : gridEnds_[target < kPositions ? target : 15];
        placeOn(highlightEnds_[k], end);
    }
}

void TournamentBracketLayers::presentGuide(const TournamentView& view)
{
    if (!guide) return;
    if (shownCaption_ != view.guideCaption) {
        shownCaption_ = view.guideCaption;
        guide->setGuide(static_cast<uint8_t>(view.guideCaption));
    }
    // The layer is remembered only once the guide has a scene player, so a value given earlier is
    // applied when the player appears.
    if (shownGuideLayer_ != view.guideLayer && guide->scenePlayer) {
        shownGuideLayer_ = view.guideLayer;
        guide->scenePlayer->layer = view.guideLayer;
    }
    guide->update();
}

void TournamentBracketLayers::presentBadge(int b, const TournamentView& view)
{
    if (!badges_[b]) return;
    const int8_t entrant = view.badgeEntrant[b];
    const TournamentModel* model = view.model();
    if (shownBadge_[b] != entrant) {
        shownBadge_[b] = entrant;
        hide(badges_[b], entrant < 0);
        if (entrant >= 0) {
            const int computer = model ? model->entrants[entrant & 7].computerNumber : 0;
            // The label frame is 0 without a computer number and otherwise that number plus one,
            // so computer 2 gets frame 3. Entrant 1 is the exception: there computer 1 gets frame
            // 3 instead of 2.
            const int pattern = computer == 0 ? 0 : ((entrant & 7) == 1 && computer == 1 ? 3 : computer + 1);
            // The bracket look is posed once the badge is shown (a hidden layer takes no
            // animation): the team cursor's labels out, the bracket's in.
            FlitmarkScenePlayer::applyPoseToLayer(badges_[b], "typ_bracket", 0.0f);
            CharaSelect::setLayerCastFrame(&badges_[b], kBadgeCasts[entrant & 7], pattern);
            // "1p" ... "8p" light the entrant's own label and put out the others.
            char animation[4] = {static_cast<char>('1' + (entrant & 7)), 'p', 0, 0};
            play(badges_[b], animation);
        }
    }
    if (entrant < 0) return;
    if (shownBadgeCharacter_[b] != static_cast<int8_t>(view.badgeCharacter[b])) {
        shownBadgeCharacter_[b] = static_cast<int8_t>(view.badgeCharacter[b]);
        CharaSelect::setLayerCastFrame(&badges_[b], "team_icon",
                                       view.badgeCharacter[b] < kCharacters ? view.badgeCharacter[b] : -1);
    }
    const int8_t cursor = view.badgeCursorShown[b] ? 1 : 0;
    if (shownBadgeCursor_[b] != cursor) {
        shownBadgeCursor_[b] = cursor;
        CharaSelect::setLayerCastShown(&badges_[b], "cursor_nul", cursor != 0);
    }
    const int8_t lost = view.badgeLost[b] ? 1 : 0;
    if (shownBadgeLost_[b] != lost) {
        shownBadgeLost_[b] = lost;
        FlitmarkScenePlayer::applyPoseToLayer(badges_[b], lost ? "lose_bracket" : "win_bracket", 0.0f);
    }
    // The icon stands beside its labels' root, not under it: both go to the anchor.
    const Flitmark::CastHandle& anchor = b < kSeats ? seatEnds_[b] : gridEnds_[15 + (b - kSeats)];
    const Flitmark::CastHandle icon = badges_[b]->findCast("team_icon");
    placeOn(badgeRoots_[b], anchor);
    placeOn(icon, anchor);
    flitSetCastAlpha(icon, alpha_);
}

// Seat faces stand on the seat anchor, so a face stays behind when the badge moves up its line;
// from position 8 on a face stands at its grid line's end. present must have refreshed alpha_
// first.
void TournamentBracketLayers::presentFace(int p, const TournamentView& view)
{
    if (!faces_[p]) return;
    const int8_t on = view.faceShown[p] ? 1 : 0;
    if (shownFace_[p] != on) {
        shownFace_[p] = on;
        hide(faces_[p], !on);
        // A face in the bracket is the character alone, drawn dimmed: the entrant's badge
        // is the one at full colour.
        CharaSelect::setLayerCastShown(&faces_[p], "cursor_nul", false);
        FlitmarkScenePlayer::applyPoseToLayer(faces_[p], "lose_bracket", 0.0f);
    }
    if (!on) return;
    const int8_t character = static_cast<int8_t>(view.faceCharacter[p]);
    if (shownFaceCharacter_[p] != character + 1) {
        shownFaceCharacter_[p] = static_cast<int8_t>(character + 1);
        CharaSelect::setLayerCastFrame(&faces_[p], "team_icon", character < kCharacters ? character : -1);
    }
    const Flitmark::CastHandle& anchor = p < kSeats ? seatAnchors_[p] : gridEnds_[p];
    const Flitmark::CastHandle icon = faces_[p]->findCast("team_icon");
    placeOn(faceRoots_[p], anchor);
    placeOn(icon, anchor);
    flitSetCastAlpha(icon, alpha_);
}

// [SECTION] Pages

void TournamentBracketLayers::playBracket(const char* animation)
{
    if (front) front->playAnimationAllByName(animation, true);
    // A new animation sets the lines' casts back to their rest: their frames are posed again.
    reposeLines();
}

bool TournamentBracketLayers::bracketEnded() const { return ended(bracket_); }

void TournamentBracketLayers::setThirdPlaceArea(bool on)
{
    // A pose leaves the layer's running animation and frame alone, so the area can be switched
    // while the bracket plays.
    FlitmarkScenePlayer::applyPoseToLayer(bracket_, on ? "on_third" : "off_third", 0.0f);
}

void TournamentBracketLayers::playVersus(int position, const char* animation)
{
    if (!versus_) return;
    // Position 8 gives pose 0 (pos_1), position 14 pose 6 (pos_7), and 15 or above pose 7
    // (pos_third). A seat position below 8 falls back on pose 0.
    const int pose = position >= 15 ? 7 : (position >= 8 ? position - 8 : 0);
    // A hidden layer takes no pose: the mark is shown before it is put at its match.
    hide(versus_, false);
    FlitmarkScenePlayer::applyPoseToLayer(versus_, kVersusPoses[pose], 0.0f);
    play(versus_, animation);
}

bool TournamentBracketLayers::versusEnded() const { return ended(versus_); }

// Meant to be called repeatedly while the mark is up: it acts once "in" has run out. After "out"
// it does nothing, so a mark that has left does not start to loop.
void TournamentBracketLayers::loopVersusAfterIn()
{
    if (versus_ && popupIsCurrent(versus_, "in") && versus_->ended()) play(versus_, "loop");
}

// Sets the language, title, number, badge frames and the two pictures before it shows the window
// and starts "in". If a picture cannot be loaded, that side is skipped and the window still opens.
void TournamentBracketLayers::openControllerWindow(int round, int index, bool final, bool third,
                                                   const int characters[2], const int badgePatterns[2])
{
    if (!controller) return;
    static constexpr const char* kTitles[4] = {"typ_normal", "typ_normal", "typ_semi", "typ_final"};
    const int language = fileGetLanguage();
    FlitmarkScenePlayer::applyPoseToLayer(window_, kLanguagePoses[language >= 0 && language < 4 ? language : 1], 0.0f);
    // Third place is tested first, then the final flag, then the round, so a third-place match is
    // not titled by its round.
    FlitmarkScenePlayer::applyPoseToLayer(window_, third ? "typ_third" : final ? "typ_final" : kTitles[round & 3], 0.0f);
    CharaSelect::setLayerCastFrame(&window_, "text_title_num", index);
    for (int k = 0; k < 2; ++k) {
        CharaSelect::setLayerCastFrame(&window_, k == 0 ? "pattern_icon1" : "pattern_icon2", badgePatterns[k]);
        char path[64];
        if (!Nubi::P2P::cNubi2P::characterArchiveName(path, sizeof path, "common/chara_tex_LL_", characters[k], k == 1)) continue;
        const uint32_t archive = fileOpenArchive(path, 0, true);
        if (archive == kArchiveHandleNone) continue;
        ResTex* picture = ResTex::ResTexFromArchive(owner_, archive, 0, 3);
        fileCloseArchive(archive);
        const int slot = projects_[kController]->findTextureIndex(k == 0 ? "dummy_chara_tex_L_01" : "dummy_chara_tex_L_02");
        // The last argument is true for a picture made here, which is handed over, and false for
        // the champion's icons, which playerIcons keeps. With no slot to put it in, the picture is
        // deleted on the spot.
        if (picture && slot >= 0) controller->setTextureOverride(slot, picture, true);
        else delete picture;
    }
    controller->setVisible(true);
    controllerShown_ = true;
    controller->playAnimationAllByName("in", true);
    // The poses above set the window's casts back to their rest: the prompt keeps its own.
    CharaSelect::setLayerCastShown(&window_, "null_text", promptShown_);
}

void TournamentBracketLayers::loopControllerWindow() { play(window_, "loop"); }

// Starts the panel's asking loop and returns true if it did so. False means a missing panel, one
// already looping, or a mark still on its way out: out_mark plays to its end first, and a later
// call starts the loop.
bool TournamentBracketLayers::askControllerPanel(int panel)
{
    const Flitmark::LayerHandle& p = panels_[panel & 1];
    if (!p) return false;
    const char* current = p->getCurrentAnimationName();
    const bool looping = current && std::strcmp(current, "loop") == 0;
    const bool markLeaving = current && std::strcmp(current, "out_mark") == 0 && !p->ended();
    if (looping || markLeaving) return false;
    play(p, "loop");
    return true;
}

// Puts the panel in its entered look and then brings in its mark. The update between the two lets
// loop_entry take effect before in_mark replaces it; it also steps the window's other layers once
// more.
void TournamentBracketLayers::controllerPanelTaken(int panel)
{
    const Flitmark::LayerHandle& p = panels_[panel & 1];
    if (!p || !controller) return;
    play(p, "loop_entry");
    controller->updateScene();
    play(p, "in_mark");
}

// fromPanel is put in the entered look and toPanel plays its mark out, with an update between as
// in controllerPanelTaken. Once out_mark has ended, askControllerPanel can loop toPanel again.
void TournamentBracketLayers::controllerPanelGivenBack(int fromPanel, int toPanel)
{
    if (!controller) return;
    play(panels_[fromPanel & 1], "loop_entry");
    controller->updateScene();
    play(panels_[toPanel & 1], "out_mark");
}

void TournamentBracketLayers::closeControllerWindow()
{
    if (controller) controller->playAnimationAllByName("out", true);
}

// A window that is not shown has nothing to wait for.
bool TournamentBracketLayers::controllerEnded() const { return !controllerShown_ || ended(window_); }

// Clearing the flag makes controllerEnded true at once, whatever animation the window was left in.
void TournamentBracketLayers::hideControllerWindow()
{
    if (controller) controller->setVisible(false);
    controllerShown_ = false;
}

const char16_t* TournamentBracketLayers::tableMessage(int column) const
{
    return texts ? texts->message(0, column) : nullptr;
}

const char16_t* TournamentBracketLayers::tableEnd() const { return texts ? texts->textEnd() : nullptr; }

// The flag is remembered because openControllerWindow disturbs the window's casts and has to
// restore this one. When hiding, the text argument is not used and the earlier text stays in the
// slot.
void TournamentBracketLayers::setPrompt(const char16_t* text, bool shown)
{
    promptShown_ = shown;
    CharaSelect::setLayerCastShown(&window_, "null_text", shown);
    if (shown) prompt_.setText(text);
    prompt_.setVisible(shown);
}

// Shows the page, swaps in the champion's picture, colours the page by roster number and starts
// its entry together with the bracket's trophy effect. If the icon is wanted, call
// requestChampionIcon beforehand and wait until iconsLoading is false; otherwise the layout's own
// icon textures stay.
void TournamentBracketLayers::showChampionPage(int rosterIndex, int character, const char16_t* name)
{
    if (!result) return;
    result->setVisible(true);
    resultShown_ = true;
    if (character >= 0 && character < kCharacters) {
        const uint32_t archive = fileOpenArchive(kChampionPictures, 0, true);
        if (archive != kArchiveHandleNone) {
            ResTex* picture = ResTex::ResTexFromArchive(owner_, archive, Nubi::P2P::characterPictureEntry(character), 3);
            fileCloseArchive(archive);
            const int slot = projects_[kResult]->findTextureIndex("dummy_chr_result");
            if (picture && slot >= 0) result->setTextureOverride(slot, picture, true);
            else delete picture;
        }
    }
    for (const char* layer : {"bg", "username"})
        FlitmarkScenePlayer::applyPoseToLayer(layerOf(result, layer), kColourPoses[rosterIndex & 7], 0.0f);
    play(layerOf(result, "bg"), "in_tournament_end");
    play(layerOf(result, "Charactor"), "in_tournament_end");
    play(layerOf(result, "username"), "in");
    play(layerOf(result, "Systemfont"), "in");
    play(bracket_, "eff_trophy");
    championName_.setString(owner_, name, 1.0f, 0);
    // The champion's icon, when it was asked for and has loaded.
    if (playerIcons && championIcon_ == character) {
        static constexpr const char* kIconTextures[3] = {"dummy_playericon_chara_m", "dummy_playericon_bg_m",
                                                         "dummy_playericon_frame_m"};
        // iconTriple_ runs picture, background, frame, but the icon table numbers these 0, 2 and
        // 1. The texture names, this list and the triple must keep the same order.
        static constexpr int kIconKinds[3] = {0, 2, 1};  // picture, background, frame
        for (int i = 0; i < 3; ++i) {
            ResTex* icon = playerIcons->icons[kIconKinds[i]][kIconSizeM][iconTriple_[i]];
            const int slot = projects_[kResult]->findTextureIndex(kIconTextures[i]);
            if (icon && slot >= 0) result->setTextureOverride(slot, icon, false);
        }
    }
}

// Starts loading the character's default icon in size M. The triple is kept because the release
// needs the same numbers, so release one icon before asking for another. A character outside 0 to
// 23 is ignored and leaves an earlier request as it is.
void TournamentBracketLayers::requestChampionIcon(int character)
{
    if (!playerIcons || character < 0 || character >= kCharacters) return;
    const Nubi::P2P::PlayerIconCode::Icon icon = Nubi::P2P::PlayerIconCode::defaultIcon(character);
    iconTriple_[0] = icon.picture;
    iconTriple_[1] = icon.background;
    iconTriple_[2] = icon.frame;
    championIcon_ = static_cast<int8_t>(character);
    playerIcons->request(iconTriple_, kIconSizeMaskM);
}

bool TournamentBracketLayers::iconsLoading() const { return playerIcons && playerIcons->loading != 0; }

void TournamentBracketLayers::releaseChampionIcon()
{
    if (!playerIcons || championIcon_ < 0) return;
    // The page lets go of the textures before they are deleted.
    static constexpr const char* kIconTextures[3] = {"dummy_playericon_chara_m", "dummy_playericon_bg_m",
                                                     "dummy_playericon_frame_m"};
    for (const char* name : kIconTextures) {
        const int slot = result && projects_[kResult] ? projects_[kResult]->findTextureIndex(name) : -1;
        if (slot >= 0) result->setTextureOverride(slot, nullptr, false);
    }
    playerIcons->releaseIcon(0, kIconSizeM, iconTriple_[0]);
    playerIcons->releaseIcon(2, kIconSizeM, iconTriple_[1]);
    playerIcons->releaseIcon(1, kIconSizeM, iconTriple_[2]);
    championIcon_ = -1;
}

void TournamentBracketLayers::loopChampionPage()
{
    if (result) result->playAnimationAllByName("loop", true);
}

// The page stays visible while it plays out: wait for championEnded, then call hideChampionPage.
void TournamentBracketLayers::leaveChampionPage()
{
    if (result) result->playAnimationAllByName("out", true);
}

void TournamentBracketLayers::hideChampionPage()
{
    if (result) result->setVisible(false);
    resultShown_ = false;
    championName_.clear();
}

// resultShown_ is set only past the null check in showChampionPage, so the flag also guards the
// pointer.
bool TournamentBracketLayers::championEnded() const { return !resultShown_ || result->isAnimationEndAll(); }

// [SECTION] Banner and pause window

void TournamentBracketLayers::showBanner()
{
    if (!banner_) return;
    bannerShown_ = true;
    hide(banner_, false);
    play(banner_, "in");
}

void TournamentBracketLayers::leaveBanner()
{
    if (bannerShown_) play(banner_, "out");
}

// A banner that was not put up counts as ended, so leaving and waiting for it passes straight
// through.
bool TournamentBracketLayers::bannerEnded() const { return !bannerShown_ || ended(banner_); }

void TournamentBracketLayers::hideBanner()
{
    hide(banner_, true);
    bannerShown_ = false;
}

// Clears the closing flag, so a window reopened while it is still playing out is not hidden by the
// next present. The chosen option comes in with its "on" look and the other with "off"; stepPause
// turns each into its loop once it has arrived.
void TournamentBracketLayers::openPause(int cursor)
{
    if (!pause) return;
    pauseShown_ = true;
    pauseClosing_ = false;
    hide(pauseWindow_, false);
    play(pauseWindow_, "in");
    for (int k = 0; k < 2; ++k) {
        hide(pausePanels_[k], false);
        play(pausePanels_[k], k == cursor ? "in_on" : "in_off");
        pauseLooping_[k] = false;
    }
}

void TournamentBracketLayers::movePause(int from, int to)
{
    pauseLooping_[0] = pauseLooping_[1] = true;  // the panels keep the look they move to
    play(pausePanels_[from & 1], "off");
    play(pausePanels_[to & 1], "on");
}

void TournamentBracketLayers::pressPause(int cursor)
{
    // The press must end for the window to close: no loop takes its place.
    pauseLooping_[0] = pauseLooping_[1] = true;
    play(pausePanels_[cursor & 1], "press");
}

bool TournamentBracketLayers::pausePanelEnded(int cursor) const { return ended(pausePanels_[cursor & 1]); }

// Starts the exit of the window and its panels and leaves the hiding to present, which waits for
// the window layer alone.
void TournamentBracketLayers::closePause(int cursor)
{
    if (!pauseShown_) return;
    play(pauseWindow_, "out");
    for (int k = 0; k < 2; ++k) play(pausePanels_[k], k == cursor ? "out_on" : "out_off");
    pauseClosing_ = true;
}

// Keeps the option panels on the window's anchors and moves each from its entry to its loop.
// cursor must be the option now chosen, since it decides which loop a panel gets. The pause player
// is updated here and in present too, so a frame that runs both moves its animations two steps.
void TournamentBracketLayers::stepPause(int cursor)
{
    if (!pauseShown_) return;
    for (int k = 0; k < 2; ++k) {
        if (!pausePanels_[k]) continue;
        placeOn(pausePanels_[k]->findCast("pos"), pauseAnchors_[k]);
        // movePause and pressPause set pauseLooping_ as well, so a loop follows an entry animation
        // but does not replace a finished "on", "off" or "press".
        if (!pauseLooping_[k] && pausePanels_[k]->ended()) {
            pauseLooping_[k] = true;
            play(pausePanels_[k], k == cursor ? "loop_on" : "loop_off");
        }
    }
    if (pause) pause->updateScene();
}
