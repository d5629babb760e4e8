// Kaleidoscope and cell jitter, in the slot of World B and C that brings the
// composited scene back into the main image. The screen is cut into a grid of
// cells, 10 rows high with square cells, each sliding along the diagonal by
// its own phase of one shared noise signal of time (uJitterCells is the
// amplitude; 0 switches it off). Then, unless uKaleido is 0, the displaced
// point is folded into uKaleido mirrored sectors around the screen centre.
// The input is sampled at the result, all four channels, so the hit distance
// in alpha moves with the colour.
uniform float uKaleido = 0.0;     // number of sectors; exactly 0 switches the fold off
uniform float uJitterCells = 0.0; // amplitude of the cell jitter

// The input at uv, filtered over the width of a pixel of the picture at the
// size it is shown at: between two texel centres the blend runs over only
// uLevelScale of the way, so that a smaller level of dynamic resolution does
// not smear bright thin lines over its wider pixels (in linear light, which
// the tone curve would turn brighter than the full size's). At the full size
// it is the plain filtered read.
// The input has the target's size.
vec4 LevelTexture(vec2 uv)
{
    if (uLevelScale == vec2(1.0)) return texture(uImages[0], uv);
    vec2 p = uv * uResolution - 0.5;
    vec2 cell = floor(p);
    vec2 f = clamp((p - cell - 0.5) * (1.0 / uLevelScale) + 0.5, 0.0, 1.0);
    return texture(uImages[0], (cell + f + 0.5) * (1.0 / uResolution));
}

void main()
{
    vec2 uv = gl_FragCoord.xy / uResolution.xy;
    // The cell comes from the undisplaced position, so a cell moves as a whole.
    vec2 cell = floor(uv * 10.0 * vec2(uResolution.x / uResolution.y, 1.0));
    uv += (snoise(uSeconds * 32.0 + h1(cell)) - 0.5) * uJitterCells * 0.1;
    if (uKaleido != 0.0)
    {
        uv = uv * 2.0 - 1.0;
        pModPolarMirror(uv, uKaleido);
        // The fold rebuilds the point with its angle measured from +x: swap
        // back to the +y reference.
        uv = uv.yx * 0.5 + 0.5;
    }
    outColor0 = LevelTexture(uv);
}

// No tracer in this program: a body for the header's one-argument field, never reached.
float fField(vec3 p) { return 0.0; }
