#include "graphic/TextureDataImpl.h"
#include "platform/AssetReport.h"

#include "graphic/ResTex.h"
#include "platform/ByteReader.h"
#include "runtime/Memory.h"

namespace Flitmark {

TextureDataImpl::TextureDataImpl(TaskBase* owner, ResDat* pack, int kind) : owner_(owner), kind_(kind)
{
    pack_.assign(pack);
    if (!pack || !pack->data || pack->byteSize() < 12) return;
    packAddress_ = static_cast<const uint8_t*>(pack->data);
    packSize_ = pack->byteSize();
    ByteReader reader(packAddress_, packSize_);
    reader.skip(8);
    const uint32_t count = reader.u32();
    // A count larger than the entries the pack holds gets slots for those only.
    const uint32_t held = (packSize_ - 12) / 12;
    const uint32_t slots = count < held ? count : held;
    if (!slots) return;
    textures_ = static_cast<ResTex**>(memAlloc(sizeof(ResTex*) * slots, kHeapThreadDefault, 8, 1));
    if (textures_) slotCount_ = slots;
}

TextureDataImpl::~TextureDataImpl()
{
    for (uint32_t i = 0; i < slotCount_; ++i) delete textures_[i];
    memFree(textures_);
}

void TextureDataImpl::textureListCreate(int index, const char* name)
{
    if (index < 0 || static_cast<uint32_t>(index) >= slotCount_) return;
    delete textures_[index];
    textures_[index] = nullptr;
    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    // The textures belong to this table alone and are not attached to the owner task: a
    // task deletes its newest work items first, so textures on its list would be gone
    // before the project resource that releases this table, which would delete them again.
    const bool found = texturePackFind(packAddress_, packSize_, name, &image, &imageSize);
    assetLookup(AssetLookupKind::Texture, nullptr, name, -1, found);
    if (!found) {
        textures_[index] = ResTex::ResTexFromRecord(nullptr, nullptr, kind_);
        return;
    }
    // The record wraps the pack's image without owning it and without a key: nothing
    // else shares it.
    ResDat* record = resDatCreate(0);
    record->data = const_cast<uint8_t*>(image);
    record->size = imageSize;
    record->owns = 0;
    RefPtr<ResDat> hold(record);
    textures_[index] = ResTex::ResTexFromRecord(nullptr, record, kind_);
}

ResTex* TextureDataImpl::getTexture(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= slotCount_) return nullptr;
    return textures_[index];
}

} // namespace Flitmark
