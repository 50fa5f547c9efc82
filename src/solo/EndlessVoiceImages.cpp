/*
 * Keeps the raw bytes of the characters' voice banks in memory. loadMissing fills the empty slots
 * through readImage, which hands over a block only after the whole file has been read and parsed
 * as a wave bank; release frees the blocks and empties the slots for a later load.
 */
#include "solo/EndlessVoiceImages.h"

#include "platform/AssetReport.h"
#include "runtime/FileInputStream.h"
#include "runtime/Memory.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SoundWaveBank.h"

namespace Nubi::Endless {

bool VoiceImages::readImage(const char* path, uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    File::FileInputStream file(2);  // the path is complete as given
    if (!file.openOk(path)) return false;
    const int64_t length = file.getSize();
    if (length <= 0 || length > kMaxBytes) {
        assetReportBroken(path, "is empty or too large for a voice bank");
        return false;
    }
    auto* block = static_cast<uint8_t*>(memAlloc(static_cast<size_t>(length), 0, 128, 1));
    if (!block) return false;
    // A short read counts as failure, and the block is freed here because the caller has not
    // received it yet.
    if (file.read(block, static_cast<uint32_t>(length)) != static_cast<uint32_t>(length)) {
        memFree(block);
        return false;
    }
    // A bank the sound system cannot read is not kept: the check here is the one it makes.
    WaveBankRecord bank;
    const bool ok = parseWaveBank(block, static_cast<size_t>(length), &bank) == kWaveBankOk;
    const uint32_t past = ok ? waveBankEntriesPastEnd(bank, static_cast<size_t>(length)) : 0;
    // The parsed record serves only the check; what is kept is the raw block.
    freeWaveBank(&bank);
    // A bank with entries past its end is reported but still kept, unlike one that fails to parse.
    if (past > 0) assetReportBroken(path, "is cut short: some of its entries lie past its end");
    if (!ok) {
        assetReportBroken(path, "is not a wave bank the game reads");
        memFree(block);
        return false;
    }
    *data = block;
    *size = static_cast<size_t>(length);
    return true;
}

void VoiceImages::loadMissing()
{
    for (int character = 0; character < kCount; ++character) {
        if (data[character]) continue;
        char path[256];
        soundVoiceBankPath(character, path, sizeof path);
        readImage(path, &data[character], &size[character]);
    }
}

void VoiceImages::release()
{
    for (int character = 0; character < kCount; ++character) {
        memFree(data[character]);
        // Clearing the pointer lets loadMissing read the bank again and keeps a second release
        // from freeing the same block.
        data[character] = nullptr;
        size[character] = 0;
    }
}

} // namespace Nubi::Endless
