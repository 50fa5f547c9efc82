// narc: pack a folder into an archive, or list an archive.
//
//   narc pack [-b] [-z] <folder> <archive>   members are the folder's files in name order;
//                                            -b writes big-endian, -z packs every member
//   narc list <archive>                      index, stored size, loaded size, "COMP" mark

#include "formats/NarcWriter.h"
#include "formats/ToolOutput.h"

#include "runtime/FileArchive.h"
#include "runtime/FileArchiveInternal.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: narc pack [-b] [-z] <folder> <archive>\n       narc list <archive>\n");
    return 2;
}

// The archive's member table counts members in 16 bits, and a compressed member's header
// holds its size in 24 bits.
constexpr size_t kMaxMembers = 0xFFFF;
constexpr size_t kMaxCompressed = 0xFFFFFF;

int pack(int argc, char** argv)
{
    bool big = false, packed = false;
    // The options follow the command word: parse from it on.
    optind = 1;
    // The options are single letters; the long form has none of its own.
    static const option kNoLongOptions[] = {{nullptr, 0, nullptr, 0}};
    opterr = 0;
    int c;
    while ((c = getopt_long(argc - 1, argv + 1, "bz", kNoLongOptions, nullptr)) != -1) {
        if (c == 'b') big = true;
        else if (c == 'z') packed = true;
        else return usage();
    }
    const int first = 1 + optind;
    if (argc - first != 2) return usage();
    const std::string folder = argv[first];
    const std::string archive = argv[first + 1];
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
        if (files.size() > kMaxMembers) {
            std::fprintf(stderr, "narc: %s holds more than %zu files, the most an archive holds\n", folder.c_str(),
                         kMaxMembers);
            return 1;
        }
    }
    if (ec) {
        std::fprintf(stderr, "narc: cannot read folder %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    Formats::NarcWriter writer;
    for (const auto& file : files) {
        std::vector<uint8_t> bytes;
        if (!Formats::readFileBytes(file.string(), bytes)) {
            std::fprintf(stderr, "narc: cannot read %s\n", file.c_str());
            return 1;
        }
        if (packed && bytes.size() > kMaxCompressed) {
            std::fprintf(stderr, "narc: %s is 16 MiB or more, too large to compress (pack without -z)\n",
                         file.c_str());
            return 1;
        }
        writer.add(std::move(bytes), packed);
    }
    std::vector<uint8_t> built;
    try {
        built = writer.build(big ? ByteWriter::Order::Big : ByteWriter::Order::Little);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "narc: %s\n", e.what());
        return 1;
    }
    std::string error;
    if (!Formats::writeFileBytes(archive, built, &error)) {
        std::fprintf(stderr, "narc: cannot write %s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < files.size(); ++i) std::printf("%4zu %s\n", i, files[i].filename().c_str());
    return Formats::finishStdout("narc") ? 0 : 1;
}

int list(const char* path)
{
    fileSystemInit();
    std::string absolute = std::filesystem::absolute(path).string();
    uint32_t handle = fileOpenArchive(absolute.c_str(), 2, false);
    ArchiveSlot* slot = fileGetArchiveSlot(handle);
    if (!slot) {
        std::fprintf(stderr, "narc: %s is not a readable archive\n", path);
        return 1;
    }
    std::printf("%u members, data at %u\n", slot->memberCount, slot->dataBase);
    for (uint16_t i = 0; i < slot->memberCount; ++i) {
        uint32_t stored = 0, loaded = 0;
        bool packed = fileMemberLayout(handle, i, &stored, &loaded);
        std::printf("%5u %10u %10u%s\n", i, stored, loaded, packed ? " COMP" : "");
    }
    fileSystemTerm();
    return Formats::finishStdout("narc") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return pack(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    return usage();
}
