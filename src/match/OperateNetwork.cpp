#include "match/Operate.h"

#include "match/MatchLinks.h"
#include "match/Player.h"
#include "online/NetworkManager.h"
#include "rules/NubiFieldBase.h"

// The operator of a match that runs the message exchange: every machine runs every player's
// operator; the machine owning a slot sends that player's command bytes and the others
// replay them, frame by frame.

namespace Nubi::Operate {

Network::Network(Player::NubiPlayerBase* owner, Field::NubiFieldBase* playerField) : NubiOperateBase(owner, playerField)
{
}

bool Network::ownedHere() const
{
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    // Without an exchange every player is run from here.
    return !exchange || !player || exchange->isOwnedHere(player->getSlot());
}

void Network::bufferInput()
{
    if (player && player->isComputer()) return;
    NubiOperateBase::bufferInput();
}

void Network::newPiece()
{
    ++pieceSerial;
    remoteFrame = player ? player->getFrame() : 0;
    NubiOperateBase::newPiece();
    if (!ownedHere()) commands = 0;
}

void Network::readCommands()
{
    Think::IThink* think = player ? player->getThink() : nullptr;
    if (think) {
        commands = static_cast<uint16_t>(think->commands() | extraCommands);
        extraCommands = 0;
    } else {
        NubiOperateBase::readCommands();
    }
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (!exchange || !player) return;
    if (exchange->isOwnedHere(player->getSlot())) exchange->pushInput(player->getSlot(), static_cast<uint8_t>(commands));
    else commands = remoteCommand;
}

bool Network::step()
{
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (exchange && player && !exchange->isOwnedHere(player->getSlot()) && !exchange->isSlotEmpty(player->getSlot())) {
        // The owner sends a byte only for a step that reads commands (a piece is in play), so
        // a step without one reads none either.
        if (!player->getField() || !active) return NubiOperateBase::step();
        const int s = player->getSlot();
        uint8_t b = 0;
        if (exchange->readInput(s, &b)) {
            remoteCommand = b;
            waitCounter = 0;
        } else {
            // The owner's byte for this frame has not come: the field undoes its tick and
            // the player waits here (also after the owner's end message, which may overtake
            // the last bytes).
            if (Field::NubiFieldBase* f = player->getField()) f->rollbackTick();
            ++waitCounter;
            if (waitCounter >= exchange->waitLimit() && !abortLatched && networkManager) {
                abortLatched = 1;
                networkManager->abortMatch();
            }
            return false;
        }
        if (remoteCommand == kSkipStep) {
            // The skipped frame goes into the replay like any other, so playback skips it too.
            Replay::IReplayPort* port = Replay::replayPort();
            if (port && port->isRecording()) port->recordCommands(s, Replay::IReplayPort::kSkippedStep);
            return false;
        }
    }
    return NubiOperateBase::step();
}

bool Network::checkLanding() { return NubiOperateBase::checkLanding(); }

void Network::lock()
{
    NetPlay::IMessageExchange* exchange = NetPlay::messageExchange();
    if (exchange && player && exchange->isOwnedHere(player->getSlot())) exchange->sendInputsNow();
    NubiOperateBase::lock();
}

} // namespace Nubi::Operate
