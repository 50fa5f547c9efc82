// basic_fm.fx: the shader of the UI layouts' draw cells.
//
// Both stages live in this file. The loader puts "#version 330 core", VERTEX_SHADER or
// PIXEL_SHADER, a define that renames the stage's entry point to main, and "#line 1" in front
// of it, so that error lines are this file's own.
//
// Vertex: POSITION, COLOR0 (vertex colour), COLOR1 (illumination), TEXCOORD0 (crop 0 in xy,
// crop 1 in zw).
//
// Constants (cb0, ten vec4s):
//   cb0[0..3]  the columns of the matrix
//   cb0[4]     colour: multiplies the result (the scene's alpha in w)
//   cb0[5].xy  clip-space offset of the view
//   cb0[6].xy  clip-space offset of the scene's placement (vector A)
//   cb0[7].x   layer mode (vector B): 1 alpha mask, 2 inverted alpha mask
//   cb0[8].x   crop code (vector C): 0 crop 0, 1 crop 1, 2 crop 0 blended toward crop 1 by
//              crop 1's alpha, 3 crop 0 with crop 1's red as alpha, 4 crop 0 with its alpha
//              times crop 1's red, 5 white (no texture)
//   cb0[9].x   its lowest byte is the premultiply flag (multiplying blends: transparent
//              pixels become white, which leaves the target as it was)
//
// The renderer also compiles forms of this file made for one case each, with CROP_CODE (0 to
// 5), LAYER_MASK (0: the layer mode is neither 1 nor 2) and PREMULTIPLY (0: the flag byte is
// 0) defined, and draws with the one that fits the constants: a software rasteriser runs
// every branch for every pixel, so a texture read, a mask or a premultiply the cell does not
// need costs as much as one it does. Without the defines the constants decide.

uniform vec4 cb0[10];

#ifdef VERTEX_SHADER

in vec3 POSITION;
in vec4 COLOR0;
in vec4 COLOR1;
in vec4 TEXCOORD0;

out vec4 vertexColor;
out vec4 illumination;
out vec4 crops;

void RenderSceneFlitmarkVS()
{
    vec4 position = vec4(POSITION, 1.0);
    vec4 clip = vec4(dot(position, cb0[0]), dot(position, cb0[1]),
                     dot(position, cb0[2]), dot(position, cb0[3]));
    clip.xy += (cb0[5].xy + cb0[6].xy) * clip.w;
    gl_Position = clip;
    vertexColor = COLOR0;
    illumination = COLOR1;
    crops = TEXCOORD0;
}

#endif

#ifdef PIXEL_SHADER

uniform sampler2D s0;

in vec4 vertexColor;
in vec4 illumination;
in vec4 crops;

out vec4 pixelColor;

vec4 cropColor(int code)
{
    if (code == 5)
        return vec4(1.0);
    if (code == 0)
        return texture(s0, crops.xy);
    vec4 crop0 = texture(s0, crops.xy);
    vec4 crop1 = texture(s0, crops.zw);
    if (code == 1)
        return crop1;
    if (code == 2)
        return vec4(mix(crop0.rgb, crop1.rgb, crop1.a), crop0.a);
    if (code == 3)
        return vec4(crop0.rgb, crop1.r);
    if (code == 4)
        return vec4(crop0.rgb, crop0.a * crop1.r);
    return crop0;
}

void RenderSceneFlitmarkPS()
{
#ifdef CROP_CODE
    vec4 color = cropColor(CROP_CODE) * vertexColor * cb0[4];
#else
    vec4 color = cropColor(int(cb0[8].x + 0.5)) * vertexColor * cb0[4];
#endif
    color.rgb += illumination.rgb * illumination.a;

#ifdef PREMULTIPLY
    const bool premultiply = PREMULTIPLY != 0;
#else
    bool premultiply = (floatBitsToUint(cb0[9].x) & 0xFFu) != 0u;
#endif
    if (premultiply)
        color.rgb = color.rgb * color.a + (1.0 - color.a);

#if !defined(LAYER_MASK) || LAYER_MASK != 0
    int layerMode = int(cb0[7].x + 0.5);
    if (layerMode == 1 || layerMode == 2) {
        float alpha = length(color.rgb);
        if (layerMode == 2)
            alpha = 1.0 - alpha;
        if (alpha < 0.5)
            discard;
        color.a = alpha;
    }
#endif
    pixelColor = color;
}

#endif
