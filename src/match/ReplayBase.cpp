#include "match/ReplayBase.h"

#include "match/MatchDialog.h"
#include "platform/ByteReader.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/Memory.h"

#include <cstdio>
#include <cstring>

namespace Nubi::Replay {

namespace {

// [SECTION] Helpers

constexpr int kBulkRepeats = 20;

uint8_t* allocBytes(size_t bytes)
{
    return static_cast<uint8_t*>(memAlloc(bytes, kHeapThreadDefault, 16, 1u));
}

// A little-endian field of a saved header.
ByteReader headerField(const uint8_t* h, size_t offset)
{
    ByteReader r(h, kHeaderBytes, ByteReader::Order::Little);
    r.seek(offset);
    return r;
}

// Fields of a saved header. The library keeps replays in the native byte order, so a slot in
// use starts with the native magic.
bool savedInUse(const uint8_t* h) { return headerField(h, 0).u32() == kReplayMagic; }
bool savedIsKindA(const uint8_t* h) { return h[0x10] == 0; }
bool savedIsProtected(const uint8_t* h) { return (headerField(h, 0x0c).u32() & kHeaderProtected) != 0; }

// The saving date of a header as one comparable number (earlier is smaller).
int32_t savedDate(const uint8_t* h)
{
    const int32_t year = headerField(h, 0x20).u16();
    return ((((year * 12 + h[0x22]) * 31 + h[0x23]) * 24 + h[0x24]) * 60 + h[0x25]) * 60;
}

const ReplayHeader& headerAt(const uint8_t* bytes) { return *reinterpret_cast<const ReplayHeader*>(bytes); }

ReplayDlg::MatchDialog* dialog() { return ReplayDlg::matchDialog; }

// A message of the flow, answered by the saving player.
void openDialog(int player, int kind, int buttons, const char16_t* text = nullptr, int length = 0)
{
    if (!dialog()) return;
    dialog()->open(kind, buttons, text, length);
    dialog()->listenTo(player);
}

void closeDialog()
{
    if (dialog()) dialog()->close();
}

// The dialog's answer once it has finished; -1 while it has not. Without a dialog a question
// counts as accepted and a message as read, so the flow never waits on nothing.
int dialogAnswer()
{
    ReplayDlg::MatchDialog* d = dialog();
    if (!d) return -2;
    return d->chosenButton();
}

} // namespace

// [SECTION] The flow

ReplayBase::~ReplayBase()
{
    // A header read still queued (or running) writes into the list later: the utility takes
    // the list over and frees it when the read is done, instead of writing into freed memory.
    bool handedOver = false;
    if (ExtSaveDataUtility* utility = ExtSaveDataUtility::instance(); utility && headerList) {
        for (int i = 0; i < utility->queueCount; ++i) {
            if (utility->queue[i].data != headerList) continue;
            utility->queue[i].ownsData = true;
            handedOver = true;
        }
    }
    if (!handedOver) memFree(headerList);
    headerList = nullptr;
    memFree(saveCopy);
    saveCopy = nullptr;
}

bool ReplayBase::beginSaveFlow(bool askFirst, int inputSlot)
{
    ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    // A save needs the built block (a match that never finished has none).
    if (busy || !replay || replayBytes != kReplayBytes || !utility) return false;
    if (!headerList) headerList = allocBytes(size_t(kHeaderListEntries) * kHeaderBytes);
    if (!saveCopy) saveCopy = allocBytes(kReplayBytes);
    if (!headerList || !saveCopy) return false;
    std::memset(headerList, 0, size_t(kHeaderListEntries) * kHeaderBytes);
    if (!utility->queueRequest(ExtSaveDataUtility::kReadIndex, headerList, 0, false)) return false;
    headerList[kPendingMarkOffset] = 1;
    headerList[kPendingMarkOffset + 1] = 1;
    saveInputSlot = inputSlot;
    // The flow saves a copy: a bulk save changes the copy's random value for every save.
    std::memcpy(saveCopy, replay, kReplayBytes);
    currentKind = headerAt(replay).savedKind == 0 ? 1 : 0;
    confirm = askFirst ? 1 : 0;
    busy = 1;
    done = 0;
    finished = 0;
    lastStatus = -1;
    saveState = kSaveCheckFailed;
    return true;
}

void ReplayBase::showSaveFailure(int inputSlot)
{
    if (busy) return;
    saveInputSlot = inputSlot;
    busy = 1;
    done = 0;
    finished = 0;
    saveState = kSaveFailed;
}

void ReplayBase::stepSaveFlow()
{
    ExtSaveDataUtility* utility = ExtSaveDataUtility::instance();
    auto stop = [this] {
        saveState = kSaveIdle;
        busy = 0;
        memFree(headerList);
        headerList = nullptr;
    };
    auto startSave = [this](int kind) {
        openDialog(saveInputSlot, kind, ReplayDlg::MatchDialog::kButtonsNone);
        saveState = kSaveQueue;
    };
    if (saveState != kSaveIdle && !utility) {
        // The library went away under the flow: say so rather than wait for ever.
        if (saveState != kSaveFailed && saveState != kSaveFailedMessage) saveState = kSaveFailed;
    }

    switch (saveState) {
    case kSaveIdle:
        break;
    case kSaveCheckFailed:
        if (hasFailed()) {
            openDialog(saveInputSlot, 1, ReplayDlg::MatchDialog::kButtonsTwo);
            saveState = kSaveAskFailed;
        } else {
            saveState = bulk ? kSaveBulkCount : kSaveScan;
        }
        break;
    case kSaveAskFailed: {
        const int answer = dialogAnswer();
        if (answer == -1) break;
        if (answer > 0) {
            stop();
            break;
        }
        saveState = bulk ? kSaveBulkCount : kSaveScan;
        break;
    }
    case kSaveScan: {
        if (utility->busy()) break;
        const ReplayHeader& mine = headerAt(saveCopy);
        int countA = 0, countB = 0;
        bool same = false;
        for (int i = 1; i < kHeaderListEntries; ++i) {
            const uint8_t* h = headerList + size_t(i) * kHeaderBytes;
            if (ReplayHeader::isSameReplay(headerAt(h), mine)) same = true;
            if (!savedInUse(h)) continue;
            if (savedIsKindA(h)) ++countA;
            else ++countB;
        }
        savedCountA = static_cast<uint8_t>(countA);
        savedCountB = static_cast<uint8_t>(countB);
        if (same) {
            lastStatus = ExtSaveDataUtility::kStatusAlreadySaved;
            openDialog(saveInputSlot, 0, ReplayDlg::MatchDialog::kButtonsOne);
            saveState = kSaveFinalMessage;
        } else if ((currentKind ? countA : countB) < kSavedPerKind) {
            if (confirm) {
                openDialog(saveInputSlot, 2, ReplayDlg::MatchDialog::kButtonsTwo);
                saveState = kSaveAskSave;
            } else {
                startSave(4);
            }
        } else {
            // The oldest saved replay of this kind that is not protected gives way. With all
            // of them protected the index stays 0, a slot that never holds a saved replay.
            oldestIndex = 0;
            oldestDate = 0;
            bool found = false;
            for (int i = 1; i < kHeaderListEntries; ++i) {
                const uint8_t* h = headerList + size_t(i) * kHeaderBytes;
                if (!savedInUse(h) || savedIsKindA(h) != (currentKind != 0) || savedIsProtected(h)) continue;
                const int32_t date = savedDate(h);
                if (!found || date < oldestDate) {
                    found = true;
                    oldestDate = date;
                    oldestIndex = i;
                }
            }
            openDialog(saveInputSlot, 3, ReplayDlg::MatchDialog::kButtonsTwo);
            saveState = kSaveAskOverwrite;
        }
        memFree(headerList);
        headerList = nullptr;
        break;
    }
    case kSaveBulkCount: {
        if (utility->busy()) break;
        int countA = 0, countB = 0;
        for (int i = 1; headerList && i < kHeaderListEntries; ++i) {
            const uint8_t* h = headerList + size_t(i) * kHeaderBytes;
            if (!savedInUse(h)) continue;
            if (savedIsKindA(h)) ++countA;
            else ++countB;
        }
        savedCountA = static_cast<uint8_t>(countA);
        savedCountB = static_cast<uint8_t>(countB);
        repeatCounter = 0;
        saveState = kSaveBulk;
        break;
    }
    case kSaveBulk: {
        while (repeatCounter < kBulkRepeats && repeatCounter + savedCountA < kSavedPerKind) {
            // Each copy differs in its random value, so the library keeps them apart. A full
            // queue is waited out: the copy is queued next frame.
            ReplayHeader& h = *reinterpret_cast<ReplayHeader*>(saveCopy);
            const uint16_t before = h.randomValue;
            h.randomValue = static_cast<uint16_t>(before + 1);
            if (!utility->queueReplaySave(saveCopy)) {
                h.randomValue = before;
                return;
            }
            ++repeatCounter;
        }
        savedCountA = static_cast<uint8_t>(savedCountA + repeatCounter - 1);
        saveState = kSaveSaved;
        break;
    }
    case kSaveShowCount:
    case kSaveSaved: {
        if (!bulk && dialogAnswer() == -1) break;
        done = 1;
        if (saveState == kSaveSaved && !confirm) {
            stop();
            break;
        }
        char text[16];
        const int count = (currentKind ? savedCountA : savedCountB) + 1;
        std::snprintf(text, sizeof text, "%02d/%02d", count > 99 ? 99 : count, kSavedPerKind);
        // The window takes a terminated line of at most ten units.
        char16_t wide[ReplayDlg::MatchDialog::kTextUnits] = {};
        for (int i = 0; text[i] && i < ReplayDlg::MatchDialog::kTextUnits - 1; ++i)
            wide[i] = static_cast<char16_t>(text[i]);
        openDialog(saveInputSlot, currentKind ? 6 : 7, ReplayDlg::MatchDialog::kButtonsOne, wide,
                   ReplayDlg::MatchDialog::kTextUnits - 1);
        saveState = kSaveFinalMessage;
        break;
    }
    case kSaveAskSave: {
        const int answer = dialogAnswer();
        if (answer == -1) break;
        if (answer > 0) {
            stop();
            break;
        }
        startSave(4);
        break;
    }
    case kSaveAskOverwrite: {
        const int answer = dialogAnswer();
        if (answer == -1) break;
        if (answer > 0) {
            stop();
            break;
        }
        if (!utility->queueRequest(ExtSaveDataUtility::kClearSlot, nullptr, oldestIndex, false)) break;
        openDialog(saveInputSlot, 5, ReplayDlg::MatchDialog::kButtonsNone);
        saveState = kSaveDeleting;
        break;
    }
    case kSaveDeleting:
        if (utility->busy()) break;
        if (utility->status != ExtSaveDataUtility::kStatusWritten) {
            lastStatus = utility->status;
            saveState = kSaveFailed;
            break;
        }
        closeDialog();
        if (currentKind) --savedCountA;
        else --savedCountB;
        saveState = kSaveAfterDelete;
        break;
    case kSaveAfterDelete:
        if (dialogAnswer() == -1) break;
        startSave(4);
        break;
    case kSaveQueue:
        // The save is queued once there is room; the dialog already shows it.
        if (!utility->queueReplaySave(saveCopy)) break;
        saveState = kSaveSaving;
        break;
    case kSaveSaving: {
        if (utility->busy()) break;
        if (dialog() && dialog()->isOpening()) break;
        lastStatus = utility->status;
        if (utility->status == ExtSaveDataUtility::kStatusAlreadySaved) {
            // The library found it stored already: say so instead of claiming a new save.
            openDialog(saveInputSlot, 0, ReplayDlg::MatchDialog::kButtonsOne);
            saveState = kSaveFinalMessage;
            break;
        }
        if (utility->status != ExtSaveDataUtility::kStatusWritten) {
            saveState = kSaveFailed;
            break;
        }
        closeDialog();
        saveState = kSaveSaved;
        break;
    }
    case kSaveFinalMessage: {
        const int answer = dialogAnswer();
        if (answer == -1) break;
        if (answer == ReplayDlg::MatchDialog::kResultDone || answer == -2) {
            closeDialog();
            stop();
        }
        break;
    }
    case kSaveFailed:
        openDialog(saveInputSlot, 24, ReplayDlg::MatchDialog::kButtonsOne);
        saveState = kSaveFailedMessage;
        break;
    case kSaveFailedMessage: {
        const int answer = dialogAnswer();
        if (answer == -1) break;
        if (answer == ReplayDlg::MatchDialog::kResultDone || answer == -2) {
            closeDialog();
            stop();
            finished = 1;
        }
        break;
    }
    default:
        stop();
        break;
    }
}

} // namespace Nubi::Replay
