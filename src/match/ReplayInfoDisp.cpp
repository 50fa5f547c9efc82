/*
 * Shows a panel of player details for each player of a replay, plus button hints that fade out.
 * InfoDispTask copies the replay header, loads layout, words and font once, and then binds and
 * fills one LayerControlReplayInfo per slot. Each control turns raw values into words, numbers or
 * a placeholder, and moves its text writers along with the layout's casts while the in and out
 * animations play. The toggle key opens and closes all panels together. InfoButtonDisp is drawn
 * separately and follows the match manager's idle state.
 */
#include "match/ReplayInfoDisp.h"

#include "platform/ByteReader.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicShared.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "match/NubiManager.h"
#include "online/LobbyTexts.h"
#include "online/MatchSettings.h"
#include "online/RankTable.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"

#include <cstdio>
#include <cstring>

namespace Nubi::Replay {

// The constructors set these two pointers, and each destructor clears its own only if it still
// points to the object being destroyed, so a newer instance is not lost.
InfoDispTask* infoDisp = nullptr;
InfoButtonDisp* infoButtonDisp = nullptr;

namespace {

// [SECTION] Constants

constexpr char16_t kPlaceholder[] = u"\u30FC\u30FC\u30FC";
// Tested against the trigger bits of the menu player in InfoDispTask::update.
constexpr uint32_t kToggleKey = 1u << 11;
constexpr int kPanelDrawLayer = 10;
// Lower layers are drawn later: the texts go on the layer below the panels' so they are drawn
// over them.
constexpr int kTextDrawLayer = kPanelDrawLayer - 1;
// The font of the panels' texts: the network popups' fourth font.
constexpr const char* kPanelFont = "vost/text/network/networkpop_F3Japanese.narc";
constexpr float kTextScale = 0.8f;

struct TextCasts {
    const char* text;
    const char* icon;
    const char* frame;
};
// The row order is the index order of setInfo and textOf: 0 grade, 1 rating number, 2 hometown, 3
// affiliation, 4 and 5 the two rankings. Reordering rows puts values on the wrong casts.
constexpr TextCasts kTextCasts[LayerControlReplayInfo::kTexts] = {
    {"dani_sysfont", "dani_logo", "dani_panel"},
    {"rate_sysfont", "rate_logo", "rate_panel"},
    {"syusshin_sysfont", "syusshin_logo", "syusshin_panel"},
    {"league_sysfont", "league_logo", "league_panel"},
    {"tiiki_sysfont", "tiiki_logo", "tiiki_panel"},
    {"zenkoku_sysfont", "zenkoku_logo", "zenkoku_panel"},
};

// Red sits in the top byte and alpha, fixed at full, in the lowest: rgba(0x7D, 0xCF, 0xFF) gives
// 0x7DCFFFFF.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b) { return (r << 24) | (g << 16) | (b << 8) | 0xFFu; }
constexpr uint32_t kPanelColors[4] = {rgba(0x7D, 0xCF, 0xFF), rgba(0xFF, 0xA8, 0xA8), rgba(0x8A, 0xF9, 0x8A),
                                      rgba(0xFF, 0xE1, 0x61)};
constexpr uint32_t kFrameColors[4] = {rgba(0x27, 0x8D, 0xD6), rgba(0xE0, 0x65, 0x8A), rgba(0x54, 0xB2, 0x47),
                                      rgba(0xCC, 0xA2, 0x37)};

// The panel's nominal size when the layout cannot tell it (no project loaded).
constexpr float kPanelWidth = 360.0f;
// replayInfoSetupCasts uses this size when the plate cast is missing or reports bounds that are
// not positive.
constexpr float kPanelHeight = 96.0f;
// The panel places are taken from the screen's centre; the panels' layers are in screen pixels.
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;

// [SECTION] Header reading (native order: little-endian)

// A field of a header block (kHeaderBytes long).
ByteReader field(const uint8_t* block, size_t offset)
{
    ByteReader r(block, InfoDispTask::kHeaderBytes, ByteReader::Order::Little);
    r.seek(offset);
    return r;
}

constexpr int kHeaderSceneKind = 0x05;
constexpr int kHeaderPlayerCount = 0x07;
// Player blocks follow one another from here, so slot 1 starts at 0x28 + 64 = 0x68.
constexpr int kHeaderPlayerBlocks = 0x28;
constexpr int kPlayerBlockBytes = 64;

FieldPlaceQuery fieldPlaceQuery = nullptr;

// Where a slot's field sits in the layout of more than two fields, as the presentation tells;
// without it (no such layout up) four even columns across the screen.
void fieldPosition8P(int slot, float* x, float* y)
{
    // The fallback columns start at x 120, 600, 1080 and 1560 for slots 0 to 3.
    if (fieldPlaceQuery && fieldPlaceQuery(slot, x, y)) return;
    *x = 120.0f + 480.0f * static_cast<float>(slot & 3);
    *y = 0.0f;
}

// The words of an entry of the popup text (row 0); empty without the table or the entry.
void popupText(int entry, char16_t* out, int capacity)
{
    // The table belongs to the current InfoDispTask, so words can be looked up only while one
    // exists and has loaded it.
    lobbyPopupText(infoDisp ? infoDisp->popupTexts : nullptr, entry, out, capacity);
}

void copyText(char16_t* out, int capacity, const char16_t* text)
{
    // At most capacity - 1 units are copied and the terminator follows, so capacity must be at
    // least 1.
    int i = 0;
    for (; text[i] && i < capacity - 1; ++i) out[i] = text[i];
    out[i] = 0;
}

} // namespace

// [SECTION] LayerControlReplayInfo

LayerControlReplayInfo::LayerControlReplayInfo(TaskBase* parent) : TaskBase(8, parent)
{
    // The writers are work items of this task: the task deletes them with itself.
    for (TextWriter*& w : writers) {
        w = new TextWriter(this, kLiteralUnits);
        w->layer = kTextDrawLayer;
        w->setVisible(false);
    }
}

LayerControlReplayInfo::~LayerControlReplayInfo()
{
    layer.reset();
}

// Attaches the control to a scene player's "info" layer, or detaches it with null. It ends hidden
// and idle with all texts reset, so values must be set again through setInfo afterwards.
void LayerControlReplayInfo::bind(FlitmarkScenePlayer* player)
{
    player_ = player;
    layer.reset();
    if (player) layer = player->findLayer("info");
    bound = layer ? 1 : 0;
    setLayerVisible(false);
    animState = kIdle;
    // Fresh Text values also drop placeholderLatched, which setInfo never clears by itself.
    for (Text& t : texts) t = Text{};
}

void LayerControlReplayInfo::setLayerVisible(bool visible)
{
    layerVisible = visible ? 1 : 0;
    if (layer) layer.get()->setHidden(!visible);
    // The per-text flags follow the layer, and writeTexts needs both of them set before it writes
    // a text.
    for (Text& t : texts) t.visible = layerVisible;
    for (TextWriter* w : writers)
        if (w) w->setVisible(visible);
    writeTexts();
}

void LayerControlReplayInfo::setFont(ResFontBase* newFont)
{
    // Texts are written again at once because a new font changes the measured widths and heights,
    // and so the aligned positions.
    font_ = newFont;
    writeTexts();
}

void LayerControlReplayInfo::writeTexts()
{
    ResFontBase* useFont = font_ ? font_ : static_cast<ResFontBase*>(fontGetDefault());
    for (int i = 0; i < kTexts; ++i) {
        TextWriter* w = writers[i];
        if (!w) continue;
        w->setFont(useFont);
        // Each writer is emptied before the visibility test, so hiding the panel also removes text
        // written earlier.
        w->reset();
        if (!layerVisible || !texts[i].visible) continue;
        char16_t text[kLiteralUnits + 1];
        textOf(i, text, kLiteralUnits + 1);
        w->setScale(kTextScale, kTextScale);
        w->setColor32(texts[i].color);
        // The cast's alignment: 0 from its place, 1 centred on it, 2 ending at it.
        float width = 0.0f;
        // The width is measured glyph by glyph after font and scale are set, because the alignment
        // offset below depends on it.
        for (int k = 0; text[k]; ++k) width += w->glyphAdvance(text[k]);
        const float height = useFont ? static_cast<float>(useFont->lineHeight()) * kTextScale : 0.0f;
        // The alignment value multiplies half the size: a text 100 wide moves left by 0, 50 or 100
        // for alignments 0, 1 and 2.
        w->setPosition(texts[i].x - width * 0.5f * static_cast<float>(texts[i].alignH),
                       texts[i].y - height * 0.5f * static_cast<float>(texts[i].alignV));
        w->writeText(text);
    }
}

// Stores one value of the panel. kColorIndex picks the player's colours and shows or hides the
// logo; 0 to 5 set a text, and other indexes are ignored. Masked texts show the placeholder.
void LayerControlReplayInfo::setInfo(int index, int32_t value, bool masked)
{
    if (index == kColorIndex) {
        // Clamped to the four table entries: -1 uses colour 0 and 7 uses colour 3.
        const int c = value < 0 ? 0 : (value > 3 ? 3 : value);
        colorIndex = c;
        panelColor = kPanelColors[c];
        frameColor = kFrameColors[c];
        logoShown = masked ? 0 : 1;
        if (layer) {
            Flitmark::CastHandle panel = flitFindCast(layer, "panel_color");
            if (panel) panel.get()->setColor(flitCastColorFromRgba(panelColor));
            // All six frames take the same colour, and casts the layout lacks are passed over.
            for (const TextCasts& casts : kTextCasts) {
                Flitmark::CastHandle frame = flitFindCast(layer, casts.frame);
                if (frame) frame.get()->setColor(flitCastColorFromRgba(frameColor));
            }
            Flitmark::CastHandle logo = flitFindCast(layer, "player_logo");
            if (logo) logo.get()->setHidden(logoShown ? 0 : 1);
        }
        return;
    }
    if (index < 0 || index >= kTexts) return;
    Text& t = texts[index];
    // One negative value latches the placeholder: later valid values for this text still show it
    // until bind resets the text.
    if (value < 0) t.placeholderLatched = 1;
    t.value = value;
    t.literal[0] = 0;
    // The two rankings treat 0 as no ranking, while a rating of 0 is still shown as a number.
    const bool rankingHidden = (index == 4 || index == 5) && value <= 0;
    if (masked || rankingHidden || t.placeholderLatched) {
        t.placeholder = 1;
        t.mode = kModeLiteral;
        // While hidden, only the state is stored; setLayerVisible writes the texts when the panel
        // opens.
        if (layerVisible) writeTexts();
        return;
    }
    t.placeholder = 0;
    switch (index) {
    case 0:
        // The grade's text entry; the panel's text table gives the words.
        t.mode = kModeLiteral;
        // The raw rating is replaced by an entry number of the text table: rating to rank, then
        // offset by kGradeTextBase.
        t.value = ratingToRank(value) + kGradeTextBase;
        break;
    case 2:
        t.mode = kModeLiteral;
        t.value = lobbyHometownTextEntry(value);
        break;
    case 3:
        t.mode = kModeLiteral;
        t.value = lobbyAffiliationTextEntry(value);
        break;
    default:
        t.mode = kModeNumber;
        break;
    }
    // The words are copied now, not when drawn, so the popup table must be loaded before setInfo
    // runs. A table loaded later does not change texts already set.
    if (t.mode == kModeLiteral) popupText(t.value, t.literal, kLiteralUnits);
    if (layerVisible) writeTexts();
}

void LayerControlReplayInfo::textOf(int index, char16_t* out, int capacity) const
{
    if (!out || capacity <= 0) return;
    out[0] = 0;
    if (index < 0 || index >= kTexts) return;
    const Text& t = texts[index];
    // The placeholder wins over the mode, so a stored value or literal cannot show through it.
    if (t.placeholder) {
        copyText(out, capacity, kPlaceholder);
        return;
    }
    if (t.mode == kModeLiteral) {
        copyText(out, capacity, t.literal);
        return;
    }
    // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(t.value));
    int i = 0;
    for (; digits[i] && i < capacity - 1; ++i) out[i] = static_cast<char16_t>(digits[i]);
    out[i] = 0;
}

void LayerControlReplayInfo::setPanelPosition(float x, float y)
{
    panelX = x;
    panelY = y;
    // The panel is drawn around its layer's root, moved to the panel's place on the screen.
    if (layer && layer.get()->firstRoot()) {
        // The place is relative to the screen centre, so a panel at x -582, y 252 has its root at
        // 378, 792.
        const float screen[2] = {x + kScreenCentreX, y + kScreenCentreY};
        flitSetCastTransform(layer.get()->firstRoot(), screen, nullptr);
    }
}

void LayerControlReplayInfo::playAnimation(const char* name)
{
    if (layer) layer.get()->playAnimationByName(name);
}

bool LayerControlReplayInfo::animationEnded() const
{
    // A panel without a layout has no animation to wait for.
    return !layer || layer.get()->ended();
}

void LayerControlReplayInfo::open()
{
    // Made visible before the animation starts; the text positions are then renewed by refresh on
    // each update while it plays.
    setLayerVisible(true);
    animState = kPlayingIn;
    playAnimation("in");
}

void LayerControlReplayInfo::closePanel()
{
    // The layer stays visible during the out animation, and update hides it once that has ended.
    animState = kPlayingOut;
    playAnimation("out");
}

// Takes each text's place, alignment and colour from its cast as currently animated, then writes
// the texts again. Values and words are left alone.
void LayerControlReplayInfo::refresh()
{
    ++refreshes;
    for (int i = 0; i < kTexts; ++i) {
        // Without its cast a text stands at the panel's centre, white, from its place.
        Text& t = texts[i];
        t.x = panelX + kScreenCentreX;
        t.y = panelY + kScreenCentreY;
        t.alignH = t.alignV = 0;
        t.color = 0xFFFFFFFFu;
        Flitmark::CastHandle cast = layer ? flitFindCast(layer, kTextCasts[i].text) : Flitmark::CastHandle();
        // The cast below is treated as Cast2D, so a 3D cast must be left out here; its text keeps
        // the defaults set above.
        if (!cast || cast.get()->is3D) continue;
        const Flitmark::Vec2 at = static_cast<Flitmark::Cast2D*>(cast.get())->getWorldPosition();
        t.x = at.x;
        t.y = at.y;
        int align = 0;
        // Alignments other than 0 to 2 are dropped, which keeps the half-size multiplier in
        // writeTexts within the text's own size.
        if (flitCastUserInt(*cast.get(), "font_align_h", &align) && align >= 0 && align <= 2) t.alignH = static_cast<uint8_t>(align);
        if (flitCastUserInt(*cast.get(), "font_align_v", &align) && align >= 0 && align <= 2) t.alignV = static_cast<uint8_t>(align);
        // Alpha is forced to full, so a text keeps its cast's colour but does not follow a fade of
        // the cast.
        t.color = flitCastColorToRgba(cast.get()->getColor()) | 0xFFu;
    }
    writeTexts();
}

// Drives in, loop and out. Texts follow the casts only during in and out; in the loop they keep
// the place of the last refresh. Without a layout animationEnded is true at once, so an opened
// panel reaches the loop state and a closing one is hidden on the next update.
void LayerControlReplayInfo::update()
{
    switch (animState) {
    case kPlayingIn:
        refresh();
        if (animationEnded()) {
            animState = kLooping;
            playAnimation("loop");
        }
        break;
    case kPlayingOut:
        refresh();
        if (animationEnded()) {
            animState = kIdle;
            setLayerVisible(false);
        }
        break;
    default:
        break;
    }
}

// [SECTION] Panel placement and texts

void replayInfoSetFieldPlaceQuery(FieldPlaceQuery query) { fieldPlaceQuery = query; }

// Gives the panel's centre relative to the screen centre. With two players, slot 0, the nominal
// 360 x 96 size and zero view offsets, x is 198 + 180 - 960 = -582 and y is 954 + 48 - 210 - 540 =
// 252. With more players the place follows the slot's field instead.
void replayInfoPanelPlace(int slot, int playerCount, float width, float height, float* x, float* y)
{
    if (playerCount > 2) {
        float fx = 0.0f, fy = 0.0f;
        fieldPosition8P(slot, &fx, &fy);
        *x = fx - 14.0f + width * 0.5f;
        *y = 722.0f + fy + height * 0.5f - 23.0f;
    } else {
        *x = ((slot & 1) ? 1174.0f : 198.0f) + width * 0.5f;
        *y = 954.0f + height * 0.5f;
    }
    // The renderer's view of the upper screen.
    *x -= 960.0f - graphicShared.viewOffsetX;
    *y = *y - 210.0f - (540.0f - graphicShared.viewOffsetY);
}

// Binds, places and fills all controls from the copied header. It relies on the scene players,
// word table and font that setup prepares first.
void replayInfoSetupCasts(InfoDispTask& display)
{
    const uint8_t* h = display.header;
    const int count = display.playerCount;
    for (int slot = 0; slot < InfoDispTask::kSlots; ++slot) {
        LayerControlReplayInfo* c = display.controls[slot];
        if (!c) continue;
        if (slot >= count) {
            // Slots the replay does not use stay unbound.
            c->bind(nullptr);
            continue;
        }
        // Binding comes first because it resets the texts and finds the layer that the size,
        // position and colours below work on.
        c->bind(display.players[slot]);
        c->fourPlayers = count > 2 ? 1 : 0;
        // The panel's size as its layout draws it (the nominal size without one).
        float size[2] = {kPanelWidth, kPanelHeight};
        Flitmark::CastHandle plate = c->layer ? flitFindCast(c->layer, "panel_color") : Flitmark::CastHandle();
        float drawn[2] = {0.0f, 0.0f};
        // Both dimensions must be positive; otherwise the nominal size stays, so the panel is not
        // centred on an empty box.
        if (plate && flitGetCastBounds(plate, nullptr, drawn) && drawn[0] > 0.0f && drawn[1] > 0.0f) {
            size[0] = drawn[0];
            size[1] = drawn[1];
        }
        float x = 0.0f, y = 0.0f;
        replayInfoPanelPlace(slot, count, size[0], size[1], &x, &y);
        c->setPanelPosition(x, y);

        const uint8_t* block = h + kHeaderPlayerBlocks + kPlayerBlockBytes * slot;
        // Masked slots show placeholders and no logo. A computer number masks only in matches of
        // up to two players, while scene kind 4 masks every slot and a zero byte at 0x2c masks its
        // own.
        const bool masked = (count <= 2 && display.computerNumbers[slot] != 0) || h[kHeaderSceneKind] == 4 || block[0x2c] == 0;
        const int rating = field(block, 0x26).u16();
        // The byte at 0x2b has priority, and the one at 0x3b is used when it is zero.
        const int hometown = block[0x2b] ? block[0x2b] : block[0x3b];
        c->setInfo(LayerControlReplayInfo::kColorIndex, slot, masked);
        // The same rating feeds two texts: index 0 turns it into grade words, index 1 prints the
        // number.
        c->setInfo(0, rating, masked);
        c->setInfo(1, rating, masked);
        c->setInfo(2, hometown, masked);
        c->setInfo(3, block[0x2c], masked);
        // With neither hometown byte set the regional ranking is passed as 0, which setInfo shows
        // as the placeholder. A stored value above 0x7FFFFFFF turns negative in the cast and
        // latches the placeholder.
        const int32_t regional = (block[0x2b] == 0 && block[0x3b] == 0) ? 0 : static_cast<int32_t>(field(block, 0x34).u32());
        c->setInfo(4, regional, masked);
        c->setInfo(5, static_cast<int32_t>(field(block, 0x30).u32()), masked);
    }
}

// [SECTION] InfoDispTask

InfoDispTask::InfoDispTask(TaskBase* owner) : TaskBase(3, owner)
{
    infoDisp = this;
    // Every slot gets a control up front, whatever the player count; slots not in use are bound to
    // null in replayInfoSetupCasts.
    for (LayerControlReplayInfo*& c : controls) c = new LayerControlReplayInfo(this);
}

InfoDispTask::~InfoDispTask()
{
    // The layer controls are children: the task tree deletes them with this task.
    if (infoDisp == this) infoDisp = nullptr;
}

// Copies the header, so the caller's block need not outlive the call. It may be called again:
// loaded resources are kept, and the panels are bound and filled anew. A null header changes
// nothing.
void InfoDispTask::setup(const uint8_t* replayHeader, const MatchEntry* entries)
{
    if (!replayHeader) return;
    std::memcpy(header, replayHeader, kHeaderBytes);
    const int count = header[kHeaderPlayerCount];
    // The count comes from a header byte and bounds the per-slot loops, so it is capped at kSlots
    // before use.
    playerCount = count < 0 ? 0 : (count > kSlots ? kSlots : count);
    for (int slot = 0; slot < kSlots; ++slot)
        computerNumbers[slot] = static_cast<uint8_t>(entries && slot < playerCount ? entryComputerNumber(entries[slot]) : 0);
    const bool four = playerCount > 2;
    // The project is created once, so the choice between the two layouts is made by the first
    // setup that opens the archive.
    if (!project) {
        const uint32_t archive = fileOpenArchive("nubi/replay/replay_info.narc", 0, true);
        if (archive != kArchiveHandleNone) {
            project = new ResFlitmarkProject(this, archive, four ? 4 : 2, four ? 5 : 3);
            fileCloseArchive(archive);
        }
    }
    if (project && project->projectAddress()) {
        for (int slot = 0; slot < playerCount; ++slot) {
            // Existing scene players are kept, and only slots without one get a new one.
            if (players[slot]) continue;
            players[slot] = new FlitmarkScenePlayer(this, project, four ? "replay_4p" : "replay_2p");
            if (players[slot]) players[slot]->layer = kPanelDrawLayer;
        }
    }
    if (!popupTexts) {
        popupTexts = new ResText(this);
        // Without the table (its loader reports it) the words stay empty.
        if (popupTexts) popupTexts->load(kLobbyPopupTextPath);
    }
    if (!font) {
        font = new ResArchiveFont(this);
        // On a failed load the pointer is dropped, the controls get no font, and writeTexts falls
        // back to the default one.
        if (font && !font->load(kPanelFont, 0)) font = nullptr;
    }
    if (font)
        for (LayerControlReplayInfo* c : controls)
            if (c) c->setFont(font);
    // Runs last because setInfo copies words from the table and bind needs the scene players
    // created above.
    replayInfoSetupCasts(*this);
}

void InfoDispTask::show(bool on)
{
    // Asking for the current state does nothing, so an open panel does not start its in animation
    // again.
    if ((shown != 0) == on) return;
    shown = on ? 1 : 0;
    for (int slot = 0; slot < playerCount && slot < kSlots; ++slot) {
        LayerControlReplayInfo* c = controls[slot];
        if (!c) continue;
        if (on) c->open();
        else c->closePanel();
    }
}

void InfoDispTask::update()
{
    const int player = ::menuInputPlayer;
    // The menu player may be unset or out of range, and it indexes the input state array below.
    if (player < 0 || player >= ::Input::kPlayerCount) return;
    if (::Input::inputPlayerStates[player].trigger & kToggleKey) show(!shown);
}

// [SECTION] InfoButtonDisp

InfoButtonDisp::InfoButtonDisp(TaskBase* owner, uint32_t archive) : DrawList::Obj(owner, DrawList::defaultMode)
{
    infoButtonDisp = this;
    // Without the archive no hint is loaded, and drawHint skips the missing images.
    if (archive == kArchiveHandleNone) return;
    // The toggle hint, the speed hint and the hint of the third corner, in that order.
    static constexpr int kHintEntries[3] = {45, 46, 44};
    for (int i = 0; i < 3; ++i) hints[i] = ResTex::ResTexFromArchive(nullptr, archive, kHintEntries[i], kHintHeap);
}

InfoButtonDisp::~InfoButtonDisp()
{
    for (ResTex*& hint : hints) {
        // The hints were created with a null owner, so they are deleted here.
        delete hint;
        hint = nullptr;
    }
    if (infoButtonDisp == this) infoButtonDisp = nullptr;
}

void InfoButtonDisp::reset()
{
    // An index of 0 turns the third hint off, and the full fade count shows the other two at full
    // strength.
    hintIndex = 0;
    fade = kFadeFrames;
}

void InfoButtonDisp::stepFade(bool managerIdle)
{
    // While idle the count is held at its full value; afterwards it drops by one per call and
    // stops at 0. It is called once per draw, so the fade is measured in drawn frames.
    if (managerIdle) fade = kFadeFrames;
    else if (fade > 0) --fade;
}

void InfoButtonDisp::drawHint(ResTex* hint, float x, float y, float width, float height, float alpha)
{
    // A member the archive does not hold (or an unreadable image) is not drawn.
    if (!hint || hint->width == 0 || hint->height == 0 || !graphic) return;
    graphic->setTexture(hint);
    graphic->setBlendEnable(true);
    graphic->setBlendMode(1);
    graphic->setColorMode(0);
    graphic->setAlpha(alpha);
    graphic->setColor(1.0f, 1.0f, 1.0f);
    // Texture coordinates are given in image pixels, so the far corner is the image's own size,
    // whatever the rectangle's.
    const float tw = static_cast<float>(hint->width);
    const float th = static_cast<float>(hint->height);
    // The whole image stretched over the rectangle, corners in strip order.
    const float corners[4][4] = {
        {x, y, 0.0f, 0.0f}, {x + width, y, tw, 0.0f}, {x, y + height, 0.0f, th}, {x + width, y + height, tw, th}};
    graphic->begin(0);
    for (const auto& c : corners) {
        graphic->texCoord(c[2], c[3]);
        // The hint places count y downwards while the renderer's y runs upwards, hence the sign
        // change.
        graphic->vertex(c[0], -c[1], 0.0f);
    }
    graphic->end();
}

void InfoButtonDisp::draw()
{
    // No manager counts as idle, so the hints then stay fully visible.
    stepFade(!managerInstance || managerInstance->isIdle());
    if (fade > 0) {
        // Falls evenly from 1 at kFadeFrames towards 0; at a count of 0 the two hints are not
        // drawn at all.
        const float alpha = static_cast<float>(fade) / static_cast<float>(kFadeFrames);
        drawHint(hints[0], 0.0f, 70.0f, 406.0f, 49.0f, alpha);
        drawHint(hints[1], 0.0f, 130.0f, 406.0f, 49.0f, alpha);
    }
    // The third hint ignores the fade and is drawn at full strength for as long as hintIndex is
    // not 0.
    if (hintIndex != 0) drawHint(hints[2], 1514.0f, 70.0f, 512.0f, 106.0f, 1.0f);
}

} // namespace Nubi::Replay
