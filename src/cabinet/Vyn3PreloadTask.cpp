#include "cabinet/Vyn3PreloadTask.h"

#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

#include <cstdio>

namespace {

// The texture codes of the character roster, with the two second-colour variants.
constexpr const char* kCodes[] = {
    "k01", "k02", "k03", "k04", "k05", "k06", "k07", "k08", "k09", "k10", "k11", "k12", "k13",
    "k14", "k15", "k16", "k16_2p", "k17", "k18", "k19", "k20", "k20_2p", "k21", "k22", "k23", "k24",
};
constexpr int kCodeCount = static_cast<int>(sizeof kCodes / sizeof kCodes[0]);

// The piece skins.
constexpr const char* kSkins[] = {
    "tide", "plain", "brick", "pill", "crayon", "retro", "pixel", "blaze",
    "handy", "face", "glyph", "murk", "kbd", "season", "dash",
};
constexpr int kSkinCount = static_cast<int>(sizeof kSkins / sizeof kSkins[0]);

// In-game backgrounds 1-12 and 14-45.
constexpr int kBackgroundCount = 44;

enum class Run { Fixed, PerCode, PerSkin, Backgrounds };

// One run of the list: a fixed path, or a prefix and suffix around each code, skin or
// background number.
struct Group {
    Run run;
    const char* prefix;
    const char* suffix;
};

constexpr Group kGroups[] = {
    {Run::Fixed, "chain_seed/drop3.dat", ""},
    {Run::Fixed, "chain_seed/drop3f.dat", ""},
    {Run::Fixed, "chain_seed/drop4.dat", ""},
    {Run::Fixed, "chain_seed/drop4f.dat", ""},
    {Run::Fixed, "chain_seed/drop5.dat", ""},
    {Run::Fixed, "chain_seed/drop5f.dat", ""},
    {Run::Fixed, "chain_seed/sdrop3.dat", ""},
    {Run::Fixed, "chain_seed/sdrop4.dat", ""},
    {Run::Fixed, "chain_seed/sdrop5.dat", ""},
    {Run::Fixed, "common/vyn3_gameover.narc", ""},
    {Run::Fixed, "common/button.narc", ""},
    {Run::PerCode, "common/chara_tex_LL_", ".narc"},
    {Run::PerCode, "common/chara_tex_L_", ".narc"},
    {Run::Fixed, "common/menu_bg.narc", ""},
    {Run::Fixed, "cutin/cutin_2p/cutin_2p.narc", ""},
    {Run::PerCode, "cutin/cutin_2p/cutin_chara_tex_2p_", ".narc"},
    {Run::Backgrounds, "ingame_bg/bg_", ".narc"},
    {Run::Fixed, "menu/vyn3_entry.narc", ""},
    {Run::Fixed, "menu/charaselect_1p.narc", ""},
    {Run::Fixed, "menu/charaselect_2p.narc", ""},
    {Run::Fixed, "menu/charaselect_icon.narc", ""},
    {Run::Fixed, "nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc", ""},
    {Run::Fixed, "nubi/vyn3_name_position/vyn3_name_position.narc", ""},
    {Run::PerCode, "nubi/field_bg2p/field_bg2p_", ".narc"},
    {Run::Fixed, "nubi/info_boost/info_boost.narc", ""},
    {Run::PerSkin, "nubi/nubi2p/nubi_", ".dat"},
    {Run::Fixed, "nubi/nubi2p/nubi2P.narc", ""},
    {Run::Fixed, "nubi/result/result_01/result_01.narc", ""},
    {Run::Fixed, "nubi/result/result_02/result_02.narc", ""},
    {Run::Fixed, "nubi/result/result_03/result_03.narc", ""},
    {Run::Fixed, "nubi/result/result_04/result_04.narc", ""},
    {Run::Fixed, "nubi/result/result_05/result_05.narc", ""},
    {Run::Fixed, "nubi/sousai_2p/sousai_2p.narc", ""},
    {Run::PerCode, "nubi/sousai_2p/sousai_chara_tex_", ".narc"},
    {Run::Fixed, "vost/Nubi/menu/vyn3_nubi_menu.narc", ""},
    {Run::Fixed, "vost/Nubi/menu/nubi_menu.narc", ""},
    {Run::Fixed, "title/title.narc", ""},
    {Run::Fixed, "toko/toko.narc", ""},
};

int runLength(Run run)
{
    switch (run) {
    case Run::PerCode: return kCodeCount;
    case Run::PerSkin: return kSkinCount;
    case Run::Backgrounds: return kBackgroundCount;
    case Run::Fixed:
    default: return 1;
    }
}

} // namespace

bool Vyn3PreloadTask::path(int32_t index, char* out, size_t size)
{
    if (index < 0 || !out || size == 0) return false;
    for (const Group& group : kGroups) {
        const int length = runLength(group.run);
        if (index >= length) {
            index -= length;
            continue;
        }
        int n = -1;
        switch (group.run) {
        case Run::Fixed: n = std::snprintf(out, size, "%s", group.prefix); break;
        case Run::PerCode: n = std::snprintf(out, size, "%s%s%s", group.prefix, kCodes[index], group.suffix); break;
        case Run::PerSkin: n = std::snprintf(out, size, "%s%s%s", group.prefix, kSkins[index], group.suffix); break;
        case Run::Backgrounds: {
            // Background 13 is not in the game.
            const int number = index < 12 ? index + 1 : index + 2;
            n = std::snprintf(out, size, "%s%04d%s", group.prefix, number, group.suffix);
            break;
        }
        }
        return n > 0 && static_cast<size_t>(n) < size;
    }
    return false;
}

Vyn3PreloadTask::Vyn3PreloadTask(TaskBase* parent) : TaskBase(1, parent) {}

Vyn3PreloadTask::~Vyn3PreloadTask()
{
    // The read delivers its buffer into this task: let it finish before the task goes.
    if (state_ == kWaitRead) fileWaitRequest(key_);
    memFree(buffer_);
    buffer_ = nullptr;
}

void Vyn3PreloadTask::update()
{
    switch (state_) {
    case kStartRead: {
        char name[kArchivePathMax + 1];
        if (!path(index_, name, sizeof name)) {
            state_ = kFinished;
            break;
        }
        // The bytes as stored: the preload wants the file in the system's cache, not its
        // contents, so a packed file is not unpacked on the frame that receives it.
        if (fileReadFileAsync(name, &buffer_, &size_)) {
            key_ = fileRequestKey(name);
            state_ = kWaitRead;
            break;
        }
        // Every request slot busy: try again next frame. Otherwise the file cannot be read
        // and the preload ends here.
        if (FileAsyncRequest* probe = fileAllocRequest()) {
            fileReleaseRequest(probe);
            state_ = kFinished;
        }
        break;
    }
    case kWaitRead:
        if (fileRequestPending(key_)) break;
        if (!buffer_ && size_ != 0) {
            // The file opened but its bytes did not arrive: stop here.
            state_ = kFinished;
            break;
        }
        memFree(buffer_);
        buffer_ = nullptr;
        ++index_;
        state_ = index_ < kFileCount ? kStartRead : kFinished;
        break;
    case kFinished:
    default:
        TaskBase::kill(this);
        break;
    }
}
