/*
 * Obtains and keeps an allocation on a TURN relay server through a machine of named states. The
 * public calls store an event and its data in a shared information block and run one machine step,
 * in which the current state's update actions return the name of the next state. An accepted
 * request moves the machine to a sending state whose action runs on the next step, so update must
 * be called regularly; it also enforces the answer deadlines. Packets enter through recvPacket and
 * count when the server address and transaction id match. Refreshes and channel binds start from
 * turnReady, one at a time.
 */
#include "kesto/link/TurnPacketProcessor.h"

#include "kesto/link/LinkClock.h"
#include "kesto/util/Rand.h"

#include <cstring>
#include <stdexcept>

namespace ux::kesto {

namespace {

constexpr int64_t kAnswerWaitTicks = 30'000'000;  // 3 seconds
constexpr int32_t kAllocateTries = 10;
constexpr int32_t kRequestTries = 3;

// These names are the keys of the state map, the values the update actions return and what
// getStateName shows. A returned name that no state has stops the machine at its next step.
const char* const kNone = "turnNone";
const char* const kAllocPre = "allocPre";
const char* const kAllocMain = "allocMain";
const char* const kAllocWait = "allocWait";
const char* const kReady = "turnReady";
const char* const kError = "error";
const char* const kRefresh = "refresh";
const char* const kRefreshWait = "refreshWait";
const char* const kChannelBind = "channelBind";
const char* const kChannelBindWait = "channelBindWait";

// The record of type T in the last packet when it answers the request in flight. Answers
// count only when they come from the relay server itself.
template <class T>
bool matchingAnswer(const TurnStateInformationBlock& info, T& record)
{
    const ReceivePacketPtr& packet = info.lastPacket;
    if (!packet || !packet->hasAttribute<T>())
        return false;
    if (!info.server || !packet->remoteAddress || !packet->remoteAddress->equals(*info.server))
        return false;
    record = packet->getAttribute<T>();
    // The record is already filled when this is false, so its content counts only on true.
    // Comparing the id drops late answers to a request whose id has since been replaced.
    return std::memcmp(record.tid, info.transactionId, 12) == 0;
}

// 0 stands for an answer without an error attribute. The last packet must not be null, which
// matchingAnswer has checked before the callers get here.
int32_t errorCode(const TurnStateInformationBlock& info)
{
    if (!info.lastPacket->hasAttribute<LinkPacketAttrErrorCode>())
        return 0;
    return info.lastPacket->getAttribute<LinkPacketAttrErrorCode>().code;
}

// The whole buffer is copied and nonceLength tells how much of it counts, so the two must be taken
// together.
template <class T>
void takeNonce(TurnStateInformationBlock& info, const T& record)
{
    std::memcpy(info.nonce, record.nonce, kNonceBytes);
    info.nonceLength = record.nonceLength;
}

} // namespace

// [SECTION] State machine

bool TurnStateMachine::step(TurnStateInformationBlock& info)
{
    auto found = states.find(current);
    if (found == states.end()) {
        status = 2;
        return false;
    }
    TurnState& state = *found->second;
    // setState leaves status at 0 because it has no information block to hand to the enter
    // actions; they are made up for here, at the first step after it.
    if (status == 0) {
        status = 1;
        for (auto& action : state.enter)
            action(info);
    }
    std::string next = state.name;
    // The updates run in order until one names another state; those after it are skipped.
    for (auto& update : state.update) {
        next = update(info);
        if (next != state.name)
            break;
    }
    // Exit and enter actions run only on a real change, so a waiting state that returns its own
    // name keeps its deadline. The new state's enter actions run now, its updates from the next
    // step on.
    if (next != current) {
        for (auto& action : state.exit)
            action(info);
        auto following = states.find(next);
        if (following != states.end())
            for (auto& action : following->second->enter)
                action(info);
    }
    // An unknown name is taken over too; the next step then finds no state, sets status 2 and
    // returns false.
    current = next;
    return true;
}

// Jumps without running the exit actions of the state it leaves. The name is stored before the
// check, so after the exception the machine still holds the unknown name.
void TurnStateMachine::setState(const std::string& name)
{
    status = 0;
    current = name;
    if (states.find(name) == states.end())
        throw std::runtime_error("Not found state");
}

void TurnStateMachine::add(std::unique_ptr<TurnState> state)
{
    // The name is copied first because ownership of the state then moves into the map. A second
    // state with the same name replaces the first.
    const std::string name = state->name;
    states[name] = std::move(state);
}

// [SECTION] States

namespace {

// A state that waits for an answer for three seconds at a time.
struct TurnWaitingState : TurnState {
    TurnWaitingState(const char* name, const char* retry) : TurnState(name), retryState(retry)
    {
        // The action holds a pointer to this state, so the object must stay at one address; the
        // map keeps it behind a unique_ptr. Each new entry starts a full wait.
        enter.push_back([this](TurnStateInformationBlock&) { deadline = linkNowTicks() + kAnswerWaitTicks; });
    }

    // Stay until the deadline; then retry, or give up once the tries are spent.
    std::string deadlineRule(TurnStateInformationBlock& info)
    {
        if (linkNowTicks() < deadline)
            return name;
        // With 3 tries left, three timeouts go to the retry state and the fourth ends in error.
        if (--info.retryCount < 0) {
            info.retryCount = kRequestTries;
            return kError;
        }
        return retryState;
    }

    // Take the answer when one arrives (onAnswer), hold to the deadline on every update, and
    // stay for any other event.
    void waitForAnswer()
    {
        update.push_back([this](TurnStateInformationBlock& info) -> std::string {
            if (info.event == kTurnEventUpdate)
                return deadlineRule(info);
            if (info.event == kTurnEventReceive)
                return onAnswer(info);
            return name;
        });
    }
    // The state after a received packet (the state's own name when it is no answer of ours).
    virtual std::string onAnswer(TurnStateInformationBlock& info) = 0;

    int64_t deadline = 0;
    std::string retryState;
};

// The first request goes out without credentials, since the realm and nonce they depend on come
// with the server's challenge. Its update sends on whatever event comes next, not just on update.
struct TurnAllocationPre : TurnState {
    TurnAllocationPre() : TurnState(kAllocPre)
    {
        enter.push_back([](TurnStateInformationBlock& info) {
            takeNewTransactionId(info);
            info.retryCount = kAllocateTries;
        });
        update.push_back([](TurnStateInformationBlock& info) { return sendAllocateWithoutCredentials(info); });
    }
};

struct TurnAllocationMain : TurnState {
    TurnAllocationMain() : TurnState(kAllocMain)
    {
        enter.push_back([](TurnStateInformationBlock& info) {
            // With a new id, a late answer to the previous request no longer matches.
            takeNewTransactionId(info);
            // Entering costs one try, and after a timeout deadlineRule has already taken another.
            // So a challenge brings 10 down to 9 but a timeout brings it down to 8, and the sixth
            // timeout in a row finds 0 left and ends in error.
            --info.retryCount;
        });
        update.push_back([this](TurnStateInformationBlock& info) {
            return info.event == kTurnEventUpdate ? sendAllocateWithCredentials(info) : name;
        });
    }
};

struct TurnWaitAllocResponse : TurnWaitingState {
    TurnWaitAllocResponse() : TurnWaitingState(kAllocWait, kAllocMain)
    {
        // Differs from waitForAnswer: an event that is not a packet, such as a repeated allocate
        // request, is also held to the deadline.
        update.push_back([this](TurnStateInformationBlock& info) {
            return info.event == kTurnEventReceive ? onAnswer(info) : deadlineRule(info);
        });
    }

    std::string onAnswer(TurnStateInformationBlock& info) override
    {
        LinkPacketResponseAllocateTurn answer;
        if (!matchingAnswer(info, answer))
            return name;
        // Realm and nonce are taken before the error check because the 401 answer is what brings
        // them for the next request. Empty fields leave the stored values alone.
        if (!answer.realm.empty())
            info.realm = answer.realm;
        if (answer.nonceLength > 0)
            takeNonce(info, answer);
        info.mappedHost = answer.mappedHost;
        info.mappedPort = answer.mappedPort;
        if (info.lastPacket->hasAttribute<LinkPacketAttrErrorCode>()) {
            switch (errorCode(info)) {
            case 401:
            case 438:
                // A server that keeps challenging would otherwise be asked for ever: the
                // challenges share the allocation's tries.
                if (info.retryCount <= 0) {
                    info.retryCount = kRequestTries;
                    return kError;
                }
                return kAllocMain;
            // On an allocate, 437 says the server already holds an allocation for this address, so
            // that one is refreshed instead of asking for another.
            case 437:
                return kRefresh;
            default:
                return kError;
            }
        }
        info.relayedHost = answer.relayedHost;
        info.relayedPort = answer.relayedPort;
        if (info.lastPacket->hasAttribute<LinkPacketAttrResponseLifeTime>())
            info.lifetime = info.lastPacket->getAttribute<LinkPacketAttrResponseLifeTime>().lifetime;
        return kReady;
    }
};

struct TurnReadyState : TurnState {
    TurnReadyState() : TurnState(kReady)
    {
        update.push_back([this](TurnStateInformationBlock& info) -> std::string {
            if (info.event == kTurnEventRefresh) {
                // Each refresh or bind starts with its own 3 tries, whatever the work before it
                // left over.
                info.retryCount = kRequestTries;
                return kRefresh;
            }
            if (info.event == kTurnEventChannelBind) {
                info.retryCount = kRequestTries;
                return kChannelBind;
            }
            return name;
        });
    }
};

// The state after an error answer to a refresh or a channel bind: a stale nonce (438) or a
// new challenge (401) sends the request again with the answer's nonce under a new
// transaction id; a lost allocation (437) is an error; any other code keeps waiting.
template <class T>
std::string afterErrorAnswer(TurnStateInformationBlock& info, const T& answer, const std::string& waiting,
                             const char* retry)
{
    switch (errorCode(info)) {
    case 401:
    case 438:
        takeNonce(info, answer);
        takeNewTransactionId(info);
        return retry;
    case 437:
        return kError;
    default:
        return waiting;
    }
}

struct TurnWaitRefresh : TurnWaitingState {
    TurnWaitRefresh() : TurnWaitingState(kRefreshWait, kRefresh)
    {
        waitForAnswer();
    }

    std::string onAnswer(TurnStateInformationBlock& info) override
    {
        LinkPacketResponseRefreshTurn answer;
        if (!matchingAnswer(info, answer))
            return name;
        if (info.lastPacket->hasAttribute<LinkPacketAttrErrorCode>()) {
            // A 401 replaces the realm; a 438 only brings a new nonce, so the realm in use stays.
            if (errorCode(info) == 401)
                info.realm = answer.realm;
            std::string next = afterErrorAnswer(info, answer, name, kRefresh);
            // An answer whose code keeps waiting costs a try as well. It does not end in error
            // here, but the deadline rule then gives up sooner.
            --info.retryCount;
            // Endless challenges end like unanswered requests.
            if (next == kRefresh && info.retryCount < 0) {
                info.retryCount = kRequestTries;
                next = kError;
            }
            return next;
        }
        // Without a lifetime in the answer, the value set by requestRefresh stays in place. A
        // lifetime of 0 means the allocation has been given up, so the machine returns to
        // turnNone, where a new allocate can start.
        if (info.lastPacket->hasAttribute<LinkPacketAttrResponseLifeTime>())
            info.lifetime = info.lastPacket->getAttribute<LinkPacketAttrResponseLifeTime>().lifetime;
        --info.retryCount;
        return info.lifetime != 0 ? kReady : kNone;
    }
};

struct TurnWaitChannelBind : TurnWaitingState {
    TurnWaitChannelBind() : TurnWaitingState(kChannelBindWait, kChannelBind)
    {
        waitForAnswer();
    }

    std::string onAnswer(TurnStateInformationBlock& info) override
    {
        LinkPacketResponseChannelBind answer;
        if (!matchingAnswer(info, answer))
            return name;
        if (!info.lastPacket->hasAttribute<LinkPacketAttrErrorCode>())
            return kReady;
        std::string next = afterErrorAnswer(info, answer, name, kChannelBind);
        // Any error answer that matches costs a try, and running out ends the bind whatever the
        // code says. From 3 tries, the fourth such answer gives error.
        if (--info.retryCount < 0)
            next = kError;
        return next;
    }
};

} // namespace

// [SECTION] Client

class TurnPacketProcessor::Impl : public LinkPacketProcessorBase<TurnPacketProcessor::Impl> {
public:
    explicit Impl(LinkSendFunction send) : LinkPacketProcessorBase(std::move(send))
    {
        // The states must exist before setState, which throws for a name it cannot find. The two
        // functions below capture this, so the object must not be copied or moved.
        buildStates();
        info.makeTransactionId = [this] { return makeTransactionId(); };
        info.send = [this](const std::shared_ptr<SendPacket>& packet) { this->send(packet); };
        machine.setState(kNone);
    }

    std::array<uint8_t, 12> makeTransactionId()
    {
        std::array<uint8_t, 12> id{};
        random.GenRandom(id.data(), int32_t(id.size()));
        return id;
    }

    void send(const std::shared_ptr<SendPacket>& packet)
    {
        if (sendFunction)
            sendFunction(packet);
    }

    void buildStates()
    {
        auto none = std::make_unique<TurnState>(kNone);
        none->update.push_back([](TurnStateInformationBlock& block) {
            return std::string(block.event == kTurnEventAllocate ? kAllocPre : kNone);
        });
        machine.add(std::move(none));
        machine.add(std::make_unique<TurnAllocationPre>());
        machine.add(std::make_unique<TurnAllocationMain>());
        machine.add(std::make_unique<TurnWaitAllocResponse>());
        machine.add(std::make_unique<TurnReadyState>());
        // Error has no update action, so the machine stays there until reset is called.
        machine.add(std::make_unique<TurnState>(kError));
        auto refresh = std::make_unique<TurnState>(kRefresh);
        refresh->update.push_back([](TurnStateInformationBlock& block) { return sendRefreshRequest(block); });
        machine.add(std::move(refresh));
        machine.add(std::make_unique<TurnWaitRefresh>());
        auto bind = std::make_unique<TurnState>(kChannelBind);
        // Runs on each entry, retries included, so an answer to the bind sent before a timeout is
        // no longer accepted.
        bind->enter.push_back([](TurnStateInformationBlock& block) { takeNewTransactionId(block); });
        bind->update.push_back([](TurnStateInformationBlock& block) { return sendChannelBindRequest(block); });
        machine.add(std::move(bind));
        machine.add(std::make_unique<TurnWaitChannelBind>());
    }

    bool in(const char* name) const { return machine.current == name; }

    TurnStateInformationBlock info;
    util::rand::Bcrypt random;
    TurnStateMachine machine;
    // Copies of the addresses, filled by getAllocateResult when it sees turnReady. The address
    // getters read these and not the information block.
    std::string mappedHost, mappedPort;
    std::string relayedHost, relayedPort;
};

TurnPacketProcessor::TurnPacketProcessor(LinkSendFunction send)
    : LinkPacketProcessorBase(send), impl(new Impl(send))
{
}

TurnPacketProcessor::~TurnPacketProcessor() { delete impl; }

// Only turnNone turns this event into an allocation, so after turnReady or error reset must come
// first. True says that the machine made a step, not that an allocation began: the data is stored
// in whatever state it is in.
bool TurnPacketProcessor::requestAllocate(const RemoteAddressPtr& server, const std::string& userName,
                                          const std::string& password)
{
    if (!server || userName.empty() || password.empty())
        return false;
    impl->info.event = kTurnEventAllocate;
    impl->info.server = server;
    impl->info.userName = userName;
    impl->info.password = password;
    return impl->machine.step(impl->info);
}

// Refused outside turnReady and for channels outside 0x4000 to 0x7FFF. When accepted, the machine
// enters channelBind with a new transaction id; the next update sends the request, and the result
// is open until turnReady or error is reached.
bool TurnPacketProcessor::requestChannelBind(const std::string& peerHost, const std::string& peerPort,
                                             uint16_t channelNumber)
{
    if (peerHost.empty() || peerPort.empty() || channelNumber < 0x4000 || channelNumber > 0x7FFF ||
        !impl->in(kReady))
        return false;
    impl->info.channelNumber = channelNumber;
    impl->info.peerHost = peerHost;
    impl->info.peerPort = peerPort;
    impl->info.event = kTurnEventChannelBind;
    return impl->machine.step(impl->info);
}

// The lifetime is what the refresh asks for; 0 asks the server to drop the allocation. False means
// that the machine was not in turnReady and nothing changed.
bool TurnPacketProcessor::requestRefresh(uint32_t lifetime)
{
    if (!impl->in(kReady))
        return false;
    impl->info.event = kTurnEventRefresh;
    impl->info.lifetime = lifetime;
    impl->machine.step(impl->info);
    return true;
}

bool TurnPacketProcessor::update()
{
    impl->info.event = kTurnEventUpdate;
    return impl->machine.step(impl->info);
}

// Returns 0 whether or not the packet was an answer. The packet stays held in the information
// block until the next one replaces it.
int TurnPacketProcessor::recvPacket(const ReceivePacketPtr& packet)
{
    if (!packet)
        return 0;
    impl->info.event = kTurnEventReceive;
    impl->info.lastPacket = packet;
    impl->machine.step(impl->info);
    return 0;
}

// Sends nothing to the server and leaves the stored data and addresses as they are; just the state
// changes.
void TurnPacketProcessor::reset() { impl->machine.setState(kNone); }

// finished is also true in turnNone, where nothing runs, but the return value is not: it is true
// for turnReady and error. While a refresh or bind is under way both are false, although the
// allocation still stands.
bool TurnPacketProcessor::getAllocateResult(bool& finished, bool& ok)
{
    finished = impl->in(kReady) || impl->in(kError) || impl->in(kNone);
    ok = impl->in(kReady);
    if (ok) {
        impl->mappedHost = impl->info.mappedHost;
        impl->mappedPort = impl->info.mappedPort;
        impl->relayedHost = impl->info.relayedHost;
        impl->relayedPort = impl->info.relayedPort;
    }
    return impl->in(kReady) || impl->in(kError);
}

// turnReady reads as success even when no bind was ever asked for, so the result has a meaning
// only after requestChannelBind returned true. While it returns false, ok is left unchanged.
bool TurnPacketProcessor::getChannelBindResult(bool& ok)
{
    if (!impl->in(kReady) && !impl->in(kError))
        return false;
    ok = impl->in(kReady);
    return true;
}

// The two values together tell the outcome: false with finished set is a failure, false without it
// means still running, and true covers both a renewed and a dropped allocation.
bool TurnPacketProcessor::getRefreshResult(bool& finished)
{
    finished = impl->in(kReady) || impl->in(kNone) || impl->in(kError);
    return impl->in(kReady) || impl->in(kNone);
}

// Empty until getAllocateResult has been called in turnReady; after a reset the old address
// remains.
void TurnPacketProcessor::getMappedAddress(std::string& host, std::string& port) const
{
    host = impl->mappedHost;
    port = impl->mappedPort;
}

void TurnPacketProcessor::getRelayedAddress(std::string& host, std::string& port) const
{
    host = impl->relayedHost;
    port = impl->relayedPort;
}

const std::string& TurnPacketProcessor::getStateName() const { return impl->machine.current; }

const TurnStateInformationBlock& TurnPacketProcessor::getInformation() const { return impl->info; }

} // namespace ux::kesto
