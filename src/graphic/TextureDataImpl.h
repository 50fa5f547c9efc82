#pragma once

#include "graphic/Flitmark/TextureList.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDat.h"

#include <cstdint>

class ResTex;
class TaskBase;

namespace Flitmark {

// The textures of a UI project's texture pack: one slot per pack entry, each filled with
// the texture of a name found in the pack. The textures belong to this table alone, which
// deletes them.
class TextureDataImpl : public TextureData {
public:
    // Over the pack's record (held while the table lives); `kind` is the heap preference
    // handed to every texture made.
    TextureDataImpl(TaskBase* owner, ResDat* pack, int kind);
    ~TextureDataImpl() override;
    TextureDataImpl(const TextureDataImpl&) = delete;
    TextureDataImpl& operator=(const TextureDataImpl&) = delete;

    // Replace the texture of slot `index` by the pack's image of `name` (a name not in the
    // pack gives a texture without data). Nothing for a slot outside the table.
    void textureListCreate(int index, const char* name);
    // The texture of a slot (null when empty or outside the table).
    ResTex* getTexture(int index) const;
    ResTex* textureAt(int index) const override { return getTexture(index); }
    uint32_t slotCount() const { return slotCount_; }

private:
    TaskBase* owner_;
    int kind_;
    RefPtr<ResDat> pack_;
    const uint8_t* packAddress_ = nullptr;
    uint32_t packSize_ = 0;
    ResTex** textures_ = nullptr;
    uint32_t slotCount_ = 0;
};

} // namespace Flitmark
