/*
 * Builds the descriptions of the renderer's fixed pipeline states and translates small integer
 * indices into their enum values. The initial functions return complete descriptions by value,
 * while the two blendDescApply functions rewrite a caller's description in place and leave
 * alpha-to-coverage and independent blending alone. Nothing here keeps state or talks to a device,
 * so a change takes effect only when the caller binds the result.
 */
#include "graphic/RenderStates.h"

#include <cfloat>

RasterizerDesc rasterizerDescInitial()
{
    RasterizerDesc desc{};
    desc.fill = FillMode::Solid;
    desc.cull = CullMode::None;
    desc.frontCounterClockwise = false;
    desc.depthBias = 0;
    desc.depthBiasClamp = 0.0f;
    desc.slopeScaledDepthBias = 0.0f;
    desc.depthClip = true;
    // With the scissor on, drawing is limited to the scissor rectangle, so a valid one has to be
    // set before anything shows.
    desc.scissor = true;
    desc.multisample = false;
    desc.antialiasedLine = false;
    return desc;
}

DepthStencilDesc depthStencilDescInitial()
{
    DepthStencilDesc desc{};
    // The test stays enabled although Always rejects nothing, because turning the depth test off
    // would also stop depth writes.
    desc.depthEnable = true;
    desc.depthWrite = true;
    desc.depthFunc = Comparison::Always;
    desc.stencilEnable = false;
    desc.stencilReadMask = 0;
    desc.stencilWriteMask = 0;
    desc.front = {StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, Comparison::Always};
    // Both faces start out equal; a later change to one does not carry over to the other.
    desc.back = desc.front;
    return desc;
}

// Gives the same blend values as modes 0, 1 and 9 of blendDescApplyMode; keep them in step if
// either changes.
BlendDesc blendDescInitial()
{
    BlendDesc desc{};
    desc.alphaToCoverage = false;
    desc.independentBlend = false;
    desc.blendEnable = true;
    desc.source = BlendFactor::SourceAlpha;
    desc.destination = BlendFactor::InverseSourceAlpha;
    desc.op = BlendOp::Add;
    // One and Zero make the target's alpha a plain copy of the source alpha, while colour is mixed
    // by it.
    desc.sourceAlpha = BlendFactor::One;
    desc.destinationAlpha = BlendFactor::Zero;
    desc.opAlpha = BlendOp::Add;
    desc.writeMask = kColorWriteAll;
    return desc;
}

SamplerDesc samplerDescInitial(uint32_t featureLevel)
{
    // borderColor is not assigned below, so this initialiser is what sets it to zeros.
    SamplerDesc desc{};
    desc.filter = Filter::Anisotropic;
    desc.maxAnisotropy = 16;
    // Devices below 9_3 cannot filter anisotropically.
    if (featureLevel < 0x9300) {
        desc.filter = Filter::MinMagMipLinear;
        desc.maxAnisotropy = 0;
    }
    desc.addressU = AddressMode::Wrap;
    desc.addressV = AddressMode::Wrap;
    desc.addressW = AddressMode::Wrap;
    desc.mipLodBias = 0.0f;
    desc.comparison = Comparison::Always;
    desc.minLod = 0.0f;
    // Leaves the smallest mip levels reachable, as no upper limit is put on the level of detail.
    desc.maxLod = FLT_MAX;
    return desc;
}

Comparison depthComparisonFromIndex(int index)
{
    // The order differs from the enum's, so adding 1 would not do here: index 1 is Always, which
    // has the value 8, while Less, with the value 2, sits at index 4.
    static constexpr Comparison table[8] = {
        Comparison::Never, Comparison::Always, Comparison::Equal, Comparison::NotEqual,
        Comparison::Less, Comparison::LessEqual, Comparison::Greater, Comparison::GreaterEqual,
    };
    // The mask keeps the lookup inside the table by wrapping: 9 reads entry 1, Always.
    return table[index & 7];
}

Comparison stencilComparisonFromIndex(int index)
{
    // Index 0 becomes Never (1) and 7 becomes Always (8). The mask comes before the addition, so
    // the result stays within 1..8; the enum's numbering must not change.
    return static_cast<Comparison>((index & 7) + 1);
}

StencilOp stencilOpFromIndex(int index)
{
    // The same mapping for operations: 0 is Keep, 2 is Replace, 7 is Decrement, and 8 wraps round
    // to Keep.
    return static_cast<StencilOp>((index & 7) + 1);
}

void blendDescApplyMode(BlendDesc* desc, int mode)
{
    struct Row {
        BlendFactor source, destination;
        BlendOp op;
        BlendFactor sourceAlpha, destinationAlpha;
        BlendOp opAlpha;
        uint8_t writeMask;
        bool enable;
    };
    using F = BlendFactor;
    using O = BlendOp;
    // With source colour 1.0, source alpha 0.25 and target 0.4, normal gives 0.25 + 0.75 * 0.4 =
    // 0.55, additive 0.25 + 0.4 = 0.65, and subtractive, which takes the source from the target,
    // 0.4 - 0.25 = 0.15.
    static constexpr Row normal{F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true};
    static constexpr Row additive{F::SourceAlpha, F::One, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true};
    static constexpr Row subtractive{F::SourceAlpha, F::One, O::ReverseSubtract, F::One, F::Zero, O::Add, kColorWriteAll, true};
    // The position in the table is the mode number, so rows must not be reordered. Mode 5 is
    // normal blending that leaves the target's alpha unwritten, and mode 12 multiplies the target
    // by the source colour.
    static constexpr Row rows[14] = {
        normal,                                                                                         // 0
        normal,                                                                                         // 1
        additive,                                                                                       // 2
        subtractive,                                                                                    // 3
        {F::DestinationAlpha, F::InverseDestinationAlpha, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true}, // 4
        {F::SourceAlpha, F::InverseSourceAlpha, O::Add, F::One, F::Zero, O::Add,
         kColorWriteRed | kColorWriteGreen | kColorWriteBlue, true},                                   // 5
        {F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},                       // 6
        {F::SourceColor, F::Zero, O::Add, F::Zero, F::DestinationAlpha, O::Add, kColorWriteAll, true},  // 7
        {F::Zero, F::DestinationColor, O::Add, F::SourceAlpha, F::Zero, O::Add, kColorWriteAll, true},  // 8
        normal,                                                                                         // 9
        additive,                                                                                       // 10
        subtractive,                                                                                    // 11
        {F::Zero, F::SourceColor, O::Add, F::One, F::Zero, O::Add, kColorWriteAll, true},               // 12
        {F::One, F::Zero, O::Add, F::One, F::Zero, O::Add, 0, false},                                   // 13
    };
    // Negative modes are ignored as well, so the description keeps its previous blending.
    if (mode < 0 || mode > 13) return;
    const Row& row = rows[mode];
    // Every field a row covers is overwritten, so nothing of an earlier mode remains, including a
    // write mask of 0.
    desc->blendEnable = row.enable;
    desc->source = row.source;
    desc->destination = row.destination;
    desc->op = row.op;
    desc->sourceAlpha = row.sourceAlpha;
    desc->destinationAlpha = row.destinationAlpha;
    desc->opAlpha = row.opAlpha;
    desc->writeMask = row.writeMask;
}

// Writes the same values as mode 13. The earlier blending is not saved, so a mode has to be
// applied again to bring colour writes back.
void blendDescApplyWritesOff(BlendDesc* desc)
{
    desc->blendEnable = false;
    desc->source = BlendFactor::One;
    desc->destination = BlendFactor::Zero;
    desc->op = BlendOp::Add;
    desc->sourceAlpha = BlendFactor::One;
    desc->destinationAlpha = BlendFactor::Zero;
    desc->opAlpha = BlendOp::Add;
    desc->writeMask = 0;
}
