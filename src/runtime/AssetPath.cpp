#include "runtime/AssetPath.h"

#include "runtime/DebugTrace.h"
#include "runtime/FileArchive.h"

#include <cstdio>
#include <cstring>

const char kAssetRoot[] = ".\\gameAsset\\ps4\\gameAsset\\";

namespace {

Language g_language = LanguageJapanese;
Language g_fallback[4] = {LanguageJapanese, LanguageJapanese, LanguageJapanese, LanguageJapanese};

const char* const kTextFileName[4] = {"Japanese", "English", "TradChinese", "Korean"};
const char* const kArchiveSuffix[4] = {"", "_e", "_tc", "_kr"};

constexpr size_t kStemMax = 511;
constexpr size_t kJapaneseLength = 8;

// Entry `i` of the fallback list; past the fourth the walk ends.
Language fallbackAt(int i)
{
    return i < 4 ? g_fallback[i] : LanguageEnd;
}

// A name split into its stem (folders included) and extension.
struct SplitName {
    char stem[kStemMax + 1];
    const char* extension;  // null when the file name has no dot
};

void splitName(const char* path, SplitName& s)
{
    const char* fileName = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') fileName = p + 1;
    const char* dot = std::strchr(fileName, '.');
    size_t stemLength = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    if (stemLength > kStemMax) stemLength = kStemMax;
    std::memcpy(s.stem, path, stemLength);
    s.stem[stemLength] = 0;
    s.extension = dot ? dot + 1 : nullptr;
}

// The fallback walk both resolvers share; `build` writes the candidate of a language
// into `out` and returns false when it does not fit (then that language is skipped).
template <typename Build>
const char* walkLanguages(const char* path, char out[512], int rootKind, const char* logLine, Build build)
{
    const Language current = g_language;
    Language language = current;
    int tries = 1;
    int k = 0;
    do {
        if (language >= LanguageJapanese && language < LanguageEnd && build(language) && fileExists(out, rootKind)) {
            debugTrace(logLine, path, out);
            return out;
        }
        language = fallbackAt(k);
        ++k;
        if (language == current) language = tries > 3 ? LanguageEnd : fallbackAt(k);
        ++tries;
    } while (language != LanguageEnd);
    return path;
}

// Join stem, middle and extension into `out`; false when it does not fit.
bool joinName(char out[512], const char* stem, const char* middle, const char* extension)
{
    int n = extension ? std::snprintf(out, 512, "%s%s.%s", stem, middle, extension)
                      : std::snprintf(out, 512, "%s%s", stem, middle);
    return n >= 0 && n < 512;
}

} // namespace

int fileBuildFullPath(const char* path, int rootKind, char out[261])
{
    int n = (rootKind == 0 || rootKind == 1) ? std::snprintf(out, 261, "%s/%s", kAssetRoot, path)
                                             : std::snprintf(out, 261, "%s", path);
    if (n < 0 || n > 260) {
        out[0] = 0;
        return -1;
    }
    return 0;
}

void fileSetLanguage(Language current, const Language fallback[4])
{
    g_language = current;
    for (int i = 0; i < 4; ++i) g_fallback[i] = fallback[i];
}

Language fileGetLanguage()
{
    return g_language;
}

const char* ResolveName_ArchiveFile(const char* path, char out[512], int rootKind)
{
    SplitName s;
    splitName(path, s);
    return walkLanguages(path, out, rootKind, "[ResolveName_ArchiveFile] %s -> %s\n", [&](Language language) {
        return joinName(out, s.stem, kArchiveSuffix[language], s.extension);
    });
}

const char* ResolveName_TextFile(const char* path, char out[512], int rootKind)
{
    SplitName s;
    splitName(path, s);
    size_t stemLength = std::strlen(s.stem);
    if (stemLength < kJapaneseLength || std::strcmp(s.stem + stemLength - kJapaneseLength, "Japanese") != 0)
        return path;
    s.stem[stemLength - kJapaneseLength] = 0;
    return walkLanguages(path, out, rootKind, "[ResolveName_TextFile] %s -> %s\n", [&](Language language) {
        return joinName(out, s.stem, kTextFileName[language], s.extension);
    });
}
