// The sphere tracer and the shading of what it finds, shared unchanged by the
// G-buffer and reflection programs of every world.
//
// It stands after the world fragment, whose contract it calls:
//   float fField(vec3 p, out vec4 m)   distance, and the material id of the piece
//   vec3 Normal(Hit hit)               unit normal at hit.point
//   Material GetMaterial(Hit hit)      material, with hit.normal already set
//   vec3 Lighting(LightData data)      reflected light, before occlusion
//   float FogRemap(float fog)          distance fraction to fog amount, 1 -> 1
//   vec3 FogColor(Ray ray, float fog)  fog colour; at fog 1 the background
// and the world's configuration: FAR, STEPS, AO_WEIGHT, AO_RADIUS, and
// MATERIAL_AFTER_MARCH where the world takes it (see Trace).
//
// It provides the one-argument fField that the header declares, Trace,
// TraceAndShade (which writes outColor0) and the storage of the G-buffer's
// packed normal, which both the writer and the reader of it include.

// The world's field without its material id: normals, occlusion and shadows.
float fField(vec3 p)
{
    vec4 m;
    return fField(p, m);
}

// Over-relaxed sphere tracing from t = near, stopping once the surface lies
// inside the pixel's cone. The march runs on the field minus the footprint
// radius t x pixelRadius, so it stops where 0 < distance < 2 t pixelRadius.
// When two successive unbounded spheres fail to overlap, the last relaxed step
// may have passed a surface: step back by 0.6 of it and go on without
// relaxation for the rest of the ray. The material id is that of the last
// field evaluation. A march that ends beyond far is a miss: (far, zeros).
//
// With MATERIAL_AFTER_MARCH the march evaluates the field without its
// material and keeps the point of its last evaluation; a hit then evaluates
// the material there, once. The march reads only the distance, which a
// world's fField computes alike with or without the material (it sets m and
// never reads it), so the steps, the hit or miss and the end of the budget
// are the same, and the id comes from the same point: the same Hit, bit for
// bit. It pays where the world's material costs more over a march than one
// evaluation after it; a world's configuration says so where it was measured
// to (beatmarch_bench tracer).
Hit Trace(Ray ray, float near, float far, int steps)
{
    // Half the diagonal of one pixel at unit depth, of the picture at the
    // size it is shown at: a smaller level traces the same cone, so a thin
    // loop keeps its width in the picture (its coarser pixels meet it less
    // often) instead of widening to a pixel of theirs.
    float pixelRadius = sqrt(2.0 * sqr(0.5 * (uFrustum[2].y - uFrustum[0].y) / (uResolution.y / uLevelScale.y)));
    float t = near;
    float fudge = 1.6;
    float previousRadius = 0.0;
    float stepLength = 0.0;
    vec4 materialId = vec4(0.0);
#ifdef MATERIAL_AFTER_MARCH
    // Where the field was last evaluated: when the budget ends the march,
    // at the t before its last step.
    float evaluatedT = t;
#endif
    for (int i = 0; i < steps; ++i)
    {
#ifdef MATERIAL_AFTER_MARCH
        evaluatedT = t;
        float signedRadius = fField(ray.origin + ray.direction * t) - t * pixelRadius;
#else
        float signedRadius = fField(ray.origin + ray.direction * t, materialId) - t * pixelRadius;
#endif
        float radius = abs(signedRadius);
        bool sorFail = fudge > 1.0 && radius + previousRadius < stepLength;
        if (sorFail)
        {
            stepLength -= fudge * stepLength;
            fudge = 1.0;
        }
        else
        {
            stepLength = signedRadius * fudge;
        }
        previousRadius = radius;
        if ((!sorFail && radius < t * pixelRadius) || t > far) break;
        t += stepLength;
    }
#ifdef MATERIAL_AFTER_MARCH
    // A budget of no steps evaluates nothing, and the id stays zero.
    if (t <= far && steps > 0) fField(ray.origin + ray.direction * evaluatedT, materialId);
#endif
    if (t <= far) return Hit(t, ray.origin + ray.direction * t, vec3(0.0), materialId);
    return Hit(far, vec3(0.0), vec3(0.0), vec4(0.0));
}

#define AO_TAPS 5
const float AO_DISTANCES[AO_TAPS] = float[](0.05, 0.2, 0.5, 1.5, 3.0);
const float AO_WEIGHTS[AO_TAPS] = float[](1.0, 0.5, 0.3, 0.2, 0.1);

// Ambient occlusion from five taps along the normal: each tap compares the
// free distance there with its distance from the surface.
float AmbientOcclusion(Hit hit)
{
    float ao = 1.0;
    for (int k = 0; k < AO_TAPS; ++k)
    {
        float d = AO_DISTANCES[k] * AO_RADIUS;
        float tap = sat(fField(hit.point + hit.normal * d) / d);
        ao *= mix(1.0, tap, AO_WEIGHTS[k] * AO_WEIGHT);
    }
    return ao;
}

// Traces out to FAR, writes outColor0 = (colour, hit distance) and returns what
// was found. Rays in full fog (misses included) show the pure fog colour and
// come back with a zero material and a zero normal, unshaded. Otherwise the
// lighting is occluded and fogged, the material's emission only fogged.
LightData TraceAndShade(Ray ray, float near)
{
    Hit hit = Trace(ray, near, FAR, STEPS);
    float fog = sat(FogRemap(sat(hit.totalDistance / FAR)));
    outColor0 = vec4(FogColor(ray, fog), hit.totalDistance);
    if (fog == 1.0) return LightData(ray, hit, Material(vec3(0.0), vec3(0.0), 0.0, 0.0, 0.0, 0.0, 0.0));
    hit.normal = Normal(hit);
    Material material = GetMaterial(hit);
    float ao = AmbientOcclusion(hit);
    LightData data = LightData(ray, hit, material);
    outColor0 = mix(vec4(ao * Lighting(data) + material.additive, hit.totalDistance), outColor0, fog);
    return data;
}

// The G-buffer's packed normal, a 32-bit word W:
//   bits 31-29  zero
//   bits 28-15  X code: trunc(n.x x 8191.5 + 8191.5), 14 bits
//   bits 14-1   Y code: the same for n.y
//   bit 0       1 when n.z >= 0, 0 when n.z < 0
// Decoding returns the lower edge of each code's step and rebuilds z from the
// sign; -1 and +1 come back exactly.
// The codes go through int, which truncates towards zero for negative values
// too (a rounding error just below -1 gives code 0); uint() of a negative
// float is undefined.
uint PackNormal(vec3 n)
{
    uint x = uint(int(n.x * 8191.5 + 8191.5)) & 16383u;
    uint y = uint(int(n.y * 8191.5 + 8191.5)) & 16383u;
    return (x << 15) | (y << 1) | (n.z < 0.0 ? 0u : 1u);
}

vec3 UnpackNormal(uint w)
{
    float x = float(w >> 15) / 8191.5 - 1.0;
    float y = float((w >> 1) & 16383u) / 8191.5 - 1.0;
    float s = (w & 1u) == 0u ? -1.0 : 1.0;
    return normalize(vec3(x, y, s * sqrt(sat(1.0 - x * x - y * y))));
}

// W travels in a float channel. Its own bit pattern would be a denormal for X
// codes below 256, and rasterizers that flush denormals (Mesa's llvmpipe, many
// GPUs) would store or fetch those as 0. So the stored float carries W with
// bit 29, always zero in W, set: its exponent field lies in 64 .. 127, every
// such pattern is a normal, positive, finite float below 2, and clearing the
// bit gives back exactly the 32 bits of W.
const uint NORMAL_STORE_BIT = 0x20000000u;

float StoreNormal(uint w)
{
    return uintBitsToFloat(w | NORMAL_STORE_BIT);
}

uint LoadNormal(float stored)
{
    return floatBitsToUint(stored) & ~NORMAL_STORE_BIT;
}
