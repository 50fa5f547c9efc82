/*
 * Runs a menu screen frame by frame and records what it does. The constructor brings the global
 * task, file and resource systems up and registers the harness as asset and text recorder; the
 * destructor undoes this, so two harnesses must not overlap. Each frame() steps the scene
 * switcher, writes the input globals, runs the tasks and then compares global state with saved
 * baselines to find scene requests, settings changes and save stores. Asset lookups and texts come
 * in as callbacks instead, at the moment a task causes them.
 */
#include "MenuHarness.h"

#include <algorithm>
#include <cstring>

#include "formats/SwifJson.h"
#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Fade.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/ResDat.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

namespace {

// The harnesses alive, oldest first, each with the UI allocator installed when it was made
// (given back at its end). A harness's end shuts down the task system, the file layer and the
// resource list: a harness that ends while a newer one runs (`h = std::make_unique<MenuHarness>
// (...)` over a live one makes the new one first) shuts them down under the newer one.
struct LiveHarness {
    const MenuHarness* harness;
    Flitmark::MemoryAllocator* allocatorBefore;
};
std::vector<LiveHarness> liveHarnesses;

std::vector<uint8_t> settingsBytes()
{
    // Raw object bytes, so a change in any byte of the record counts as a write when two snapshots
    // are compared.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&matchSettings);
    return std::vector<uint8_t>(bytes, bytes + sizeof matchSettings);
}

// A record over a heap copy of the bytes, carrying the caller's one reference.
ResDat* recordOf(const std::vector<uint8_t>& bytes)
{
    ResDat* record = resDatCreate(0);
    if (!record) return nullptr;
    // The record needs its own copy because projectFromJson passes a temporary vector that is gone
    // once the project has been made.
    record->data = memAlloc(bytes.size(), kHeapThreadDefault, 8, 0);
    std::memcpy(record->data, bytes.data(), bytes.size());
    record->size = static_cast<uint32_t>(bytes.size());
    record->owns = 1;
    record->addRef();
    return record;
}

} // namespace

MenuHarness::MenuHarness(int32_t current, int32_t previous)
{
    // Input state is global, so buttons left held by an earlier test would otherwise show up as
    // this harness's previous words.
    std::memset(Input::inputPlayerStates, 0, sizeof Input::inputPlayerStates);
    std::memset(Input::inputPointers, 0, sizeof Input::inputPointers);
    menuInputPlayer = 0;
    liveHarnesses.push_back({this, Flitmark::setAllocator(&Flitmark::gameMemAllocator())});
    Flitmark::setAspectRatio(1.0f);
    Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
    taskSystemInit();
    fileSystemInit();
    resDatSystemInit();
    fadeLevel = 0.0f;
    currentSceneId = nextSceneId = current;
    previousSceneId = previous;
    currentSceneTask = nullptr;
    sceneHistory.reset(current);
    sceneSwitchState = kSceneSwitchRunning;
    sceneSwitchEnabled = true;
    assetLookupRecorder = this;
    menuTextRecorder = this;
    // Baselines come last: what setup or an earlier test wrote is not recorded, only what changes
    // from the first frame on.
    lastSettings_ = settingsBytes();
    if (SaveFileWriter* writer = PlayerSaveFile::writer()) lastStored_ = writer->storedCount();
}

MenuHarness::~MenuHarness()
{
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    // Tasks die first, while the resources, files and UI allocator they may still use are in
    // place. The init that follows leaves an empty task system behind rather than a closed one.
    taskSystemTerm();
    taskSystemInit();
    drawListClearHeads();
    resDatSystemTerm();
    fileSystemTerm();
    // The allocator the harness found goes back, none included: a test after this one that
    // makes UI objects without installing one must not find this harness's still in place.
    Flitmark::MemoryAllocator* allocatorBefore = nullptr;
    for (auto it = liveHarnesses.begin(); it != liveHarnesses.end(); ++it) {
        if (it->harness != this) continue;
        // Entries are in order of creation, so anything after this one is newer. The failure does
        // not stop the teardown, which still removes the entry and restores its allocator.
        if (it + 1 != liveHarnesses.end())
            ADD_FAILURE() << "a menu harness ended while a newer one runs: end the old one (reset it) before making the next";
        allocatorBefore = it->allocatorBefore;
        liveHarnesses.erase(it);
        break;
    }
    if (allocatorBefore) Flitmark::setAllocator(allocatorBefore);
    else Flitmark::clearAllocator();
    assetLookupRecorder = nullptr;
    menuTextRecorder = nullptr;
    fadeLevel = 0.0f;
    std::memset(Input::inputPlayerStates, 0, sizeof Input::inputPlayerStates);
    std::memset(Input::inputPointers, 0, sizeof Input::inputPointers);
}

void MenuHarness::adopt(TaskBase* root) { currentSceneTask = root; }

// The mask wraps the player number into 0-3, so 4 means player 0. Bits add to those already held.
void MenuHarness::hold(int player, uint32_t bits) { held_[player & 3] |= bits; }
void MenuHarness::release(int player, uint32_t bits) { held_[player & 3] &= ~bits; }
void MenuHarness::pulse(int player, uint32_t bits) { pulse_[player & 3] |= bits; }

void MenuHarness::pointer(float x, float y, bool down)
{
    pointerX_ = x;
    pointerY_ = y;
    pointerDown_ = down;
}

void MenuHarness::applyInput()
{
    // Starts from the pulses asked for by hand; a script step due on this very frame adds its own
    // bits.
    uint32_t repeat[4] = {pulse_[0], pulse_[1], pulse_[2], pulse_[3]};
    for (const InputStep& step : inputScript_) {
        // Each step already reached is applied again every frame and the last in the list wins, so
        // steps must be listed in ascending frame order. With held 1 at frame 0 and held 0 at
        // frame 5, frame 3 gives 1 and frame 5 gives 0. From a player's first step on, the script
        // also overrides hold() and release() for that player.
        if (step.frame > frame_) continue;
        held_[step.player & 3] = step.held;
        if (step.frame == frame_) repeat[step.player & 3] |= step.repeat;
    }
    for (const PointerStep& step : pointerScript_)
        if (step.frame <= frame_) pointer(step.x, step.y, step.down);
    for (int p = 0; p < 4; ++p) {
        uint32_t held = held_[p];
        // Added to the local word only, so held_ stays as set and the bit goes away when the
        // pointer is lifted.
        if (p == 0 && pointerDown_) held |= Input::kButtonPointer;
        Input::InputPlayerState& s = Input::inputPlayerStates[p];
        // The previous words must be copied before the current ones are overwritten below.
        s.prevHeld = s.held;
        s.prevRepeat = s.repeat;
        s.prevTrigger = s.trigger;
        s.held = held;
        // Bits newly down this frame: held 0110 after 0010 gives trigger 0100, and an unchanged
        // word gives 0.
        s.trigger = held & ~prevHeld_[p];
        s.repeat = repeat[p];
        s.anyDirection = (held & Input::kButtonDirections) ? 1 : 0;
        prevHeld_[p] = held;
        pulse_[p] = 0;
    }
    Input::inputPointers[0].x = pointerX_;
    Input::inputPointers[0].y = pointerY_;
    Input::inputPointers[0].active = pointerDown_ ? 1 : 0;
}

void MenuHarness::frame()
{
    sceneSwitchStep();
    // Without scene making the switcher arrives at the new id with no root task.
    if (!createScenes && sceneSwitchState == kSceneSwitchCreate) sceneSwitchState = kSceneSwitchRunning;
    applyInput();
    filePumpRequests();
    // Taken after the switcher's own step, so a difference found later comes from what ran in
    // between, the tasks above all.
    const SceneSwitchState stateBefore = sceneSwitchState;
    const int32_t nextBefore = nextSceneId;
    taskManagerUpdate();
    taskDeleteDead();
    if (afterTasks) afterTasks();
    // Emptied every frame, drawn or not, so that entries do not pile up; afterTasks is the last
    // chance to render them.
    drawListClearHeads();
    recordAfterFrame(stateBefore, nextBefore);
    // Counted up after recording, so a request carries the number of the frame that made it,
    // starting at 0.
    ++frame_;
}

void MenuHarness::recordAfterFrame(SceneSwitchState stateBefore, int32_t nextBefore)
{
    // A request is either the switcher starting to leave during this frame or, when it was leaving
    // already, a new target. Asking again for the same scene while leaving adds nothing.
    const bool requested = sceneSwitchState == kSceneSwitchLeaving &&
                           (stateBefore != kSceneSwitchLeaving || nextSceneId != nextBefore);
    if (requested) sceneRequests.push_back(SceneRequest{frame_, nextSceneId, sceneHistory});

    std::vector<uint8_t> settings = settingsBytes();
    // Several changes within one frame make one entry, and a change undone before the frame ends
    // makes none.
    if (settings != lastSettings_) {
        matchSettingsWrites.push_back(settings);
        lastSettings_ = std::move(settings);
    }
    if (SaveFileWriter* writer = PlayerSaveFile::writer()) {
        // Flushed before the count is read, so that stores finished by the flush belong to this
        // frame.
        writer->flush();
        if (writer->storedCount() != lastStored_) {
            lastStored_ = writer->storedCount();
            // The payload is encoded afresh from the player table as it stands now. The buffer
            // starts at full size for encode to fill and is then cut to the length it returns.
            std::vector<uint8_t> payload(PlayerSaveFile::kPayloadSize);
            payload.resize(PlayerSaveFile::encode(playerTable.entries[0], payload.data()));
            saveWrites.push_back(std::move(payload));
        }
    }
}

void MenuHarness::frames(int count)
{
    for (int i = 0; i < count; ++i) frame();
}

bool MenuHarness::runUntil(const std::function<bool()>& done, int limit)
{
    // The frame runs before the condition is asked, so a condition that holds already still costs
    // one frame. A limit of 0 returns false without asking.
    for (int i = 0; i < limit; ++i) {
        frame();
        if (done()) return true;
    }
    return false;
}

void MenuHarness::lookup(const AssetLookup& l)
{
    // Headless runs have no sound bank: effect and music ids are only recorded here.
    const bool sound = l.kind == AssetLookupKind::Sound || l.kind == AssetLookupKind::Music;
    // Builds a line such as: kind in "container" "name" #3, leaving out absent parts. The set
    // keeps repeated misses once.
    if (!l.found && !sound) {
        std::string text = assetLookupKindName(l.kind);
        if (l.container) text += std::string(" in \"") + l.container + "\"";
        if (l.name) text += std::string(" \"") + l.name + "\"";
        if (l.index >= 0) text += " #" + std::to_string(l.index);
        misses.insert(text);
    }
    switch (l.kind) {
    case AssetLookupKind::Sound: sounds.push_back(l.index); break;
    case AssetLookupKind::Music: music.push_back(l.index); break;
    case AssetLookupKind::Animation:
        // Only plays that were found are listed here; a failed one appears in misses alone.
        if (l.found) animations.push_back(AnimationPlay{l.container ? l.container : "", l.name ? l.name : ""});
        break;
    default: break;
    }
}

void MenuHarness::textPut(const char* castName, const char16_t* text, int32_t row, int32_t column, float x, float y,
                          uint32_t colour)
{
    texts.push_back(TextPut{castName ? castName : "", text ? std::u16string(text) : std::u16string(), row, column, x,
                            y, colour});
}

ResFlitmarkProject* MenuHarness::projectFromJson(const std::string& json, TaskBase* owner)
{
    swif::Layout layout;
    std::string error;
    // The description is turned into SWIF bytes and loaded from those, so tests go through the
    // project's binary loading. JSON that does not parse gives null.
    if (!swif::layoutFromJson(json, layout, error)) return nullptr;
    return ResFlitmarkProject::ResFlitmarkProject2(owner, recordOf(swif::writeSwif(layout)), nullptr);
}

void MenuHarness::press(uint32_t bits, int player)
{
    // The second frame clears the previous held word, so that pressing the same button again
    // triggers again. Bits already held do not trigger, and are released afterwards too.
    hold(player, bits);
    frame();
    release(player, bits);
    frame();
}

int MenuHarness::soundCount(int32_t id, size_t from) const
{
    // An offset past the end would make an invalid iterator below. Passing sounds.size() taken
    // before an action counts only what follows it.
    if (from >= sounds.size()) return 0;
    return int(std::count(sounds.begin() + std::ptrdiff_t(from), sounds.end(), id));
}

bool MenuHarness::played(const std::string& layer, const std::string& animation, size_t from) const
{
    for (size_t i = from; i < animations.size(); ++i)
        if (animations[i].layer == layer && animations[i].animation == animation) return true;
    return false;
}

std::u16string MenuHarness::lastText(const std::string& cast, const std::u16string& none) const
{
    // Searches from the newest entry back; row -1 marks literals, so messages put on the same cast
    // are passed over.
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        if (it->cast == cast && it->row == -1) return it->text;
    return none;
}

std::string MenuHarness::currentAnimation(const FlitmarkScenePlayer* player, const char* layer)
{
    const Flitmark::LayerHandle handle = popupFindLayer(player, layer);
    const char* name = handle ? handle->getCurrentAnimationName() : nullptr;
    return name ? name : "";
}
