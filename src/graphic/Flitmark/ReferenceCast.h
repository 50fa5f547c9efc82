#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Handle.h"

// A reference cast shows another layer of the same project at its own place in the tree:
// the referenced layer's casts are updated and drawn as if they were its children. Each
// reference keeps private copies of the referenced layer's transforms (and cells), so
// several references can show one layer at once; the referenced casts themselves are
// shared.

namespace Flitmark {

class ReferenceCast : public Base {
public:
    virtual ~ReferenceCast();
    ReferenceCast& operator=(const ReferenceCast&) = delete;

    // Build the private arrays from the referenced layer's current state (again, when
    // called again). Nothing without a referenced layer.
    void prepare();

    const LayerHandle& referencedLayer() const { return layer_; }
    Transform* privateTransforms() const { return transforms_; }
    void* privateCells() const { return cells_; }
    uint32_t keptWord() const { return keptWord_; }
    float keptValue() const { return keptValue_; }
    // The private copy of the reference data a cast copy owns (null in a cast of the file).
    const uint8_t* ownedData() const { return ownsData_ ? data_ : nullptr; }

protected:
    // From the record's kind data; the layer is looked up in the project of `owner`.
    ReferenceCast(const uint8_t* kindData, const Layer* owner);
    // A private copy of the reference data, the same layer and kept values, no arrays.
    ReferenceCast(const ReferenceCast& source);

    // The shared parts of the two families' operations. `self` is the cast this mix-in
    // belongs to.
    void updateReferenced(Cast& self);
    void drawReferenced(Cast& self, DrawInterface& drawInterface, Transform* transforms);

private:
    void freeArrays();

    const uint8_t* data_ = nullptr;
    LayerHandle layer_;
    uint32_t keptWord_ = 0;
    float keptValue_ = 0.0f;
    Transform* transforms_ = nullptr;
    void* cells_ = nullptr;
    bool ownsData_ = false;
    // Set while this reference updates or draws its layer: a layer that shows itself, or
    // a ring of layers that show each other, is not entered again.
    bool updating_ = false;
    bool drawing_ = false;
};

class ReferenceCast2D final : public Cast2D, public ReferenceCast {
public:
    ReferenceCast2D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData);

    void updateTransform(Cast* reference, Transform* transforms, void* cells) override;
    void draw(DrawInterface& drawInterface, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;
    const uint8_t* ownedKindData() const override { return ownedData(); }

private:
    ReferenceCast2D(const ReferenceCast2D& source) = default;
};

class ReferenceCast3D final : public Cast3D, public ReferenceCast {
public:
    ReferenceCast3D(const uint8_t* castRecord, uint8_t* data, Cast* parentCast, Layer* owner, BinaryData* fileData);

    void updateTransform(Cast* reference, Transform* transforms, void* cells) override;
    void draw(DrawInterface& drawInterface, Transform* transforms, void* cells) override;
    Cast* newCopy() const override;
    const uint8_t* ownedKindData() const override { return ownedData(); }

private:
    ReferenceCast3D(const ReferenceCast3D& source) = default;
};

// The reference mix-in of a cast, or null for the other kinds.
ReferenceCast* asReferenceCast(Cast* cast);

} // namespace Flitmark
