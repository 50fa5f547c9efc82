#pragma once

#include <cstdint>
#include <cstring>

// Draw cells: one textured quad with four vertex colours, two texture crops and an
// illumination colour, as casts produce them and the draw back end consumes them. A cell
// keeps each value twice: in its own field and in the interleaved vertex the back end copies
// into the vertex buffer; the writers below keep both in step.
//
// Vertex order in every cell: 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right.

namespace Flitmark {

// One texture crop of a cell: which texture (list, index; -1 = none) and the texture
// coordinates of the four vertices.
struct CellCrop {
    int16_t textureList = 0;
    int16_t texture = 0;
    float uv[4][2] = {};
};

// One vertex as the vertex buffer takes it (the 2D form has no z).
template <int Dim>
struct CellVertex {
    float position[Dim];
    uint32_t color;
    uint32_t illumination;
    float crop0[2];
    float crop1[2];
};
static_assert(sizeof(CellVertex<3>) == 36, "a 3D cell vertex is one vertex-buffer vertex");
static_assert(sizeof(CellVertex<2>) == 32);

template <int Dim>
struct CellRecord {
    uint32_t flags = 0;
    uint32_t vertexColors[4] = {};
    CellCrop crops[2];
    uint32_t illumination = 0;
    float positions[4][Dim] = {};
    // Stored by setCellTexture; nothing in the library or the back end reads it.
    void* textureObject = nullptr;
    CellVertex<Dim> vertices[4] = {};
    // Bit i set while vertex i's colour has a non-zero alpha.
    uint32_t visibleMask = 0;

    void setVertexColor(int i, uint32_t color)
    {
        vertexColors[i] = color;
        vertices[i].color = color;
        if (color >> 24)
            visibleMask |= 1u << i;
        else
            visibleMask &= ~(1u << i);
    }
    void setVertexColors(const uint32_t colors[4])
    {
        for (int i = 0; i < 4; ++i)
            setVertexColor(i, colors[i]);
    }
    void setIllumination(uint32_t color)
    {
        illumination = color;
        for (auto& v : vertices)
            v.illumination = color;
    }
    void setPosition(int i, const float* p)
    {
        for (int d = 0; d < Dim; ++d) {
            positions[i][d] = p[d];
            vertices[i].position[d] = p[d];
        }
    }
    void setTexCoord(int crop, int i, float u, float v)
    {
        crops[crop].uv[i][0] = u;
        crops[crop].uv[i][1] = v;
        float* target = crop == 0 ? vertices[i].crop0 : vertices[i].crop1;
        target[0] = u;
        target[1] = v;
    }
    void setCropTexture(int crop, int16_t list, int16_t texture)
    {
        crops[crop].textureList = list;
        crops[crop].texture = texture;
    }
};

struct FMS_CELL2D : CellRecord<2> {};
struct FMS_CELL3D : CellRecord<3> {};

} // namespace Flitmark
