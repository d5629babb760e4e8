#version 410
// Two lens flaws on the HDR picture: a radial colour fringe that grows toward
// the screen edges (its length animated by uChromaticAberrationRadius) and a
// vignette that darkens everything outside a central square. Alpha (the hit
// distance) passes through. Each tap moves from the pixel toward the centre
// by at most 2^0.125 x radius / 8 of the pixel's offset from it, so with a
// radius from 0 to 7 no tap passes the pixel's mirror image: every tap lies
// between the outermost texel centres, and the executor may read the image
// clamped to the edge (see EdgeClampedInputs in the render graph).
uniform vec2 uResolution;
uniform sampler2D uImages[1];

const float VignetteRadius = 0.66;       // half-size of the untouched square, in -1..1 units
const float VignetteScale = 2.19;        // darkening per unit of distance beyond it
const float VignettePow = 2.0;
const vec3 VignetteColor = vec3(0.0);
const int ChromaticAberrationSteps = 50;
uniform float uChromaticAberrationRadius = 0.3;
const float ChromaticAberrationShape = 0.125;

out vec4 outColor;

#define saturate(x) clamp(x, 0., 1.)

// Exact signed distance to the box of half-size b centred on the origin.
float fBoxRound(vec2 p, vec2 b)
{
    vec2 d = abs(p) - b;
    return length(max(d, 0.0)) + max(min(d.x, 0.0), min(d.y, 0.0));
}

vec3 Vignette(vec2 clipUv, vec3 col)
{
    float w = fBoxRound(clipUv, vec2(VignetteRadius)) * VignetteScale;
    return mix(col, VignetteColor, pow(saturate(w), VignettePow));
}

// Spectral weight of a sample t along the fringe: red near the pixel, green in
// the middle, blue toward the centre.
vec3 AberrationColor(float f)
{
    f = f * 3.0 - 1.5;
    return saturate(vec3(-f, 1.0 - abs(f), f));
}

// Each channel is its weighted average along a segment from the pixel toward
// the screen centre, |clipUv|^1.25 x uChromaticAberrationRadius / 8 long. The
// pixel's own colour does not enter.
//
// Tap j of 50 lies at t = j / 50 and weighs AberrationColor(t). Red weighs
// nothing from t = 1/2 on, blue nothing up to it, green outside 1/6 < t < 5/6,
// so the taps run in five groups that add only the channels they weigh: a
// zero weight would add exactly zero, and the sums come out bit for bit as a
// single loop over all channels gives them, in fewer operations.
vec4 AberrationTap(vec2 uv, vec2 dir, int j, out vec3 s)
{
    float t = float(j) / float(ChromaticAberrationSteps);
    float d = t * uChromaticAberrationRadius * 0.125;
    s = AberrationColor(t);
    return texture(uImages[0], uv - dir * d);
}

vec3 ChromAb(vec2 uv, vec2 clipUv)
{
    vec2 dir = clipUv * pow(dot(clipUv, clipUv), ChromaticAberrationShape);
    vec3 chroma = vec3(0.0);
    // The weights' sum, in tap order, in two halves: a loop of no more than
    // 32 steps is unrolled by the compiler and the sum becomes a constant.
    vec3 w = vec3(0.001);
    for (int j = 1; j <= 25; ++j)
        w += AberrationColor(float(j) / float(ChromaticAberrationSteps));
    for (int j = 26; j <= ChromaticAberrationSteps; ++j)
        w += AberrationColor(float(j) / float(ChromaticAberrationSteps));
    vec3 s;
    for (int j = 1; j <= 8; ++j)
        chroma.r += AberrationTap(uv, dir, j, s).r * s.r;
    for (int j = 9; j <= 24; ++j)
        chroma.rg += AberrationTap(uv, dir, j, s).rg * s.rg;
    chroma.g += AberrationTap(uv, dir, 25, s).g * s.g;
    for (int j = 26; j <= 41; ++j)
        chroma.gb += AberrationTap(uv, dir, j, s).gb * s.gb;
    for (int j = 42; j <= ChromaticAberrationSteps; ++j)
        chroma.b += AberrationTap(uv, dir, j, s).b * s.b;
    return chroma / w;
}

void main()
{
    vec2 uv = gl_FragCoord.xy / uResolution;
    vec2 clipUv = uv * 2.0 - 1.0;
    vec4 colour = texture(uImages[0], uv);
    outColor = vec4(Vignette(clipUv, ChromAb(uv, clipUv)), colour.a);
}
