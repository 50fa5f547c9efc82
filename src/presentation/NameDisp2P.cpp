#include "presentation/NameDisp2P.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/Graphic.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/PresentGfx.h"
#include "presentation/WinDialogue.h"
#include "runtime/FileArchive.h"

namespace Nubi::P2P {

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr float kPlateX[2] = {198.0f, 1174.0f};
constexpr float kPlateY = 950.0f;

} // namespace

int NameDisp2P::playerAt(int position)
{
    if (!managerInstance || position < 0 || position > 1) return -1;
    const int players = managerInstance->getPlayerCount() > 4 ? 4 : managerInstance->getPlayerCount();
    // The seats are known from the set-up on, before the players are made.
    for (int slot = 0; slot < players; ++slot)
        if (!entryIsEmpty(matchSettings.entries[slot]) && static_cast<int>(managerInstance->getPosition(slot)) == position)
            return slot;
    return -1;
}

NameDisp2P::NameDisp2P(TaskBase* manager, uint32_t mainArchive) : DrawList::Obj(manager, 0)
{
    layer = kLayer;
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kNoArchive) {
        // The project, its player and the plates are this object's own (a draw object owns
        // no work items), deleted with it.
        project_ = new ResFlitmarkProject(nullptr, archive, 0, 1);
        fileCloseArchive(archive);
    }
    if (project_) {
        player_ = new FlitmarkScenePlayer(nullptr, project_, "vyn3_name_position");
        if (player_ && !player_->scene()) {
            delete player_;
            player_ = nullptr;
        }
    }
    if (player_) {
        player_->layer = kTextLayer;
        player_->setVisible(true);
        layer_ = player_->findLayer("vyn3_name_position");
        if (layer_) layer_->setHidden(false);
        // The casts' places exist once the scene has been set up.
        player_->updateScene();
    }
    if (mainArchive != kNoArchive) plates_ = ResTex::uploadedFromArchive(nullptr, mainArchive, kPlateEntry, 3);
    manager_ = manager;
    refreshNames();
}

void NameDisp2P::refreshNames()
{
    for (int i = 0; i < 2; ++i) {
        const int p = playerAt(i);
        if (p < 0) continue;
        // Names come from other machines, replays and the server: cleaned and bounded.
        char16_t current[18] = {};
        resultEntryName(matchSettings.entries[p].name, current);
        bool same = attached_[i] != 0;
        for (int k = 0; k < 18 && same; ++k) same = current[k] == names_[i][k];
        if (same) continue;
        for (int k = 0; k < 18; ++k) names_[i][k] = current[k];
        if (!layer_) continue;
        if (!attached_[i]) {
            texts_[i].drawLayer = kTextLayer;
            texts_[i].attach(layer_, i == 0 ? "sysfont0" : "sysfont1", 0);
            attached_[i] = 1;
        }
        texts_[i].setString(manager_, names_[i], 1.0f, 0);
    }
}

NameDisp2P::~NameDisp2P()
{
    // The texts hold casts of the scene: they let go before it.
    for (SystemTextControl& t : texts_) {
        t.cast.release();
        t.layer.release();
    }
    layer_.release();
    delete player_;
    delete project_;
    delete plates_;
}

void NameDisp2P::draw()
{
    refreshNames();
    if (player_) {
        player_->updateScene();
        player_->draw();
    }
    for (SystemTextControl& t : texts_) t.update();
    Graphic_if* g = presentGfx();
    if (!g || !plates_) return;
    g->setBlendMode(1);
    g->pushMatrix();
    for (int i = 0; i < 2; ++i) {
        const int p = playerAt(i);
        if (p < 0) continue;
        g->setAlpha(1.0f);
        g->setColor(1.0f, 1.0f, 1.0f);
        g->setTexture(plates_);
        g->drawTexRect(kPlateX[i], kPlateY, 0.0f, 4.0f, 4.0f + 64.0f * static_cast<float>(p & 3), 552.0f, 56.0f);
    }
    g->setTexture(nullptr);
    g->popMatrix(1);
}

} // namespace Nubi::P2P
