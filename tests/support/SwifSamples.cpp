/*
 * Builds layouts in memory through the layout writer's structures, from single casts up to a
 * complete two-scene sample, and finds chunks in a written file. The cast helpers start from a
 * default cast and fill in only what their arguments name. The sample refers to its parts by
 * position and by id, so reordering lists or renumbering casts changes what those references mean.
 */
#include "SwifSamples.h"

#include "graphic/Flitmark/Records.h"

swif::Cast swifCast(const std::string& name, uint32_t id, uint32_t flags)
{
    swif::Cast c;
    c.name = name;
    c.id = id;
    c.flags = flags;
    return c;
}

// The kind goes into the cast's flags, while imageFlags goes to the image data; the two sets of
// bits are separate.
swif::Cast swifImageCast(const std::string& name, uint32_t id, float x, float y, float w, float h, uint32_t imageFlags)
{
    swif::Cast c = swifCast(name, id, Flitmark::rec::cast::kImage);
    c.data.position[0] = x;
    c.data.position[1] = y;
    c.image.width = w;
    c.image.height = h;
    c.image.flags = imageFlags;
    return c;
}

swif::Cast swifNinePanel(float width, float height)
{
    swif::Cast c = swifCast("panel", 1, Flitmark::rec::cast::kSlice);
    swif::SliceData& s = c.slice;
    s.width = width;
    s.height = height;
    s.columns = s.rows = 3;
    s.fixedColumns = s.fixedRows = 2;
    // Two fixed columns of 16 add up to 32, and likewise the rows. A 100 × 60 panel thus leaves 68
    // × 28 for the middle cell. These totals must change together with the 16s below.
    s.fixedWidth = s.fixedHeight = 32.0f;
    s.cells.resize(9);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Cells are stored row by row. Bit 1 marks a fixed width and bit 2 a fixed height:
            // corner cell 0 gets 3, top edge cell 1 gets 2, left edge cell 3 gets 1 and middle
            // cell 4 gets 0.
            swif::GridCell& g = s.cells[row * 3 + column];
            if (column != 1) {
                g.flags |= 1;
                g.width = 16.0f;
            }
            if (row != 1) {
                g.flags |= 2;
                g.height = 16.0f;
            }
        }
    }
    return c;
}

// Walks the chunks from the offset given by the header, stepping over 8 bytes of tag and size plus
// the payload: a chunk at 24 with size 16 is followed by one at 48. Answers 0 when the tag is
// absent, which no chunk can have as its offset, since the walk starts at 8 or later. It relies on
// the sizes of a well-formed file.
size_t SwifFile::chunk(uint32_t tag) const
{
    size_t at = 8 + u32(4);
    for (uint32_t i = 0; i < u32(8); ++i) {
        if (u32(at) == tag)
            return at;
        at += 8 + u32(at + 4);
    }
    return 0;
}

swif::Layout richSampleLayout()
{
    using namespace swif;
    Layout layout;
    layout.frameRate = 30.0f;
    layout.startScene = 1;
    layout.defaultCamera.name = "default";
    layout.defaultCamera.eye[2] = 500.0f;

    TextureList ui{"ui", {}};
    ui.textures.push_back({"panel", 256, 128, 0x110, {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}}});
    ui.textures.push_back({"digits", 64, 64, 0, {{0.0f, 0.0f, 0.25f, 1.0f}}});
    TextureList font{"font", {}};
    font.textures.push_back({"glyphs", 512, 512, 0, {{0.0f, 0.0f, 0.125f, 0.125f}, {0.125f, 0.0f, 0.25f, 0.125f}}});
    // Order matters: the crop and glyph triples below fit these lists when read as list, texture,
    // crop, with ui as 0 and font as 1.
    layout.textureLists = {ui, font};

    Scene title;
    title.name = "title";
    title.id = 1;
    title.width = 1280.0f;
    title.height = 720.0f;
    Camera near;
    near.name = "near";
    near.eye[2] = 100.0f;
    Camera side;
    side.name = "side";
    side.id = 2;
    side.eye[0] = 300.0f;
    side.eye[2] = 0.0f;
    title.cameras = {near, side};
    title.cameraIndex = 1;

    Layer menu;
    menu.name = "menu";
    menu.id = 10;
    Cast root;
    root.name = "root";
    root.id = 1;
    root.hasUserData = true;
    // The fuzz entry asks each cast for "font_type", so this cast gives that lookup something to
    // find.
    root.userData = {{"font_type", 3}, {"font_align_h", 1}};
    // The returned index serves as the parent argument of later calls: logo and panel go under
    // root, and anchored under panel.
    int rootIndex = addCast(menu, root);
    Cast image;
    image.name = "logo";
    image.id = 2;
    image.flags = 1 | 0x20;
    image.image.width = 200.0f;
    image.image.height = 100.0f;
    image.image.crops[0] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, -1, -1}};
    image.image.initialCrop[0] = 0;
    image.image.hasText = true;
    image.image.text.string = "SCORE";
    image.image.text.hasGlyphMap = true;
    image.image.text.glyphs = {{'S', {1, 0, 0}}, {'C', {1, 0, 1}}};
    image.image.effect.kind = 1;
    addCast(menu, image, rootIndex);
    Cast panel;
    panel.name = "panel";
    panel.id = 3;
    panel.flags = 2;
    panel.slice.columns = 3;
    panel.slice.rows = 3;
    panel.slice.fixedColumns = 2;
    panel.slice.fixedRows = 2;
    panel.slice.crops = {{0, 0, 0}};
    panel.slice.cells.resize(9);
    panel.slice.cells[4].crop = 0;
    panel.slice.effect.kind = 2;
    int panelIndex = addCast(menu, panel, rootIndex);
    Cast anchored;
    anchored.name = "anchored";
    anchored.id = 4;
    // The stored number is one more than the cell, 5 for cell 4.
    anchored.flags = 5u << 19; // centre of slice cell 4
    addCast(menu, anchored, panelIndex);
    Cast reference;
    reference.name = "inset";
    reference.id = 5;
    reference.flags = 3;
    // Position 2 in title.layers is the inset layer.
    reference.reference.layer = 2;
    addCast(menu, reference);

    Animation in;
    in.name = "in";
    in.id = 1;
    in.endFrame = 30;
    Binding bind;
    // This is the id of the logo cast, not its position in the layer.
    bind.castId = 2;
    Track alpha;
    alpha.property = 1;
    alpha.flags = 0x11;
    alpha.last = 30;
    alpha.keys = {{0, 0.0}, {30, 1.0}};
    Track pattern;
    pattern.property = 20;
    pattern.flags = 0x02;
    pattern.last = 10;
    pattern.keys = {{0, 0.0, 0.0f, 0.1f}, {10, 2.0, 0.1f, 0.0f}};
    Track wide;
    wide.property = 30;
    wide.flags = 0x73 | 0x100;
    wide.last = 20;
    wide.keys = {{0, 1.5, 0, 0, 2}, {20, 2.5, 0, 0, 0}};
    // The tracks end at frames 30, 10 and 20 of a 30-frame animation, so two of them run out
    // before it does.
    bind.tracks = {alpha, pattern, wide};
    in.bindings = {bind};
    Animation loop;
    loop.name = "loop";
    loop.id = 2;
    loop.endFrame = 60;
    loop.loop = true;
    menu.animations = {in, loop};
    menu.initialAnimation = 1;

    Layer back;
    back.name = "back";
    back.id = 11;
    back.flags = 1; // 3D
    Cast plane;
    plane.name = "plane";
    plane.id = 1;
    plane.data.position[2] = -10.0f;
    addCast(back, plane);

    Layer inset;
    inset.name = "inset";
    inset.id = 12;
    Cast dot;
    dot.name = "dot";
    dot.flags = 1;
    addCast(inset, dot);

    // The layers are copied here, so later changes to menu, back or inset would not reach the
    // scene.
    title.layers = {menu, back, inset};

    Scene result;
    result.name = "result";
    result.id = 2;
    result.flags = 1;
    // Has no casts or animations, which covers the empty tables.
    Layer board;
    board.name = "board";
    result.layers = {board};

    layout.scenes = {title, result};
    return layout;
}
