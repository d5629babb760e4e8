// Hashes and noise: pure functions of their arguments, reading no uniform and
// no texture. In order: the arithmetic hash h1..h4, value noise `snoise`
// (plain and tiled, 1 to 3 dimensions), cellular noise `worley` with its index
// wrap, the octave sums `perlin` (of value noise, despite the name) and
// `billows` (of cellular noise), and `voronoiFast`. Hash and value-noise
// results lie in [0, 1). The hash is built from products, sums and fract
// only, so its values depend on 32-bit rounding: the expressions below keep
// the order in which the textures and worlds were tuned.

// The core hash, one to four values from four floats. For a whole-number
// first component the first product is whole and that slot starts at 0.
vec4 h4(vec4 p)
{
    p = fract(p * vec4(1031.0, 0.1030, 0.0973, 0.1099));
    p += dot(p, p.wzxy + 19.19);
    return fract(vec4((p.x + p.y) * p.z, (p.x + p.z) * p.y, (p.y + p.z) * p.w, (p.z + p.w) * p.x));
}

// The other overloads expand their argument to four components (a float p to
// (p, p, p, p), (x, y) to (x, y, x, y), (x, y, z) to (x, y, z, x)) and keep
// the first N outputs of the core.
vec4 h4(float p) { return h4(vec4(p)); }
vec4 h4(vec2 p) { return h4(p.xyxy); }
vec4 h4(vec3 p) { return h4(p.xyzx); }

vec3 h3(float p) { return h4(vec4(p)).xyz; }
vec3 h3(vec2 p) { return h4(p.xyxy).xyz; }
vec3 h3(vec3 p) { return h4(p.xyzx).xyz; }
vec3 h3(vec4 p) { return h4(p).xyz; }

vec2 h2(float p) { return h4(vec4(p)).xy; }
vec2 h2(vec2 p) { return h4(p.xyxy).xy; }
vec2 h2(vec3 p) { return h4(p.xyzx).xy; }
vec2 h2(vec4 p) { return h4(p).xy; }

float h1(float p) { return h4(vec4(p)).x; }
float h1(vec2 p) { return h4(p.xyxy).x; }
float h1(vec3 p) { return h4(p.xyzx).x; }
float h1(vec4 p) { return h4(p).x; }

// Value noise: h1 at the lattice corners around v, blended along x, then y,
// then z with the smoothstep curve t * t * (3 - 2 t). The tiled forms scale v
// by the tile size s, wrap the corner indices modulo s (a whole-number s makes
// the noise repeat with period 1) and add the offset o before hashing.

float snoise(float v, float s, float o)
{
    v *= s;
    float i = floor(v);
    float t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    return mix(h1(mod(i, s) + o), h1(mod(i + 1.0, s) + o), t);
}

float snoise(vec2 v, vec2 s, float o)
{
    v *= s;
    vec2 i = floor(v);
    vec2 t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    return mix(mix(h1(mod(i, s) + o), h1(mod(i + vec2(1.0, 0.0), s) + o), t.x),
               mix(h1(mod(i + vec2(0.0, 1.0), s) + o), h1(mod(i + vec2(1.0, 1.0), s) + o), t.x), t.y);
}

float snoise(vec3 v, vec3 s, float o)
{
    v *= s;
    vec3 i = floor(v);
    vec3 t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    float z0 = mix(mix(h1(mod(i, s) + o), h1(mod(i + vec3(1.0, 0.0, 0.0), s) + o), t.x),
                   mix(h1(mod(i + vec3(0.0, 1.0, 0.0), s) + o), h1(mod(i + vec3(1.0, 1.0, 0.0), s) + o), t.x), t.y);
    float z1 = mix(mix(h1(mod(i + vec3(0.0, 0.0, 1.0), s) + o), h1(mod(i + vec3(1.0, 0.0, 1.0), s) + o), t.x),
                   mix(h1(mod(i + vec3(0.0, 1.0, 1.0), s) + o), h1(mod(i + vec3(1.0, 1.0, 1.0), s) + o), t.x), t.y);
    return mix(z0, z1, t.z);
}

float snoise(vec2 v, float s, float o) { return snoise(v, vec2(s), o); }
float snoise(vec3 v, float s, float o) { return snoise(v, vec3(s), o); }

float snoise(float v)
{
    float i = floor(v);
    float t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    return mix(h1(i), h1(i + 1.0), t);
}

float snoise(vec2 v)
{
    vec2 i = floor(v);
    vec2 t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    return mix(mix(h1(i), h1(i + vec2(1.0, 0.0)), t.x), mix(h1(i + vec2(0.0, 1.0)), h1(i + vec2(1.0, 1.0)), t.x), t.y);
}

float snoise(vec3 v)
{
    vec3 i = floor(v);
    vec3 t = v - i;
    t = t * t * (3.0 - 2.0 * t);
    float z0 = mix(mix(h1(i), h1(i + vec3(1.0, 0.0, 0.0)), t.x),
                   mix(h1(i + vec3(0.0, 1.0, 0.0)), h1(i + vec3(1.0, 1.0, 0.0)), t.x), t.y);
    float z1 = mix(mix(h1(i + vec3(0.0, 0.0, 1.0)), h1(i + vec3(1.0, 0.0, 1.0)), t.x),
                   mix(h1(i + vec3(0.0, 1.0, 1.0)), h1(i + vec3(1.0, 1.0, 1.0)), t.x), t.y);
    return mix(z0, z1, t.z);
}

// Lattice indices into [0, s): negative ones by one period only, which is all
// the tiled cellular noise needs (its indices never go below -1).
vec2 _wrap(vec2 v, vec2 s) { return mix(mod(v, s), v + s, lessThan(v, vec2(0.0))); }
vec3 _wrap(vec3 v, vec3 s) { return mix(mod(v, s), v + s, lessThan(v, vec3(0.0))); }

// Cellular noise: one random feature point per lattice cell; the result is
// the squared distance from v to the nearest one in the 3 x 3 (x 3) cells
// around v, then that point's cell. The search runs z, y, x from -1 to 1 and
// keeps the first of equal distances. The tiled forms hash the wrapped cell but
// measure with the unwrapped offset, so the pattern repeats with period 1.

vec4 worley(vec3 v, vec3 s)
{
    vec3 i = floor(v * s);
    vec3 t = fract(v * s);
    float m = 8.0;
    vec3 cell = vec3(0.0);
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
            {
                vec3 g = vec3(x, y, z);
                vec3 q = _wrap(i + g, s);
                vec3 r = g - t + h3(q);
                float d = dot(r, r);
                if (d < m)
                {
                    m = d;
                    cell = q;
                }
            }
    return vec4(m, cell);
}

vec4 worley(vec3 v, float s) { return worley(v, vec3(s)); }

vec3 worley(vec2 v, vec2 s)
{
    vec2 i = floor(v * s);
    vec2 t = fract(v * s);
    float m = 8.0;
    vec2 cell = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            vec2 g = vec2(x, y);
            vec2 q = _wrap(i + g, s);
            vec2 r = g - t + h2(q);
            float d = dot(r, r);
            if (d < m)
            {
                m = d;
                cell = q;
            }
        }
    return vec3(m, cell);
}

vec3 worley(vec2 v, float s) { return worley(v, vec2(s)); }

vec4 worley(vec3 v)
{
    vec3 i = floor(v);
    vec3 t = fract(v);
    float m = 8.0;
    vec3 cell = vec3(0.0);
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
            {
                vec3 g = vec3(x, y, z);
                vec3 q = i + g;
                vec3 r = g - t + h3(q);
                float d = dot(r, r);
                if (d < m)
                {
                    m = d;
                    cell = q;
                }
            }
    return vec4(m, cell);
}

vec3 worley(vec2 v)
{
    vec2 i = floor(v);
    vec2 t = fract(v);
    float m = 8.0;
    vec2 cell = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            vec2 g = vec2(x, y);
            vec2 q = i + g;
            vec2 r = g - t + h2(q);
            float d = dot(r, r);
            if (d < m)
            {
                m = d;
                cell = q;
            }
        }
    return vec3(m, cell);
}

// Octave sums: n octaves, the frequency multiplied by f and the weight by w
// from one octave to the next; the result is the weighted mean of the octaves
// (n must be at least 1). The plain sums scale the input; the tiled sums keep
// the input in one tile and raise the tile size instead, so with whole-number
// s and f every octave keeps period 1. Each family is written once as a
// template (on one line: GLSL 4.10 has no line continuation) and instantiated
// per type; the templates are dropped again afterwards.

#define FBM(T) float perlin(T v, int n, float f, float w) { float t = 0.0; float a = 0.0; float b = 1.0; for (int i = 0; i < n; ++i) { t += snoise(v) * b; a += b; b *= w; v *= f; } return t / a; }
#define FBM_TILED(T) float perlin(T v, T s, int n, float f, float w, float o) { v = mod(v, s); float t = 0.0; float a = 0.0; float b = 1.0; for (int i = 0; i < n; ++i) { t += snoise(v, s, o) * b; a += b; b *= w; s *= f; } return t / a; }

FBM(float)
FBM(vec2)
FBM(vec3)
FBM_TILED(float)
FBM_TILED(vec2)
float perlin(vec2 v, float s, int n, float f, float w, float o) { return perlin(v, vec2(s), n, f, w, o); }
FBM_TILED(vec3)
float perlin(vec3 v, float s, int n, float f, float w, float o) { return perlin(v, vec3(s), n, f, w, o); }

#undef FBM
#undef FBM_TILED

#define FBM(T) float billows(T v, int n, float f, float w) { float t = 0.0; float a = 0.0; float b = 1.0; for (int i = 0; i < n; ++i) { t += worley(v).x * b; a += b; b *= w; v *= f; } return t / a; }
#define FBM_TILED(T) float billows(T v, T s, int n, float f, float w) { v = mod(v, s); float t = 0.0; float a = 0.0; float b = 1.0; for (int i = 0; i < n; ++i) { t += worley(v, s).x * b; a += b; b *= w; s *= f; } return t / a; }

FBM(vec2)
FBM(vec3)
FBM_TILED(vec2)
float billows(vec2 v, float s, int n, float f, float w) { return billows(v, vec2(s), n, f, w); }
FBM_TILED(vec3)
float billows(vec3 v, float s, int n, float f, float w) { return billows(v, vec3(s), n, f, w); }

#undef FBM
#undef FBM_TILED

// The distance from x to the nearest border of its Voronoi cell (the feature
// points of 2D `worley`): the nearest point in the 3 x 3 cells, then the
// nearest bisector between it and the others. Returns (distance, the nearest
// point's cell, the vector from x to that point).
vec4 voronoiFast(vec2 x)
{
    vec2 i = floor(x);
    vec2 t = fract(x);
    vec2 mr = vec2(0.0);
    vec2 cell = vec2(0.0);
    float m = 8.0;
    for (int gy = -1; gy <= 1; ++gy)
        for (int gx = -1; gx <= 1; ++gx)
        {
            vec2 g = vec2(gx, gy);
            vec2 r = g + h2(i + g) - t;
            float d = dot(r, r);
            if (d < m)
            {
                m = d;
                mr = r;
                cell = i + g;
            }
        }
    float md = 8.0;
    for (int gy = -1; gy <= 1; ++gy)
        for (int gx = -1; gx <= 1; ++gx)
        {
            vec2 g = vec2(gx, gy);
            vec2 r = g + h2(i + g) - t;
            if (dot(mr - r, mr - r) > EPSILON)
                md = min(md, dot(0.5 * (mr + r), normalize(r - mr)));
        }
    return vec4(md, cell, mr);
}
