#pragma once

// The file system on an empty asset root of its own for every test; the language setting a
// test changes goes back to the start-up one (Japanese, falling back to Japanese).

#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

class AssetRootFixture : public ::testing::Test {
protected:
    void SetUp() override { fileSystemInit(); }
    void TearDown() override
    {
        fileSystemTerm();
        const Language japanese[4] = {LanguageJapanese, LanguageJapanese, LanguageJapanese, LanguageJapanese};
        fileSetLanguage(LanguageJapanese, japanese);
    }

    TempAssetRoot root;
};
