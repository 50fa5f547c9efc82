#pragma once

// A data-store object for screen tests: busy for a scripted number of frames after its start,
// stop and each request (or never idle), succeeded or not as scripted; saves (uploads) kept or
// refused; station lists served from the replays scripted posters posted, and whole replay
// bodies written by the project's replay writer.

#include "ScriptedBusy.h"

#include "formats/ReplayWriter.h"
#include "online/DataStore_Win.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace support {

class ScriptedDataStore : public DataStore_Win {
public:
    struct PostedReplay {
        uint32_t poster = 0;
        ReplayListEntry entry{};
        std::vector<uint8_t> body;  // the replay's bytes
        uint8_t order = 1;          // its byte-order byte: 1 little-endian, 0 big-endian
    };

    bool isBusy() override { return script.busy(); }
    bool isSucceeded() override { return script.succeeds; }
    void start() override { script.begin(); }
    void stop() override { script.begin(); }
    void update() override { script.step(); }

    bool beginSave() override
    {
        (keepUploads ? uploadsKept : uploadsRefused) += 1;
        return keepUploads;
    }

    // A posted replay: kept (the post stands once the script has succeeded) or refused.
    bool uploadReplay(const uint8_t* held, size_t bytes) override
    {
        script.begin();
        if (!keepUploads || !held) return false;
        uploads.emplace_back(held, held + bytes);
        return true;
    }

    // A replay `id` posted by `poster`, laid out by the replay writer from `spec` (in the
    // stored, big-endian form when `stored`). It joins the station's own pick when `picked`.
    void post(uint32_t poster, uint64_t id, const Formats::ReplaySpec& spec, bool stored = false, bool picked = false)
    {
        PostedReplay posted;
        posted.poster = poster;
        posted.body = Formats::buildReplay(spec, stored);
        posted.order = stored ? 0 : 1;
        // The list entry holds the header as the game holds it (its own byte order).
        const std::vector<uint8_t> native = stored ? Formats::buildReplay(spec) : posted.body;
        std::memcpy(&posted.entry.header, native.data(), sizeof posted.entry.header);
        posted.entry.replayId = id;
        posts.push_back(posted);
        if (picked) pick.push_back(posts.size() - 1);
    }

    // The replays of the posters asked for, in the order asked, each poster's in the order
    // posted; with no poster, the station's own pick.
    void requestReplayList(const uint32_t* ids, int count) override
    {
        script.begin();
        listRequests.emplace_back(ids, ids + (count > 0 ? count : 0));
        replayList.clear();
        if (count <= 0 || !ids) {
            for (size_t index : pick) replayList.push_back(posts[index].entry);
            return;
        }
        for (int i = 0; i < count; ++i)
            for (const PostedReplay& posted : posts)
                if (posted.poster == ids[i]) replayList.push_back(posted.entry);
    }
    // The whole replay and its byte-order byte into `held` when `bytes` takes them; an
    // unknown replay, or too small a place, leaves `held` as it was.
    void requestReplay(uint64_t replayId, uint8_t* held, size_t bytes) override
    {
        script.begin();
        replayRequests.push_back(replayId);
        for (const PostedReplay& posted : posts) {
            if (posted.entry.replayId != replayId || !held || bytes < posted.body.size() + 1) continue;
            std::memcpy(held, posted.body.data(), posted.body.size());
            held[posted.body.size()] = posted.order;
            return;
        }
    }

    ScriptedBusy script;
    bool keepUploads = true;
    uint32_t uploadsKept = 0;
    uint32_t uploadsRefused = 0;
    std::vector<PostedReplay> posts;
    std::vector<size_t> pick;
    std::vector<std::vector<uint32_t>> listRequests;
    std::vector<uint64_t> replayRequests;
    std::vector<std::vector<uint8_t>> uploads;  // the replays kept, with their byte-order byte
};

} // namespace support
