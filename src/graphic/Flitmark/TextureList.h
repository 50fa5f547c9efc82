#pragma once

#include <cstdint>

#include "graphic/Flitmark/Allocator.h"

class ResTex;

// Texture lists of a project: each wraps one texture list record of the layout and the
// texture data the game attaches to it once the images are loaded.

namespace Flitmark {

class BinaryData;

// Texture images the game attaches to a texture list; counted by the object itself.
class TextureData : public Base {
public:
    virtual ~TextureData() = default;
    void addRef() { ++refCount_; }
    void release()
    {
        if (--refCount_ == 0)
            deleteObject(this);
    }
    int32_t refCount() const { return refCount_; }
    // The texture object of a slot (none by default and for a slot out of range).
    virtual ResTex* textureAt(int) const { return nullptr; }

private:
    int32_t refCount_ = 0;
};

class TextureList {
public:
    TextureList(const uint8_t* record, BinaryData* data);
    ~TextureList();
    TextureList(const TextureList&) = delete;
    TextureList& operator=(const TextureList&) = delete;

    const uint8_t* record() const { return record_; }
    const char* getName() const;
    uint32_t getTextureCount() const;
    // Texture record `index` (40 bytes), or null when out of range.
    const uint8_t* getTexture(uint32_t index) const;
    // Cell `cell` of texture `texture`: left, top, right, bottom; false when out of range.
    bool getCell(uint32_t texture, uint32_t cell, float out[4]) const;

    TextureData* getTextureData() const { return textureData_; }
    // Attach (or replace) the texture data; the list holds one reference.
    void setTextureData(TextureData* data);

private:
    const uint8_t* record_;
    TextureData* textureData_ = nullptr;
    BinaryData* data_;
};

// The project's table of texture lists: a counted array of pointers that remembers the
// count it was built with, which is the count it is released with.
struct TextureListTable {
    TextureList** lists = nullptr;
    uint32_t count = 0;
};

// Build one list per texture list record (a failed allocation leaves that slot empty).
TextureListTable buildTextureLists(const uint8_t* firstRecord, uint32_t count, BinaryData* data);
void releaseTextureLists(TextureListTable& table);

} // namespace Flitmark
