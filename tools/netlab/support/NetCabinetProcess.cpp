#include "NetCabinetProcess.h"

#include "NetCabinetReport.h"
#include "NetCabinetWatch.h"
#include "online/LocalMatching.h"
#include "online/NetworkManager.h"

namespace support {

ForkedChild spawnNetCabinet(int socket, int otherEnd, const Nubi::NetCabinet::Config& base, unsigned alarmSeconds,
                            const std::function<void(Nubi::NetCabinet::Config&)>& adjust)
{
    return forkChild(otherEnd, alarmSeconds, [&](int fd) {
        LocalMatching matching(socket, base.localSlot, 1 - base.localSlot, 0);
        NetworkManager network;
        Nubi::NetCabinet::Config config = base;
        config.matching = &matching;
        config.network = &network;
        if (adjust) adjust(config);
        // Every wait of the match ends within half a minute (barriers, a missing byte, a
        // silent link): a minute without progress is a hang, and says where it stands.
        NetCabinetWatch watch(config.localSlot, kStallSeconds, &matching);
        watch.takeAlarm();
        config.onTurn = [&watch, inner = config.onTurn](uint32_t turn) {
            watch.turn(turn);
            if (inner) inner(turn);
        };
        NetCabinetReport report;
        report.take(Nubi::NetCabinet::run(config));
        return writeReport(fd, &report, sizeof report);
    });
}

} // namespace support
