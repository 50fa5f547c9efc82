#include "runtime/FileArchive.h"
#include "runtime/FileInputStream.h"
#include "runtime/FileReader.h"
#include "runtime/Memory.h"

#include "formats/NarcWriter.h"
#include "support/AssetRootFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace file_reader_test {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCanary = 0xEE;

// The bytes of a buffer of the file layer, which is freed.
Bytes takeBytes(void* buffer, size_t size)
{
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    Bytes out(b, b + size);
    memFree(buffer);
    return out;
}

std::vector<int> g_deliveredOrder;
std::vector<Bytes> g_deliveredBytes;

void recordDelivery(FileAsyncRequest* r)
{
    g_deliveredOrder.push_back(r->index);
    g_deliveredBytes.push_back(r->buffer ? takeBytes(r->buffer, r->size) : Bytes{});
}

// Pump until every request is back in the pool (all delivered), with a bound so a lost
// read fails instead of hanging.
bool pumpAll()
{
    for (int i = 0; i < 5000; ++i) {
        filePumpRequests();
        std::vector<FileAsyncRequest*> taken;
        while (FileAsyncRequest* r = fileAllocRequest()) taken.push_back(r);
        for (FileAsyncRequest* r : taken) fileReleaseRequest(r);
        if (taken.size() == size_t(kFileRequestCount)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string fileName(int i)
{
    return "row/f" + std::to_string(i) + ".bin";
}

// Sizes that differ a lot, so later small reads finish before earlier big ones.
size_t fileSize(int i)
{
    return i % 5 == 0 ? (size_t(1) << 18) + size_t(i) : size_t(17 * i + 1);
}

// Streams that each read the same file into a zeroed buffer of their own, all reads
// handed over in a row (more of them than the reader has threads, so some wait queued).
struct QueuedReads {
    QueuedReads(TempAssetRoot& root, const char* name, int count, uint32_t bytes)
        : content(patternBytes(bytes, 7)), buffers(size_t(count), Bytes(bytes, 0))
    {
        root.write(name, content);
        for (int i = 0; i < count; ++i) {
            streams.push_back(std::make_unique<File::FileInputStream>(0));
            opened = streams.back()->openOk(name) && opened;
        }
        for (int i = 0; i < count; ++i) streams[size_t(i)]->readAsync(buffers[size_t(i)].data(), bytes);
    }

    // Ended: finished whole, or cancelled without a byte written.
    void expectEndedWholeOrUntouched(int i) const
    {
        EXPECT_FALSE(streams[size_t(i)]->isBusy()) << i;
        const uint32_t got = streams[size_t(i)]->asyncCountRead();
        EXPECT_TRUE(got == 0 || got == content.size()) << i;
        EXPECT_EQ(buffers[size_t(i)], got ? content : Bytes(content.size(), 0)) << i;
    }

    Bytes content;
    std::vector<Bytes> buffers;
    std::vector<std::unique_ptr<File::FileInputStream>> streams;
    bool opened = true;
};

class FileReaderTest : public AssetRootFixture {};

} // namespace

TEST_F(FileReaderTest, ManyFilesInARowArriveWholeInOrderOnTheSameThreads)
{
    constexpr int kFiles = 48;
    std::vector<Bytes> expected;
    for (int i = 0; i < kFiles; ++i) {
        expected.push_back(patternBytes(fileSize(i), uint32_t(100 + i)));
        root.write(fileName(i), expected.back());
    }
    g_deliveredOrder.clear();
    g_deliveredBytes.clear();
    uint32_t startedAfterFirst = 0;
    // The pool holds sixteen requests: the files go in batches, the way a loader keeps
    // the pool full. A frame's pump delivers the finished reads in the order they were
    // made, so each batch is let finish before its frame.
    for (int base = 0; base < kFiles; base += kFileRequestCount) {
        std::vector<FileAsyncRequest*> batch;
        for (int i = base; i < base + kFileRequestCount && i < kFiles; ++i) {
            FileAsyncRequest* r = fileAllocRequest();
            ASSERT_NE(r, nullptr);
            r->flags = kRequestKindFile;
            r->index = uint16_t(i);
            r->size = uint32_t(fileSize(i));
            r->onComplete = recordDelivery;
            ASSERT_TRUE(fileStartRequest(r, fileName(i).c_str(), 0));
            batch.push_back(r);
            if (i == 0) startedAfterFirst = File::FileReader::shared().threadsStarted();
        }
        for (FileAsyncRequest* r : batch) r->stream->waitAsync();
        filePumpRequests();
        ASSERT_TRUE(pumpAll());
    }
    std::vector<int> order;
    for (int i = 0; i < kFiles; ++i) order.push_back(i);
    EXPECT_EQ(g_deliveredOrder, order);
    ASSERT_EQ(g_deliveredBytes.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(g_deliveredBytes[size_t(i)], expected[size_t(i)]) << i;
    // The reader's threads were made for the first read and kept for the other 47.
    EXPECT_TRUE(File::FileReader::shared().running());
    EXPECT_GE(startedAfterFirst, 1u);
    EXPECT_EQ(File::FileReader::shared().threadsStarted(), startedAfterFirst);
}

TEST_F(FileReaderTest, FilesReadOneAtATimeEachArriveWholeBeforeTheNextStarts)
{
    // The start-up preload's way: one whole-file read, frames pumped until it is
    // delivered, then the next file.
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i) root.write(fileName(i), patternBytes(fileSize(i), uint32_t(300 + i)));
    for (int i = 0; i < kFiles; ++i) {
        void* buffer = reinterpret_cast<void*>(1);
        uint32_t size = 0;
        ASSERT_TRUE(fileReadFileAsync(fileName(i).c_str(), &buffer, &size)) << i;
        EXPECT_EQ(size, uint32_t(fileSize(i)));
        const uint32_t key = fileRequestKey(fileName(i).c_str());
        int frames = 0;
        while (fileRequestPending(key) && frames++ < 5000) {
            filePumpRequests();
            if (fileRequestPending(key)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(fileRequestPending(key)) << i;
        ASSERT_NE(buffer, nullptr) << i;
        EXPECT_EQ(takeBytes(buffer, size), patternBytes(fileSize(i), uint32_t(300 + i))) << i;
    }
}

TEST_F(FileReaderTest, ACancelledReadNeverWritesIntoItsBufferAfterwards)
{
    // More reads than threads, cancelled from the last: the late ones are still queued
    // (taken back unread), the early ones may be running (waited for). Either way, once
    // cancel returns the buffer is the caller's: nothing written into it later.
    constexpr int kStreams = 32;
    constexpr uint32_t kBytes = 512 * 1024;
    QueuedReads reads(root, "big.bin", kStreams, kBytes);
    ASSERT_TRUE(reads.opened);
    int untouched = 0;
    for (int i = kStreams - 1; i >= 0; --i) {
        reads.streams[size_t(i)]->cancelAsync();
        reads.expectEndedWholeOrUntouched(i);
        if (reads.streams[size_t(i)]->asyncCountRead() == 0) ++untouched;
        std::memset(reads.buffers[size_t(i)].data(), kCanary, kBytes);
    }
    // Ending the threads waits for anything still running: a stray write would show now.
    File::FileReader::shared().shutdown();
    for (int i = 0; i < kStreams; ++i) EXPECT_EQ(reads.buffers[size_t(i)], Bytes(kBytes, kCanary)) << i;
    EXPECT_GE(untouched, 1);
}

TEST_F(FileReaderTest, ReleasingRequestsInFlightFreesTheirBuffersSafely)
{
    // A task that dies with reads in flight gives its requests back: whole files on
    // streams of their own and members read through the archive's own stream. The
    // buffers are freed only once no reader thread can write into them (the address
    // sanitizer build sees any late write).
    root.write("whole.bin", patternBytes(512 * 1024, 3));
    for (int round = 0; round < 4; ++round) {
        std::vector<FileAsyncRequest*> requests;
        for (int i = 0; i < kFileRequestCount; ++i) {
            FileAsyncRequest* r = fileAllocRequest();
            ASSERT_NE(r, nullptr);
            r->flags = kRequestKindFile;
            r->size = 512 * 1024;
            ASSERT_TRUE(fileStartRequest(r, "whole.bin", 0));
            requests.push_back(r);
        }
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) fileReleaseRequest(*it);
        EXPECT_TRUE(pumpAll());
    }
}

TEST_F(FileReaderTest, ReleasingAMemberReadOnTheArchivesOwnStreamEndsTheReadFirst)
{
    // The first member read of a streamed archive runs on the archive's own stream, which
    // outlives the request: giving the request back must still end its read before the
    // buffer is freed (the address sanitizer build sees a late write).
    Formats::NarcWriter writer;
    writer.add(patternBytes(4 << 20, 21));
    writer.add(patternBytes(64, 22));
    root.write("m.narc", writer.build(ByteWriter::Order::Little));
    const uint32_t handle = fileOpenArchive("m.narc", 0, false);
    ASSERT_NE(handle, kArchiveHandleNone);
    for (int round = 0; round < 8; ++round) {
        FileAsyncRequest* r = fileAllocRequest();
        ASSERT_NE(r, nullptr);
        r->flags = kRequestKindMember;
        r->archiveHandle = handle;
        r->index = 0;
        fileQueueArchiveEntry(handle, 0, &r->size);
        ASSERT_EQ(r->size, 4u << 20);
        ASSERT_TRUE(fileStartRequest(r, nullptr, 0));
        ASSERT_EQ(r->stream, fileGetArchiveSlot(handle)->stream);
        fileReleaseRequest(r);
        EXPECT_FALSE(fileIsArchiveBusy(handle));
        EXPECT_FALSE(fileGetArchiveSlot(handle)->stream->isBusy());
    }
    // The archive's stream still reads members whole afterwards.
    uint32_t size = 0;
    void* member = fileLoadArchiveEntry(handle, 1, &size);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(takeBytes(member, 64), patternBytes(64, 22));
    fileCloseArchive(handle);
}

TEST_F(FileReaderTest, ShutdownWithReadsInFlightEndsEveryReadAndStartsAgainLater)
{
    constexpr int kStreams = 12;
    constexpr uint32_t kBytes = 128 * 1024;
    QueuedReads reads(root, "s.bin", kStreams, kBytes);
    ASSERT_TRUE(reads.opened);
    const uint32_t started = File::FileReader::shared().threadsStarted();
    File::FileReader::shared().shutdown();
    EXPECT_FALSE(File::FileReader::shared().running());
    for (int i = 0; i < kStreams; ++i) reads.expectEndedWholeOrUntouched(i);
    // Streams closed after the shutdown do not wait for anything.
    reads.streams.clear();
    // The next read starts the threads again and arrives whole.
    File::FileInputStream again(0);
    ASSERT_TRUE(again.openOk("s.bin"));
    Bytes out(kBytes, 0);
    again.readAsync(out.data(), kBytes);
    again.waitAsync();
    EXPECT_EQ(again.asyncCountRead(), kBytes);
    EXPECT_EQ(out, reads.content);
    EXPECT_TRUE(File::FileReader::shared().running());
    EXPECT_EQ(File::FileReader::shared().threadsStarted(), started + uint32_t(File::FileReader::kThreadCount));
}

TEST_F(FileReaderTest, TheLoadingThreadAndTheMainThreadShareTheReaderSafely)
{
    // The loading-time thread starts and waits for reads while the main thread does too:
    // each waiter gets its own read back whole, whoever's read finishes first.
    constexpr int kFiles = 12;
    for (int i = 0; i < kFiles; ++i) root.write(fileName(i), patternBytes(fileSize(i), uint32_t(500 + i)));
    auto readAll = [](int seedBase, int* good) {
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < kFiles; ++i) {
                File::FileInputStream stream(0);
                if (!stream.openOk(fileName(i).c_str())) continue;
                Bytes out(fileSize(i), 0);
                stream.readAsync(out.data(), uint32_t(out.size()));
                stream.waitAsync();
                if (stream.asyncCountRead() == out.size() && out == patternBytes(fileSize(i), uint32_t(seedBase + i)))
                    ++*good;
            }
        }
    };
    int goodOther = 0, goodMain = 0;
    std::thread other(readAll, 500, &goodOther);
    readAll(500, &goodMain);
    other.join();
    EXPECT_EQ(goodOther, 3 * kFiles);
    EXPECT_EQ(goodMain, 3 * kFiles);
}

TEST_F(FileReaderTest, AShutdownWithNothingToReadReturnsAtOnce)
{
    File::FileReader::shared().shutdown();
    File::FileReader::shared().shutdown();
    EXPECT_FALSE(File::FileReader::shared().running());
}

TEST_F(FileReaderTest, APackedReadIsUnpackedOnTheReaderThreadBeforeItIsDelivered)
{
    // The frame that receives a packed read only hands it on: its bytes are already
    // unpacked into the receiver's buffer by the reader thread, before any pump.
    const Bytes text = patternBytes(1 << 20, 31);
    root.write("packed.bin", Formats::packComp(text));
    void* out = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(fileLoadFileAsync("packed.bin", 0, &out, &size));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(size, text.size());
    bool unpacked = false;
    for (int i = 0; i < 5000 && !unpacked; ++i) {
        unpacked = std::memcmp(out, text.data(), text.size()) == 0;
        if (!unpacked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(unpacked);
    const uint32_t key = 0x80000000u + fileNameHash("packed.bin");
    EXPECT_TRUE(fileRequestPending(key));  // not delivered yet: nothing pumped
    fileWaitRequest(key);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(takeBytes(out, text.size()), text);
}

TEST_F(FileReaderTest, AfterReadWorkRunsForEveryReadThatRanAndNeverForOneTakenBack)
{
    // Reads cancelled from the last: the ones taken back unread run no after-read work
    // (it would unpack into a buffer its owner has taken back), the ones that ran did.
    constexpr int kStreams = 32;
    constexpr uint32_t kBytes = 256 * 1024;
    const Bytes content = patternBytes(kBytes, 9);
    root.write("big.bin", content);
    std::vector<std::unique_ptr<File::FileInputStream>> streams;
    std::vector<Bytes> buffers(kStreams, Bytes(kBytes, 0));
    std::vector<std::atomic<int>> runs(kStreams);
    std::vector<std::atomic<uint32_t>> seen(kStreams);
    auto afterRead = [](void* context, const void*, uint32_t countRead) {
        auto* slot = static_cast<std::pair<std::atomic<int>*, std::atomic<uint32_t>*>*>(context);
        slot->first->fetch_add(1);
        slot->second->store(countRead);
    };
    std::vector<std::pair<std::atomic<int>*, std::atomic<uint32_t>*>> contexts;
    for (int i = 0; i < kStreams; ++i) contexts.emplace_back(&runs[size_t(i)], &seen[size_t(i)]);
    for (int i = 0; i < kStreams; ++i) {
        streams.push_back(std::make_unique<File::FileInputStream>(0));
        ASSERT_TRUE(streams.back()->openOk("big.bin"));
    }
    for (int i = 0; i < kStreams; ++i)
        streams[size_t(i)]->readAsyncThen(buffers[size_t(i)].data(), kBytes, afterRead, &contexts[size_t(i)]);
    int takenBack = 0;
    for (int i = kStreams - 1; i >= 0; --i) {
        streams[size_t(i)]->cancelAsync();
        const uint32_t got = streams[size_t(i)]->asyncCountRead();
        if (got == 0) {
            ++takenBack;
            EXPECT_EQ(runs[size_t(i)].load(), 0) << i;
        } else {
            EXPECT_EQ(runs[size_t(i)].load(), 1) << i;
            EXPECT_EQ(seen[size_t(i)].load(), kBytes) << i;
            EXPECT_EQ(buffers[size_t(i)], content) << i;
        }
    }
    EXPECT_GE(takenBack, 1);
}

// A copy of the process made while the reader's threads run (a test's cabinet side, or a
// cabinet forked from a process that has read files) reads on threads of its own: the copy
// has none of the original's threads, and a read handed to them would wait for ever.
TEST_F(FileReaderTest, AForkedCopyReadsOnThreadsOfItsOwn)
{
    QueuedReads first(root, "copy.bin", 1, 4096);
    ASSERT_TRUE(first.opened);
    first.streams[0]->waitAsync();
    first.expectEndedWholeOrUntouched(0);
    ASSERT_TRUE(File::FileReader::shared().running());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A read that waits for ever ends here, by the signal.
        alarm(60);
        File::FileInputStream stream(0);
        Bytes buffer(first.content.size(), 0);
        bool whole = stream.openOk("copy.bin");
        if (whole) {
            stream.readAsync(buffer.data(), uint32_t(buffer.size()));
            stream.waitAsync();
            whole = stream.asyncCountRead() == first.content.size() && buffer == first.content;
        }
        _exit(whole ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the copy's read never ended (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the copy read other bytes";
}

} // namespace file_reader_test
