#include "rules/NubiFieldClassic.h"

#include "rules/ColorNubi.h"
#include "rules/MatchServices.h"
#include "rules/OjamaNubi.h"
#include "rules/PairObj.h"
#include "rules/Score.h"
#include "rules/VoiceGate.h"

namespace Nubi::Field {

namespace {

// Classic garbage starts from rest and accelerates by column, in 1/8192 cells a tick squared,
// so a row of garbage lands unevenly.
constexpr int kGarbageAccel[6] = {72, 76, 64, 84, 68, 80};

} // namespace

Obj::NubiObjBase* NubiFieldClassic::createObject(int column, int row, int kind)
{
    if (isColourKind(kind)) return new Obj::ColorNubiClassic(this, column, row, kind);
    if (kind == kKindOjama) return new Obj::OjamaNubiClassic(this, column, row);
    return NubiFieldBase::createObject(column, row, kind);
}

bool NubiFieldClassic::isSupported(Obj::NubiObjBase* object)
{
    // Nothing lands at row 0 or above it.
    if (object->getRow() <= 0) return false;
    return NubiFieldBase::isSupported(object);
}

Obj::NubiObjBase* NubiFieldClassic::addPieceBlob(Obj::NubiObjBase* blob)
{
    Obj::NubiObjBase* object = NubiFieldBase::addPieceBlob(blob);
    if (!object || object->getState() != kStateLand || !isColourKind(object->getKind())) return object;
    // The landing carries on the piece's glint; a finished glint ends the sequence at once.
    auto* classic = static_cast<Obj::ColorNubiClassic*>(object);
    const auto* pair = dynamic_cast<const Obj::PairObj*>(blob);
    classic->setAnimSequence(Obj::ColorNubiClassic::kGlintSequence);
    classic->setAnimTime(!pair || pair->isGlintDone() ? 240.0f : static_cast<float>(pair->getGlintFrame()));
    return object;
}

void NubiFieldClassic::landingReaction(int, int, float, int sound) { playVoice(sound); }

Obj::NubiObjBase* NubiFieldClassic::createGarbageBlob(int column, int kind, int sound, int damage, int index)
{
    Obj::NubiObjBase* blob = NubiFieldBase::createGarbageBlob(column, kind, sound, damage, index);
    if (!blob) return nullptr;
    blob->setFallSpeed(0.0f);
    const int k = ((column - 1) % 6 + 6) % 6;
    blob->setFallAccel(static_cast<float>(kGarbageAccel[k]) / 8192.0f);
    return blob;
}

void NubiFieldClassic::scoreChain()
{
    NubiFieldBase::scoreChain();
    allClearFlag = 0;
}

void NubiFieldClassic::chainAllClearCheck()
{
    // Tested after every drop, also one that erased nothing; a miss keeps the flag. A pass
    // that moved nothing (the one each field starts the match with) is no drop: an empty
    // field at the start is no all clear.
    if (droppedThisPass && isAllClear()) {
        countAllClear();
        allClear();
    }
    droppedThisPass = 0;
    chainPhase = kChainGarbageDrop;
}

void NubiFieldClassic::allClear()
{
    playVoice(18);
    if (lastChain <= 2 && player) voicePlayCharacter(player->getSlot(), 27);
    if (Effect::Base* effect = effects()) effect->allClearFontClassic(playerSlot());
    if (Score::IBase* score = player ? player->getScore() : nullptr) {
        score->addScore(30u * player->getTargetPoints(), true);
        score->splitScoreDigits();
    }
    ++stats.allClears;
    logReplayEvent(7, garbageTotalValue());
}

int NubiFieldClassic::chainVoiceIndex(int kind)
{
    if (kind < 2) return 16;
    if (kind <= 5) return kind + 10;
    return 15;
}

} // namespace Nubi::Field
