/*
 * Gives bounds-checked access to texture list records inside the layout's binary data, and builds
 * and releases the table with one wrapper per record. A wrapper copies nothing out of its record,
 * so it keeps a counted reference on the binary data for as long as it lives. Attached texture
 * data is counted in the same way but can be replaced at any time.
 */
#include "graphic/Flitmark/TextureList.h"

#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Records.h"

namespace Flitmark {

TextureList::TextureList(const uint8_t* record, BinaryData* data) : record_(record), data_(data)
{
    if (data_)
        data_->addRef();
}

TextureList::~TextureList()
{
    if (textureData_)
        textureData_->release();
    if (data_)
        data_->release();
}

const char* TextureList::getName() const { return rec::str(record_, rec::texlist::kName); }

uint32_t TextureList::getTextureCount() const { return rec::u32(record_, rec::texlist::kTextureCount); }

const uint8_t* TextureList::getTexture(uint32_t index) const
{
    if (index >= getTextureCount())
        return nullptr;
    return rec::ptr(record_, rec::texlist::kTextures) + static_cast<size_t>(index) * rec::texture::kSize;
}

bool TextureList::getCell(uint32_t texture, uint32_t cell, float out[4]) const
{
    const uint8_t* tex = getTexture(texture);
    if (!tex || cell >= rec::u32(tex, rec::texture::kCellCount))
        return false;
    const uint8_t* record = rec::ptr(tex, rec::texture::kCells) + static_cast<size_t>(cell) * rec::texture::kCellSize;
    for (int i = 0; i < 4; ++i)
        out[i] = rec::f32(record, 4 * static_cast<size_t>(i));
    return true;
}

void TextureList::setTextureData(TextureData* data)
{
    // The new data gains its reference before the old data loses one. If the same object is
    // attached again and this list holds its only reference, the opposite order would take the
    // count from 1 to 0 and delete it.
    if (data)
        data->addRef();
    if (textureData_)
        textureData_->release();
    textureData_ = data;
}

TextureListTable buildTextureLists(const uint8_t* firstRecord, uint32_t count, BinaryData* data)
{
    TextureListTable table;
    table.lists = static_cast<TextureList**>(allocateCountedArray(count, sizeof(TextureList*)));
    if (!table.lists)
        return table;
    // Set only once the array exists, so a failed allocation returns a table whose count is 0.
    table.count = count;
    for (uint32_t i = 0; i < count; ++i)
        table.lists[i] = newObject<TextureList>(firstRecord + static_cast<size_t>(i) * rec::texlist::kSize, data);
    return table;
}

void releaseTextureLists(TextureListTable& table)
{
    for (uint32_t i = 0; i < table.count; ++i)
        deleteObject(table.lists[i]);
    freeCountedArray(table.lists);
    table = TextureListTable();
}

} // namespace Flitmark
