// Writes the seed corpus of every fuzz target: <folder>/<name>/seed-<n>, from the seeds the
// project's writers make. Usage: fuzz_seeds FOLDER

#include "support/FuzzTargets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    // Exactly one argument is accepted: a wrong call returns 2, a failure to write returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const FuzzTarget& target : fuzzTargets()) {
        const std::filesystem::path folder = root / target.name;
        // With an error_code the call reports a failure here instead of throwing. A folder that
        // already exists is no error, so the tool can run again over its own output.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
        // Numbering starts again at 0 for each target, and n ends as the count printed below:
        // three seeds give seed-0 to seed-2 and print 3.
        int n = 0;
        for (const std::vector<uint8_t>& seed : target.seeds()) {
            const std::filesystem::path file = folder / ("seed-" + std::to_string(n++));
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
            if (!out) {
                std::fprintf(stderr, "%s: cannot write\n", file.c_str());
                return 1;
            }
        }
        std::printf("%s: %d seeds\n", target.name, n);
    }
    return 0;
}
