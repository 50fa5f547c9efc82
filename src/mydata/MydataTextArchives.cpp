/*
 * Keeps one font and one text table for all my-data screens, counted by holds. Beside the parsed
 * table it keeps the raw bytes of the file, from which mydataBindText gives each text a table of
 * its own. Loading happens on a hold that finds a resource absent, and the release that brings the
 * count to zero frees everything.
 */
#include "mydata/MydataTextArchives.h"

#include <cstdio>
#include <cstring>

#include "graphic/FlitmarkCastMessage.h"
#include "graphic/MessageManager.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "runtime/AssetPath.h"
#include "runtime/FileArchive.h"
#include "platform/AssetReport.h"
#include "runtime/Memory.h"

namespace {

constexpr int kHeap = 0;

ResArchiveFont* sharedFont = nullptr;
ResText* sharedTable = nullptr;
uint8_t* tableImage = nullptr;
uint32_t tableSize = 0;
int32_t holds = 0;
int32_t loads = 0;
char tableName[512] = {};

// A memAlloc copy of the table's file, for a table to own.
void* tableCopy()
{
    if (!tableImage || tableSize == 0) return nullptr;
    void* copy = memAlloc(tableSize, kHeap, 64, 1);
    if (copy) std::memcpy(copy, tableImage, tableSize);
    return copy;
}

} // namespace

void mydataLoadTextArchives()
{
    // Counted even when loading fails, so every load call needs its matching release.
    ++holds;
    if (!sharedFont) {
        sharedFont = new ResArchiveFont(nullptr);
        // A failed font goes back to null, so the next hold tries again. The table differs: its
        // object stays, though empty, and is not read again until the last hold has gone.
        if (!sharedFont->load(kMydataFontArchive, 0)) {
            delete sharedFont;
            sharedFont = nullptr;
        }
        ++loads;
    }
    if (!sharedTable) {
        char resolved[512];
        const char* name = ResolveName_TextFile(kMydataTextTable, resolved, 0);
        uint32_t size = 0;
        void* image = name ? fileLoadFile(name, 0, &size) : nullptr;
        ++loads;
        sharedTable = new ResText(nullptr);
        if (image && sharedTable->attach(image, size)) {
            // A separate copy, since the shared table works on `image` itself.
            tableImage = static_cast<uint8_t*>(memAlloc(size, kHeap, 64, 1));
            if (tableImage) std::memcpy(tableImage, image, size);
            tableSize = tableImage ? size : 0;
            std::snprintf(tableName, sizeof tableName, "%s", name);
        } else if (image) {
            assetReportBroken(name, "not a text table");
        }
    }
}

void mydataReleaseTextArchives()
{
    // A release without a hold is ignored, so the count never goes below zero.
    if (holds <= 0) return;
    if (--holds > 0) return;
    delete sharedFont;
    sharedFont = nullptr;
    delete sharedTable;
    sharedTable = nullptr;
    if (tableImage) memFree(tableImage);
    tableImage = nullptr;
    tableSize = 0;
}

int32_t mydataTextHolds() { return holds; }
ResArchiveFont* mydataFont() { return sharedFont; }
// An empty table, left by a failed load, is reported as null, just like no table.
ResText* mydataTextTable() { return sharedTable && !sharedTable->empty() ? sharedTable : nullptr; }
int32_t mydataTextLoadCount() { return loads; }

void mydataBindText(FlitmarkCastMessage& text)
{
    MessageManager* manager = text.manager();
    if (!manager) return;
    if (TextWriter* writer = manager->writer())
        if (sharedFont) writer->setFont(sharedFont);
    if (ResText* table = manager->table())
        if (void* copy = tableCopy()) {
            table->attach(copy, tableSize);
            table->setName(tableName);
        }
}
