// mtxgen: build a text table (".mtx") from its readable source.
//
//   mtxgen <source.txt> <table.mtx>     the source format is described in MtxWriter.h

#include "formats/MtxWriter.h"
#include "formats/NarcWriter.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Exit status 2 marks wrong usage; a file that can't be read, parsed or written ends with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mtxgen <source.txt> <table.mtx>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!Formats::readFileBytes(argv[1], bytes)) {
        std::fprintf(stderr, "mtxgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Formats::MtxRow> rows;
    std::string error;
    // The source is parsed whole before the table file is touched, so a source that fails to parse
    // leaves an existing table as it was.
    if (!Formats::parseMtxSource(std::string(bytes.begin(), bytes.end()), rows, &error)) {
        std::fprintf(stderr, "mtxgen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!Formats::writeFileBytes(argv[2], Formats::buildMtx(rows), &error)) {
        std::fprintf(stderr, "mtxgen: cannot write %s\n", error.c_str());
        return 1;
    }
    // Rows may differ in length, so their sizes are summed: rows of 3 and 2 print "2 rows, 5
    // messages".
    size_t messages = 0;
    for (const auto& row : rows) messages += row.size();
    std::printf("%zu rows, %zu messages\n", rows.size(), messages);
    return 0;
}
