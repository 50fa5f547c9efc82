#pragma once

#include "menu/LayoutHolder.h"
#include "presentation/DecoChoiceLists.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResDatPrefetch;

// The stage background behind the fields of a 2-player match: one UI layout chosen per match
// from the table of built-in backgrounds (or, by number, a downloadable one). The scene makes
// one at every match start and kills it at the match end; while it lives the plates of the
// set counter and the next-piece windows are drawn.

namespace Nubi::P2P {

class Bg2P : public TaskBase {
public:
    static constexpr int kBuiltIn = 44;
    static constexpr int kLastDownloadable = 143;
    // The background every fallback shows.
    static constexpr int kDefault = 3;

    // What decides the background of a match.
    struct Choice {
        int sceneKind = SceneKind::Versus;
        int matchKind = MatchKind::Ordinary;
        bool hasReplay = false;
        int replayBackground = 0;
        // The rule's decoration: none for a rule without one.
        bool hasDecoration = false;
        int decorationBackground = 0;
        bool randomBackground = false;  // the decoration asks for a random one each match
        int perMatchBackground = -1;    // the random pick of this scene, kept until it ends
        bool singlePlay = false;       // the cabinet's single arcade play
        const DecoChoiceLists* lists = nullptr;
        // A number below n (the program-wide generator).
        uint32_t (*random)(uint16_t n) = nullptr;
    };
    // The background index of a match (0 to 255; an unusable result gives 3).
    static int selectIndex(const Choice& choice);
    // The layout of a built-in background (null outside 0 to 43).
    static const LayoutDesc* tableRow(int index);
    // Queue the layout and pictures of a built-in background, to be read ahead of its build.
    static void prefetch(ResDatPrefetch& reads, int index);

    // A task of the scene (group 2); its choice lists are built now.
    explicit Bg2P(TaskBase* scene);
    ~Bg2P() override;

    // Build the layout of the match's background; an index that yields nothing shows 3,
    // the attract demo always 3. The index goes into the replay being recorded.
    virtual void prepare(const Choice& choice);
    // The same for a background already chosen (a scene that keeps one across its matches).
    void prepareIndex(int index);
    // Build the holder of an index: true when it shows something.
    bool build(int index);
    void releaseLayouts();

    int index() const { return index_; }
    const LayoutHolder& holder() const { return holder_; }
    const DecoChoiceLists& lists() const { return lists_; }

private:
    LayoutHolder holder_;
    DecoChoiceListsHolder lists_;
    int index_ = -1;
};

// The stage background while it lives (null otherwise).
extern Bg2P* bg2P;
// Whether the stage background exists and is not being killed.
bool stageBackgroundShown();

} // namespace Nubi::P2P
