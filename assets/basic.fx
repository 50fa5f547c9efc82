// basic.fx: the shader of every immediate-mode batch.
//
// Both stages live in this file. The loader puts "#version 330 core", VERTEX_SHADER or
// PIXEL_SHADER, a define that renames the stage's entry point to main, and "#line 1" in front
// of it, so that error lines are this file's own.
//
// Constants (cb0, seven vec4s):
//   cb0[0..3]  the columns of the matrix (position times matrix gives clip space)
//   cb0[4]     colour constant: 0 multiplies vertex colour by the texel, 1 keeps the vertex
//              colour and takes only the texel's alpha
//   cb0[5].xy  clip-space offset of the view
//   cb0[6].x   alpha reference: pixels whose alpha is below it are dropped (0 = no test)
//   cb0[6].y   its lowest byte is the texture flag (1 while a texture is bound)
//
// The renderer also compiles forms of this file made for one case each, with TEXTURED (0 or
// 1) and ALPHA_TEST (0: the reference is 0, nothing can be dropped) defined, and draws with
// the one that fits the constants: a software rasteriser runs every branch for every pixel,
// so a texture read or a test the batch does not need costs as much as one it does. Without
// the defines the constants decide.

uniform vec4 cb0[7];

#ifdef VERTEX_SHADER

in vec3 POSITION;
in vec4 COLOR0;
in vec4 TEXCOORD0;

out vec4 vertexColor;
out vec2 texCoord;

void RenderSceneVS()
{
    vec4 position = vec4(POSITION, 1.0);
    vec4 clip = vec4(dot(position, cb0[0]), dot(position, cb0[1]),
                     dot(position, cb0[2]), dot(position, cb0[3]));
    clip.xy += cb0[5].xy * clip.w;
    gl_Position = clip;
    vertexColor = COLOR0;
    texCoord = TEXCOORD0.xy;
}

#endif

#ifdef PIXEL_SHADER

uniform sampler2D s0;

in vec4 vertexColor;
in vec2 texCoord;

out vec4 pixelColor;

void RenderScenePS()
{
    vec4 color = vertexColor;
#ifdef TEXTURED
    const bool textured = TEXTURED != 0;
#else
    bool textured = (floatBitsToUint(cb0[6].y) & 0xFFu) != 0u;
#endif
    if (textured) {
        vec4 texel = texture(s0, texCoord);
        color.rgb *= mix(texel.rgb, vec3(1.0), cb0[4].rgb);
        color.a *= texel.a;
    }
#if !defined(ALPHA_TEST) || ALPHA_TEST != 0
    if (color.a < cb0[6].x)
        discard;
#endif
    pixelColor = color;
}

#endif
