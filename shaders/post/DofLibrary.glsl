#version 420
// Depth of field driven by the hit distance in alpha. d gives the blur
// diameter in pixels for a distance, e a per-pixel jitter hash, f a 16-tap
// gather along one direction. A tap that lands on a nearer surface than the
// centre is read again at the same offset fraction scaled by that surface's
// own diameter, so sharp foreground does not bleed into blurred background.
// With the four focus uniforms at 0 (never sent, so always 0 in the
// production) every diameter is 0 and the stage copies its input, colour
// clamped at 0, distance unchanged.
uniform vec2 uResolution;
// The render size over the size the picture is shown at: the diameters are
// in the picture's pixels, which a smaller level of dynamic resolution has
// fewer of.
uniform vec2 uLevelScale = vec2(1.0);
uniform sampler2D uImages[1];
uniform float uSeconds;
// The focus settings. Where nothing can ever send them (DOF_FOCUS_FIXED, set
// by the program assembly), they are their default 0 as constants, and the
// compiler keeps only the copy that CopyWhenSharp makes.
#ifdef DOF_FOCUS_FIXED
const float uSharpDist = 0.0;
const float uSharpRange = 0.0;
const float uBlurFalloff = 0.0;
const float uMaxBlur = 0.0;
#else
uniform float uSharpDist;   // distance in perfect focus
uniform float uSharpRange;  // half-width of the sharp zone around it
uniform float uBlurFalloff; // distance over which the blur grows to its maximum
uniform float uMaxBlur;     // largest diameter, in pixels
#endif
out vec4 c;

// Blur diameter: 0 inside the sharp zone (its border included), rising
// linearly over uBlurFalloff beyond it, capped at uMaxBlur. The sharp zone is
// settled before dividing, so a distance on its border never divides 0 by 0
// when uBlurFalloff is 0 (a distance of exactly 0 with the production's zeros
// is such a case); a zero falloff otherwise means the full diameter at once.
float d(float a)
{
    float x = max(0.0, abs(a - uSharpDist) - uSharpRange);
    if (x <= 0.0) return 0.0;
    return x >= uBlurFalloff ? uMaxBlur : uMaxBlur * (x / uBlurFalloff);
}

// Hash of a position, in [0, 1).
float e(vec2 v)
{
    v = fract(v * vec2(5.3987, 5.4421));
    v += dot(v.yx, v.xy + vec2(21.5351, 14.3137));
    return fract(v.x * v.y * 95.4307);
}

// Gather around uv g along the one-pixel step h: sixteen taps spread evenly
// over -0.5 .. 0.5 of the diameter b, each jittered by up to 1/30 either way;
// a is the centre's distance.
vec3 f(float a, float b, vec2 g, vec2 h)
{
    vec3 k = vec3(0.0);
    for (int i = 0; i < 16; ++i)
    {
        float r = (float(i) + e(g + (float(i) + uSeconds)) - 0.5) / 15.0 - 0.5;
        vec2 p = g + r * b * h;
        vec4 j = texture(uImages[0], p);
        if (j.a < a)
        {
            p = g + r * d(j.a) * h;
            j = texture(uImages[0], p);
        }
        k += j.rgb;
    }
    return max(k / 16.0, 0.0);
}

// With uMaxBlur 0 (as throughout the production) every diameter is 0, every
// tap of a gather lands on the pixel itself and the stage only copies its
// input, colour clamped at 0. That copy is made directly, one read instead of
// sixteen to thirty-two hashed taps, and true returned; false otherwise.
bool CopyWhenSharp()
{
    if (uMaxBlur != 0.0) return false;
    vec4 t = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0);
    c = vec4(max(t.rgb, 0.0), t.a);
    return true;
}
