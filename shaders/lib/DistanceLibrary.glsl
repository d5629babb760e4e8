// Signed distance fields: primitives centred at the origin (negative inside),
// domain operators that fold a point into one cell of a repetition and return
// the cell index, combination operators (with a material vector carried along
// the winning distance, or blended), and the greeble surface. Pure functions,
// each after everything it calls. Some primitives are bounds rather than exact
// distances (never larger than the true distance): the cheap largest-axis and
// plane forms. Sizes named s are half-extents and r radii in the primitives;
// in the domain operators s is the full cell size, and cell k covers
// [(k - 0.5) s, (k + 0.5) s).

// ---- Primitives ----

float fTube(vec2 p, float r)
{
    return length(p) - r;
}

float fSphere(vec3 p, float r)
{
    return length(p) - r;
}

float fSlab(float p, float s)
{
    return abs(p) - s;
}

float fBox(vec2 p, vec2 s)
{
    return vmax(abs(p) - s);
}

float fBox(vec3 p, vec3 s)
{
    return vmax(abs(p) - s);
}

// Octahedron whose faces lie at distance s from the centre.
float fDiamond(vec3 p, float s)
{
    return dot(abs(p), normalize(vec3(1.0))) - s;
}

// Outside, the L1 norm of the excess over the half-extents, scaled by 1/sqrt(2)
// (1/sqrt(3) in 3D): level sets are boxes with 45-degree cut corners.
float fBoxChamfer(vec2 p, vec2 s)
{
    vec2 q = abs(p) - s;
    vec2 e = max(q, 0.0);
    return (e.x + e.y) * 0.70710678 + vmax(q - e);
}

// Exact Euclidean distance outside.
float fBoxRound(vec2 p, vec2 s)
{
    vec2 q = abs(p) - s;
    return vmax(q) > 0.0 ? length(max(q, 0.0)) : vmax(q);
}

float fBoxChamfer(vec3 p, vec3 s)
{
    vec3 q = abs(p) - s;
    vec3 e = max(q, 0.0);
    return (e.x + e.y + e.z) * 0.57735027 + vmax(q - e);
}

float fBoxRound(vec3 p, vec3 s)
{
    vec3 q = abs(p) - s;
    return vmax(q) > 0.0 ? length(max(q, 0.0)) : vmax(q);
}

// Torus around the z axis: tube radius a first, ring radius r second.
float fTorus(vec3 p, float a, float r)
{
    return length(vec2(length(p.xy) - r, p.z)) - a;
}

// Ring of rectangular cross-section around the z axis: ring radius r,
// half-extents s.x across the ring and s.y along z.
float fSquareTorus(vec3 p, vec2 s, float r)
{
    return fBox(vec2(fTube(p.xy, r), p.z), s);
}

// On the y axis: radius r, half-height h.
float fCylinder(vec3 p, float r, float h)
{
    return max(fTube(p.xz, r), fSlab(p.y, h));
}

// On the y axis: the segment from y = -h to y = h, radius r.
float fCapsule(vec3 p, float r, float h)
{
    p.y = max(0.0, abs(p.y) - h);
    return length(p) - r;
}

// Equilateral triangle of side about r centred on its incentre, flat edge up
// on y = 0.289 r, apex down. A is the midpoint of the right slanted edge (of
// the triangle of side 1) and B its outward normal; abs(x) folds the left edge
// onto the right one.
float fTriangle(vec2 p, float r)
{
    vec2 A = vec2(0.25, -0.144);
    vec2 B = normalize(A);
    return max(dot(vec2(abs(p.x), p.y) - A * r, B), p.y - 0.289 * r);
}

// Regular hexagon: two opposite triangles on the swapped coordinates; edges
// about 0.408 s from the centre facing +-x, corners on the y axis.
float fHexagon(vec2 p, float s)
{
    float t = s * sqrt(2.0);
    return max(fTriangle(p.yx, t), fTriangle(-p.yx, t));
}

// ---- Domain operators ----
// Each replaces the point by its coordinate inside the cell, in [-s/2, s/2),
// and returns the cell index as whole numbers held in floats.
//
// The mirrored operators take the parity of the cell index, and the polar ones
// reduce the sector index modulo the count, the floored way: a negative index
// has the parity and remainder of the index a whole period above it (-1 is
// odd, -1 in 8 sectors is sector 7). Mirroring therefore alternates across
// index 0 as it does everywhere else, and the vector forms blend with weights
// of exactly 0 or 1. A count below 1 reduces modulo 1: the whole plane is
// sector 0 then.

#define PMOD(P, S) P pMod(inout P p, S s) { P o = floor(p / s + 0.5); p = (fract(p / s + 0.5) - 0.5) * s; return o; }
PMOD(float, float)
PMOD(vec2, float)
PMOD(vec2, vec2)
PMOD(vec3, float)
PMOD(vec3, vec3)
#undef PMOD

// n equal sectors around the origin. The angle is measured from +y towards +x;
// the point is rebuilt with its angle measured from +x, so every sector's
// centre line lands on the +x axis (sector 0 swaps the input's components).
float pModPolar(inout vec2 x, float n)
{
    float a = atan(x.x, x.y);
    float b = length(x);
    float c = pMod(a, TAU / n);
    x = vec2(cos(a), sin(a)) * b;
    int k = int(c);
    int m = max(int(n), 1);
    return float(k >= 0 ? k % m : m - 1 - (-k - 1) % m);
}

float pModMirror(inout float x, float s)
{
    float c = pMod(x, s);
    if ((int(c) & 1) == 1) x = -x;
    return c;
}

vec2 pModMirror(inout vec2 x, vec2 s)
{
    vec2 c = pMod(x, s);
    x = mix(x, -x, vec2(ivec2(c) & 1));
    return c;
}

vec3 pModMirror(inout vec3 x, vec3 s)
{
    vec3 c = pMod(x, s);
    x = mix(x, -x, vec3(ivec3(c) & 1));
    return c;
}

// As pModPolar, with every odd sector mirrored: a seamless kaleidoscope for a
// whole even count.
float pModPolarMirror(inout vec2 x, float n)
{
    float a = atan(x.x, x.y);
    float b = length(x);
    float c = pMod(a, TAU / n);
    if ((int(c) & 1) == 1) a = -a;
    x = vec2(cos(a), sin(a)) * b;
    int k = int(c);
    int m = max(int(n), 1);
    return float(k >= 0 ? k % m : m - 1 - (-k - 1) % m);
}

// ---- Combinations carrying a material ----
// a and m are the running distance and material, b and n the candidate; on a
// tie the running ones stay.

void fOpUnion(inout float a, inout vec4 m, float b, vec4 n)
{
    if (b < a)
    {
        a = b;
        m = n;
    }
}

void fOpIntersection(inout float a, inout vec4 m, float b, vec4 n)
{
    if (b > a)
    {
        a = b;
        m = n;
    }
}

void fOpDifference(inout float a, inout vec4 m, float b, vec4 n)
{
    if (-b > a)
    {
        a = -b;
        m = n;
    }
}

// ---- Blended combinations ----
// r is the size of the blend; fOpUnionSoft needs r > 0.

float fOpUnionRound(float a, float b, float r)
{
    return max(r, min(a, b)) - length(max(vec2(r - a, r - b), 0.0));
}

float fOpUnionChamfer(float a, float b, float r)
{
    return min(a, min(b, (a + b - r) * sqrt(0.5)));
}

float fOpIntersectionRound(float a, float b, float r)
{
    return min(-r, max(a, b)) + length(max(vec2(r + a, r + b), 0.0));
}

float fOpIntersectionChamfer(float a, float b, float r)
{
    return max(a, max(b, (a + b + r) * sqrt(0.5)));
}

float fOpDifferenceRound(float a, float b, float r)
{
    return fOpIntersectionRound(a, -b, r);
}

float fOpDifferenceChamfer(float a, float b, float r)
{
    return fOpIntersectionChamfer(a, -b, r);
}

float fOpUnionSoft(float a, float b, float r)
{
    return min(a, b) - sqr(max(r - abs(a - b), 0.0)) * 0.25 / r;
}

// ---- Surface detail ----

// Square columns of half-width 0.45 on a unit grid over the xz-plane, growing
// along +y to random heights up to h (the height is h * N^f, N a value noise
// of the cell). Never more than 0.6 - (the largest-axis distance from the cell
// centre), so that a tracer does not skip a column of the next cell, and never
// less than the height above y = h.
float fGreeble(vec3 p, float h, float f)
{
    vec2 cell = pMod(p.xz, vec2(1.0));
    float bounds = vmax(abs(p.xz));
    float N = snoise(snoise(cell / 2.0) * 4.0);
    float top = h * pow(N, f);
    float column = max(p.y - top, bounds - 0.45);
    float capped = min(0.6 - bounds, column);
    return max(p.y - h, capped);
}

// Solid cone on the y axis: base disc of the given radius at y = 0, apex at
// y = height.
float fCone(vec3 p, float radius, float height)
{
    vec2 q = vec2(length(p.xz), p.y);
    vec2 tip = q - vec2(0.0, height);
    vec2 mantleDir = normalize(vec2(height, radius));
    float mantle = dot(tip, mantleDir);
    float d = max(mantle, -q.y);
    float projected = dot(tip, vec2(mantleDir.y, -mantleDir.x));
    if (q.y > height && projected < 0.0) d = max(d, length(tip));
    if (q.x > radius && projected > length(vec2(height, radius))) d = max(d, length(q - vec2(radius, 0.0)));
    return d;
}
