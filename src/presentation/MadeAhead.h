#pragma once

#include <cstdint>

class ResFlitmarkProject;
class ResTex;
class TaskBase;

// Textures and layout projects a match scene's set-up and first game make, made on the
// frames before them while the loading screen is still up, a few a frame, and handed over
// when the set-up asks for the same member of the same archive: the frames that set the
// match up then make little themselves (making them all took one frame 100 ms and more on a
// busy machine). Whoever asks gets exactly what it would have made itself, only earlier;
// what was not made ahead is made on the spot as before. Each item made keeps its archive
// open until it is taken or let go, so that an archive handle names the same archive all
// along. Main thread only.

namespace Nubi::P2P {

class MadeAhead {
public:
    // Items a store holds; further ones are not made ahead.
    static constexpr int kCapacity = 96;
    // Archive paths longer than this are not made ahead.
    static constexpr int kPathMax = 96;

    MadeAhead() = default;
    MadeAhead(const MadeAhead&) = delete;
    MadeAhead& operator=(const MadeAhead&) = delete;
    ~MadeAhead() { release(); }

    // Queue the texture of an archive member, to be made as ResTex::uploadedFromArchive makes
    // it on heap 3 (the image kept with it when `keepImage`); one texture per call, for one ask.
    void queueTexture(const char* archivePath, int member, bool keepImage = false);
    // Queue a layout project of an archive's layout and picture pack members.
    void queueProject(const char* archivePath, int layoutEntry, int packEntry);
    // Make queued items in order while the bytes they upload stay within `bytes` (each item's
    // image as its archive lists it: a texture's member, a project's layout and picture pack).
    // An item that would go past the budget waits for the next call unless it is the call's
    // first, which is made whatever its size; so a big item is made on a frame of its own. True
    // once nothing is left queued. A missing archive or member makes nothing. (Sizes, not a
    // time: the frames a scene stands still must not depend on how busy the machine is, or a
    // scene run twice would not run the same.)
    bool makeQueued(uint32_t bytes);
    // The size an item counts as when its archive's image is not in memory (it is not looked
    // up: that would open the file on the calling frame): more than any budget, so it is made
    // on a call of its own.
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

    // The texture made ahead of this member of an open archive, now a work item of `owner`;
    // null when there is none.
    ResTex* takeTexture(uint32_t archive, int member, bool keepImage, TaskBase* owner);
    ResFlitmarkProject* takeProject(uint32_t archive, int layoutEntry, int packEntry, TaskBase* owner);

    // Delete what was not taken, close the archives and forget what is still queued.
    void release();

    // Items queued and not made yet; items made and not taken (tests).
    int queued() const { return count_ - made_; }
    int held() const;
    // Asks answered from the store, asks it could not answer while it was the scene's (the
    // item was made on the spot), and items let go untaken (tests).
    int taken() const { return taken_; }
    // Items the last makeQueued call made and the bytes they counted for (tests).
    int lastMade() const { return lastMade_; }
    uint64_t lastBytes() const { return lastBytes_; }
    int missed() const { return missed_; }
    int wasted() const { return wasted_; }
    void noteMissed() { ++missed_; }

private:
    enum class Kind : uint8_t { Texture, Project };
    struct Item {
        Kind kind = Kind::Texture;
        bool keepImage = false;
        char path[kPathMax] = {};
        uint32_t archive = 0xFFFFFFFFu;
        int first = -1;   // the member, or the layout member
        int second = -1;  // the picture pack member of a project
        bool opened = false;  // its archive was opened to weigh it or make it
        ResTex* texture = nullptr;
        ResFlitmarkProject* project = nullptr;
    };
    Item* queue(Kind kind, const char* archivePath, int first, int second, bool keepImage);
    // Open an item's archive, once; the handle stays in the item until it is dropped.
    void open(Item& item);
    // The bytes an item uploads.
    uint32_t weigh(Item& item);
    void make(Item& item);
    Item* find(Kind kind, uint32_t archive, int first, int second, bool keepImage);
    void drop(Item& item);

    Item items_[kCapacity];
    int count_ = 0;
    int made_ = 0;  // items_[0, made_) have been made (or failed)
    int taken_ = 0;
    int missed_ = 0;
    int wasted_ = 0;
    int lastMade_ = 0;
    uint64_t lastBytes_ = 0;
};

// The store of the match scene being set up (null when there is none).
MadeAhead* sceneMadeAhead();
void setSceneMadeAhead(MadeAhead* store);

// The texture of an archive member on heap 3: the one made ahead, else made now.
ResTex* madeAheadTexture(TaskBase* owner, uint32_t archive, int member, bool keepImage = false);
// A layout project of an open archive: the one made ahead, else made now.
ResFlitmarkProject* madeAheadProject(TaskBase* owner, uint32_t archive, int layoutEntry, int packEntry);

} // namespace Nubi::P2P
