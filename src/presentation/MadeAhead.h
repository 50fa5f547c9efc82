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
    // Make the next `items` queued items: true once nothing is left queued. A missing archive
    // or member makes nothing. (A count, not a time: the frames a scene stands still must not
    // depend on how busy the machine is, or a scene run twice would not run the same.)
    bool makeQueued(int items);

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
        ResTex* texture = nullptr;
        ResFlitmarkProject* project = nullptr;
    };
    Item* queue(Kind kind, const char* archivePath, int first, int second, bool keepImage);
    void make(Item& item);
    Item* find(Kind kind, uint32_t archive, int first, int second, bool keepImage);
    void drop(Item& item);

    Item items_[kCapacity];
    int count_ = 0;
    int made_ = 0;  // items_[0, made_) have been made (or failed)
    int taken_ = 0;
    int missed_ = 0;
    int wasted_ = 0;
};

// The store of the match scene being set up (null when there is none).
MadeAhead* sceneMadeAhead();
void setSceneMadeAhead(MadeAhead* store);

// The texture of an archive member on heap 3: the one made ahead, else made now.
ResTex* madeAheadTexture(TaskBase* owner, uint32_t archive, int member, bool keepImage = false);
// A layout project of an open archive: the one made ahead, else made now.
ResFlitmarkProject* madeAheadProject(TaskBase* owner, uint32_t archive, int layoutEntry, int packEntry);

} // namespace Nubi::P2P
