#include "NetCabinetProcess.h"

#include "NetCabinetReport.h"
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
        NetCabinetReport report;
        report.take(Nubi::NetCabinet::run(config));
        return writeReport(fd, &report, sizeof report);
    });
}

} // namespace support
