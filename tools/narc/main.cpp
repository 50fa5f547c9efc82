// narc: pack a folder into an archive, or list an archive.
//
//   narc pack [-b] [-z] <folder> <archive>   members are the folder's files in name order;
//                                            -b writes big-endian, -z packs every member
//   narc list <archive>                      index, stored size, loaded size, "COMP" mark

#include "formats/NarcWriter.h"

#include "runtime/FileArchive.h"
#include "runtime/FileArchiveInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: narc pack [-b] [-z] <folder> <archive>\n       narc list <archive>\n");
    return 2;
}

int pack(int argc, char** argv)
{
    bool big = false, packed = false;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-b") == 0) big = true;
        else if (std::strcmp(argv[i], "-z") == 0) packed = true;
        else rest.push_back(argv[i]);
    }
    if (rest.size() != 2) return usage();
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(rest[0], ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "narc: cannot read folder %s\n", rest[0].c_str());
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
        writer.add(std::move(bytes), packed);
    }
    if (!Formats::writeFileBytes(rest[1], writer.build(big ? ByteWriter::Order::Big : ByteWriter::Order::Little))) {
        std::fprintf(stderr, "narc: cannot write %s\n", rest[1].c_str());
        return 1;
    }
    for (size_t i = 0; i < files.size(); ++i) std::printf("%4zu %s\n", i, files[i].filename().c_str());
    return 0;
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
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0) return pack(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return list(argv[2]);
    return usage();
}
