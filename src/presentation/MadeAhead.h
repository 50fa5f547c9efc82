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
    // Make queued items in order while the bytes they upload stay within `bytes`. A project
    // counts its layout and picture pack members as its archive lists them; a texture is made
    // in two steps, its device texture and then its copy into texture memory, each counting
    // its member's size. A step that would go past the budget waits for the next call unless
    // it is the call's first, which is taken whatever its size: so a big texture's two steps
    // go on two calls of their own. True once nothing is left queued. A missing archive or
    // member makes nothing. (Sizes, not a time: the frames a scene stands still must not
    // depend on how busy the machine is, or a scene run twice would not run the same.)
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

    // Items queued and not made yet; items made (or begun) and not taken (tests).
    int queued() const { return count_ - made_; }
    int held() const;
    // Asks answered from the store, asks it could not answer while it was the scene's (the
    // item was made on the spot), and items let go untaken (tests).
    int taken() const { return taken_; }
    // The makeQueued calls so far; the items the last one finished, the steps it took and
    // their bytes (tests).
    int calls() const { return calls_; }
    int lastMade() const { return lastMade_; }
    int lastSteps() const { return lastSteps_; }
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
        bool begun = false;   // a texture's device texture is made, its copy not yet
        ResTex* texture = nullptr;
        ResFlitmarkProject* project = nullptr;
    };
    Item* queue(Kind kind, const char* archivePath, int first, int second, bool keepImage);
    // Open an item's archive, once; the handle stays in the item until it is dropped.
    void open(Item& item);
    // The bytes an item's step uploads.
    uint32_t weigh(Item& item);
    // A texture's first step; make takes the last (a project's only) step.
    void begin(Item& item);
    void make(Item& item);
    Item* find(Kind kind, uint32_t archive, int first, int second, bool keepImage);
    void drop(Item& item);

    Item items_[kCapacity];
    int count_ = 0;
    int made_ = 0;  // items_[0, made_) have been made (or failed)
    int taken_ = 0;
    int missed_ = 0;
    int wasted_ = 0;
    int calls_ = 0;
    int lastMade_ = 0;
    int lastSteps_ = 0;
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
