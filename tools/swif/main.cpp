// swif: builds a UI layout file from its JSON description.
//   swif <description.json> <output.swif>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "formats/SwifJson.h"
#include "formats/SwifWriter.h"
#include "platform/TextUtil.h"

// A path or a parser's message may carry any byte of the input: the terminal gets \xNN in
// place of control bytes (textEscapeForLog), never the bytes themselves.

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: swif <description.json> <output.swif>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swif: cannot read %s\n", textEscapeForLog(argv[1]).c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    swif::Layout layout;
    std::string error;
    if (!swif::layoutFromJson(text.str(), layout, error)) {
        std::fprintf(stderr, "swif: %s: %s\n", textEscapeForLog(argv[1]).c_str(), textEscapeForLog(error).c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = swif::writeSwif(layout);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "swif: cannot write %s\n", textEscapeForLog(argv[2]).c_str());
        return 1;
    }
    return 0;
}
