/*
 * Builds the match scene for up to four fields by putting its own parts into the set-up of the
 * 2-player scene. The constructor opens the layout archive and queues its pictures for reading
 * ahead; setupMatch uploads them, runs the base set-up and then adds win boxes, name plates, icons
 * and the link strip as the scene and match kinds ask. The create and new overrides supply this
 * layout's cut-in, background, fields and blaze mode. The archive stays open until the destructor.
 */
#include "presentation/cNubi8P.h"

#include "graphic/ResTex.h"
#include "match/MatchSceneFactory.h"
#include "match/NubiManager.h"
#include "match/ReplayInfoDisp.h"
#include "presentation/Bg8P.h"
#include "presentation/BlazeMode8P.h"
#include "presentation/BoostIcon8P.h"
#include "presentation/CutIn8P.h"
#include "presentation/Field8P.h"
#include "presentation/IconDisp8P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/LinkLevel2P.h"
#include "presentation/NameDisp8P.h"
#include "presentation/ResultWindowManager.h"
#include "presentation/WinBase8P.h"
#include "runtime/FileArchive.h"
#include "runtime/SceneId.h"

#include <algorithm>

namespace Nubi::P8P {

namespace {
constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr int kChainHintEntry = 0;
constexpr int kFrameEntry = 2;
constexpr int kOnlineLinkLevelEntry = 31;
} // namespace

namespace {

// The replay's profile panels stand under the fields of this layout.
bool fieldPlaceOfSlot(int slot, float* x, float* y)
{
    // On false, x and y are left untouched, so the caller must test the result first.
    if (!managerInstance || slot < 0 || slot >= managerInstance->getPlayerCount() || !managerInstance->getPlayer(slot))
        return false;
    // The mask keeps the position within the four places of the row: position 5 would give place
    // 1.
    const auto origin = Layout8PCells::fieldOrigin(static_cast<int>(managerInstance->getPosition(slot) & 3));
    *x = origin.x;
    *y = origin.y;
    return true;
}

} // namespace

cNubi8P::cNubi8P(TaskBase* parent) : cNubi2P(parent, true)
{
    // Installed before the archive check, so the query is set even when the archive does not open;
    // the destructor takes it back in either case.
    Replay::replayInfoSetFieldPlaceQuery(fieldPlaceOfSlot);
    layoutArchive = fileOpenArchive(kLayoutArchive, 0, true);
    if (layoutArchive == kNoArchive) return;
    // The frame and the banner are made with the set-up, their pictures read ahead.
    setUpPrefetch().addMember(kLayoutArchive, kFrameEntry);
    setUpPrefetch().addMember(kLayoutArchive, kChainHintEntry);
}

void cNubi8P::loadLayoutTextures()
{
    // The frame texture doubles as the mark that loading is done: a later match set-up finds it
    // set and uploads nothing again.
    if (layoutArchive == kNoArchive || frameTexture) return;
    frameTexture = ResTex::uploadedFromArchive(this, layoutArchive, kFrameEntry, 2);
    // The chain hint's banner of the smaller fields.
    setChainHintBanner(ResTex::uploadedFromArchive(this, layoutArchive, kChainHintEntry, 3));
}

cNubi8P::~cNubi8P()
{
    Replay::replayInfoSetFieldPlaceQuery(nullptr);
    delete boostIcon8P;
    boostIcon8P = nullptr;
    if (layoutArchive != kNoArchive) fileCloseArchive(layoutArchive);
    layoutArchive = kNoArchive;
}

void cNubi8P::setupMatch()
{
    // Comes before the base set-up because createBackground hands frameTexture to the stage.
    loadLayoutTextures();
    // More players than the row has places are refused: the scene shows an empty stage.
    if (!acceptsPlayerCount(playerCount)) return;
    cNubi2P::setupMatch();
    if (!getManager()) return;
    // Endless play gets neither win boxes nor boost marks. The boost icon is made once and reused
    // by the win boxes of later matches, until the destructor deletes it.
    if (sceneKind != SceneKind::Endless) {
        auto* wins = new WinBase8P(this);
        if (wins && !boostIcon8P) boostIcon8P = new BoostIcon8P(this);
        if (wins) wins->setDrawer(boostIcon8P);
    }
    // The attract demo shows its ranking panel instead of the players' names and icons.
    if (sceneKind != SceneKind::AttractDemo) {
        new NameDisp8P(getManager(), this);
        loadSmallIcons();
    }
    const int linkEntry = linkLevelEntry(matchKind);
    if (linkEntry >= 0 && mainArchive != kNoArchive) new P2P::LinkLevel2P(this, mainArchive, linkEntry);
}

int cNubi8P::linkLevelEntry(int kind)
{
    if (kind == 1) return P2P::LinkLevel2P::kEntry;
    if (kind == 2) return kOnlineLinkLevelEntry;
    return -1;
}

void cNubi8P::endMatch()
{
    delete P2P::resultWindowManager;
    removeMatchEndFade();
    // Goes over all four slots, whatever the player count of the match was.
    for (int i = 0; i < kMaxPlayers; ++i) releaseSlot(i);
    if (bg8P && TaskBase::isValid(bg8P)) TaskBase::kill(bg8P);
    // Calls the root base directly, passing over the 2-player scene's endMatch.
    Main::Base::endMatch();
}

P2P::CutIn2P* cNubi8P::createCutIn() { return new CutIn8P(this); }

void cNubi8P::loadSmallIcons()
{
    Manager* manager = getManager();
    // smallIcons has four rows, so the count is capped before it is used to fill them. The manager
    // is used unchecked here: setupMatch has already returned if there is none.
    const int players = std::min(manager->getPlayerCount(), kMaxPlayers);
    if (loadIconTriples("common/playericon_SS.narc", smallIcons, players)) new IconDisp8P(manager, smallIcons, players);
}

void cNubi8P::createBackground()
{
    if (auto* background = new Bg8P(this, frameTexture)) prepareBackground(background);
}

GameMode::Base* cNubi8P::newBlazeMode() { return new BlazeMode8P(this); }

P2P::NubiField2P* cNubi8P::newFieldView(int player, int displayPosition)
{
    return new Field8P(this, player, displayPosition);
}

} // namespace Nubi::P8P

TaskBase* matchScene8PCreate(TaskBase* parent) { return new Nubi::P8P::cNubi8P(parent); }
