#pragma once

#include <cstddef>

// Full paths below the asset root, and the language variants of asset names.

// The asset root as the game names it; '\' becomes '/' when the file is opened.
extern const char kAssetRoot[];

// Build the full path of `path`: below the asset root for root kinds 0 and 1, unchanged
// for any other. Returns 0, or -1 when the result would exceed 260 characters (a cut
// path could name another file, so it is refused and `out` is left empty).
int fileBuildFullPath(const char* path, int rootKind, char out[261]);

enum Language : int {
    LanguageJapanese = 0,
    LanguageEnglish = 1,
    LanguageTradChinese = 2,
    LanguageKorean = 3,
    LanguageEnd = 4,  // ends a fallback walk
};

// The language names resolve to and its fallback list (the game never changes them; they
// stay Japanese). The walk reads at most four entries of the list.
void fileSetLanguage(Language current, const Language fallback[4]);
Language fileGetLanguage();

// Name of a text table or its font archive in the current language: the stem must end
// in "Japanese"; returns `out` with the first variant that exists, else `path`.
const char* ResolveName_TextFile(const char* path, char out[512], int rootKind);
// Name of an archive in the current language ("_e", "_tc", "_kr" before the extension);
// returns `out` with the first variant that exists, else `path`.
const char* ResolveName_ArchiveFile(const char* path, char out[512], int rootKind);
