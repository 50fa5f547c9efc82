/*
 * Runs the online services of a local lab on loopback (a game server, a link server and a relay)
 * and writes the settings files that point cabinets at them. start() comes before writeCabinet,
 * which copies the servers' ports into a file, and before setLine, which hooks into the link
 * server. From then on the routes that server hands out pass through throughLine, which can put a
 * UDP proxy with delay and loss between two cabinets.
 */
#include "OnlineLabServices.h"

#include "KestoTestKeys.h"
#include "RouteEntries.h"
#include "online/GameSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace support {
namespace {

// The cabinets find the lab under the same game id as the cabinet settings' default.
constexpr const char* kGameId = "TMBL";

} // namespace

OnlineLabServices::OnlineLabServices() = default;

OnlineLabServices::~OnlineLabServices()
{
    stop();
}

bool OnlineLabServices::start(uint16_t gameServerPort, uint16_t linkServerPort)
{
    // The cabinet's default key material, as the tests take it; it is never printed.
    games_ = std::make_unique<standin::GameServerStandIn>(standInKeys(defaultTitleConfig()));
    std::vector<uint8_t> mix;
    uint8_t mask = 0;
    if (!defaultLinkKeys(mix, mask)) {
        failure_ = "the built-in link key settings do not read";
        return false;
    }
    links_ = std::make_unique<standin::LinkServerStandIn>(kGameId, mix, mask);
    documents_ = std::make_unique<standin::GameServerDocuments>(*games_);
    documents_->putSetting("misc_hour_of_daystart", std::to_string(builtInGameSettings.dayStartHour));

    if (!games_->start(gameServerPort)) {
        // The message is built before stop(), whose own calls may change errno.
        failure_ = "cannot bind 127.0.0.1:" + std::to_string(gameServerPort) + " for the game server (" +
                   std::strerror(errno) + ")";
        stop();
        return false;
    }
    if (!links_->start(linkServerPort)) {
        failure_ = "cannot bind 127.0.0.1:" + std::to_string(linkServerPort) + " for the link server (" +
                   std::strerror(errno) + ")";
        stop();
        return false;
    }
    if (!relay_.start()) {
        failure_ = "the relay does not start: " + relay_.failure();
        stop();
        return false;
    }
    links_->useRelay(relay_);
    links_->setPolling(1);
    return true;
}

// Also runs after a failed start() and again from the destructor, so the servers may be missing or
// already stopped. The proxies stay in lines_, where lineForwarded() and lineDropped() still find
// them.
void OnlineLabServices::stop()
{
    if (links_) links_->stop();
    if (games_) games_->stop();
    relay_.stop();
    std::lock_guard<std::mutex> guard(lineLock_);
    for (auto& line : lines_) line.second->stop();
}

void OnlineLabServices::setLine(uint32_t delayMs, uint32_t lossPerMille)
{
    {
        std::lock_guard<std::mutex> guard(lineLock_);
        lineRules_.delayMs = delayMs;
        lineRules_.dropPerMille = lossPerMille > 1000 ? 1000 : lossPerMille;
    }
    // lineLock_ is released by now, so this thread never waits for the link server while holding
    // the lock that throughLine needs.
    if (links_)
        links_->setRouteRewrite([this](size_t member, size_t viewer, const std::string& route) {
            return throughLine(member, viewer, route);
        });
}

std::string OnlineLabServices::throughLine(size_t member, size_t viewer, const std::string& route)
{
    std::lock_guard<std::mutex> guard(lineLock_);
    // The link server tells a member its own route first, then the others': the pair is
    // known when another member's route is asked for.
    if (member == viewer) {
        viewerRoute_ = route;
        return route;
    }
    const uint16_t own = routeEntryPort(viewerRoute_, 0);
    const uint16_t other = routeEntryPort(route, 0);
    // Without two different ports there is no pair to key a proxy by, and the viewer gets the
    // other's route unchanged.
    if (own == 0 || other == 0 || own == other) return route;
    // Sorted, so that both directions share one proxy: 5002 looking at 5001 and 5001 looking at
    // 5002 both give {5001, 5002}, with the lower port on side A.
    const std::pair<uint16_t, uint16_t> ports{std::min(own, other), std::max(own, other)};
    std::unique_ptr<UdpProxy>& line = lines_[ports];
    if (!line) {
        auto made = std::make_unique<UdpProxy>(uint32_t(ports.first) << 16 | ports.second);
        if (!made->start(ports.first, ports.second)) {
            // lines_[ports] has already put an empty pointer in the map; left there, it would be
            // dereferenced by stop() and by the two sums.
            lines_.erase(ports);
            return route;
        }
        made->setRules(lineRules_);
        line = std::move(made);
    }
    // The viewer reaches the other through the proxy's side that faces the viewer.
    return routeWithEntry(route, 0, own == ports.first ? line->portFacingA() : line->portFacingB());
}

uint64_t OnlineLabServices::lineForwarded() const
{
    std::lock_guard<std::mutex> guard(lineLock_);
    uint64_t sum = 0;
    for (const auto& line : lines_) sum += line.second->forwarded();
    return sum;
}

uint64_t OnlineLabServices::lineDropped() const
{
    std::lock_guard<std::mutex> guard(lineLock_);
    uint64_t sum = 0;
    for (const auto& line : lines_) sum += line.second->dropped();
    return sum;
}

bool OnlineLabServices::writeCabinet(const std::string& folder, int number, bool atMainMenu,
                                     const std::string& moreSettings) const
{
    if (!games_ || !links_) return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    // The number ends the serial and board id and is added to the card id, so it must differ
    // between cabinets: 2 gives TMS00000102 and card 102.
    const std::string digit = std::to_string(number);
    std::ofstream out(folder + "/cabinet_settings.txt", std::ios::trunc);
    out << "# Written by onlinelab at its start: a cabinet of the local online lab.\n"
           "free_play = 1\n"
           "start_menu = " << (atMainMenu ? 1 : 0) << "\n"
           "game_server = 127.0.0.1\n"
           "game_server_port = " << games_->port() << "\n"
           "link_server = 127.0.0.1\n"
           "link_server_port = " << links_->port() << "\n"
           "serial = TMS0000010" << digit << "\n"
           "board_id = TMB0000010" << digit << "\n"
           "card_id = " << 100 + number << "\n"
        << moreSettings;
    // Closing flushes the last buffered text, so the result below covers a failed open, a failed
    // write and a failed flush alike.
    out.close();
    return static_cast<bool>(out);
}

bool OnlineLabServices::startWithCabinets(const std::string& root, std::string folders[2])
{
    // Deletes the folder with all it holds, so root must be one that the lab alone uses.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (!start()) {
        failure_ = "the lab's servers: " + failure_;
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        folders[i] = root + "/cabinet" + std::to_string(i + 1);
        if (!writeCabinet(folders[i], i + 1)) {
            failure_ = "no settings in " + folders[i];
            return false;
        }
    }
    return true;
}

} // namespace support
