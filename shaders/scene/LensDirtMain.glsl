// The lens-dirt image, drawn once in the precalc frame at the screen's size:
// a thousand soft coloured spots (discs, about one in five a hexagon, about
// one in four only an outline) laid out in height-normalised coordinates, over
// a faint blue tint and a noise haze. The bloom composite uses its rgb as a
// per-channel blend weight; alpha is 1 plus the haze and is not read.
//
// Summing all thousand spots at every pixel takes seconds on a software
// renderer, yet a spot adds exactly 0 outside its shape (or its ring), and
// most pixels lie inside only a few. So the program runs twice in the precalc
// frame. First, with uBuildSpotLists non-zero, into a small fixed-size target:
// for each cell of a grid over the plane, the indices of the spots that can
// reach into the cell, in increasing order. Then, with uBuildSpotLists 0, into
// the image, reading those lists as uImages[0]: each pixel adds up only its
// cell's spots, in the same order, and so gets the same sum. A cell with more
// spots than its list holds is marked, and its pixels add up all of them.

// Compile-time settings. The spot-list target in the render graph is
// GRID_CELLS.x * LIST_TEXELS wide and GRID_CELLS.y high.
const int SPOT_COUNT = 1000;
// Square cells over [-2.25, 2.25] x [-1, 1]. Every screen's y lies in (-1, 1),
// while x grows with the aspect; spot centres lie in [-2, 2)^2 and no spot
// reaches 0.25 from its centre, so every spot that can show lies inside. The
// outer columns still reach on to infinity: every pixel of a very wide screen
// has a cell, and no spot is left out of a list, wherever it lies.
const vec2 GRID_LOW = vec2(-2.25, -1.0);
const float CELL_SIZE = 0.1;
const ivec2 GRID_CELLS = ivec2(45, 20);
const float OUTER_CELL_EDGE = 1.0e6;  // beyond any pixel of the largest screen
// Spot indices per cell, four to a texel along x. The busiest cell holds 11.
const int LIST_SLOTS = 16;
const int LIST_TEXELS = LIST_SLOTS / 4;
const float LIST_END = -1.0;       // after the last index of a list that is not full
const float LIST_OVERFLOW = -2.0;  // in every slot of a cell with more spots than slots
const float REACH_MARGIN = 0.001;  // far above the rounding of positions near 1

// Non-zero in the pass that fills the spot lists; 0 in the pass that draws.
uniform float uBuildSpotLists;

struct Spot
{
    vec2 centre;
    float radius;
    bool hexagon;
    float angle;      // the hexagon's turn
    bool outline;
    float sharpness;  // how steeply the edge fades in
    vec3 colour;
};

// Spot i of the layout. The hashes only read their arguments, so whichever
// fields a caller leaves unused cost nothing after inlining.
Spot SpotAt(float i)
{
    Spot s;
    s.radius = cub(h1(i * 2.2 - 1000.0) + 0.2) * 0.1 + 0.05;
    s.centre = h2(i * 0.8 + 2000.0) * 4.0 - 2.0;
    s.hexagon = h1(i * 0.22 + 1500.0) > 0.8;
    s.angle = h1(i);
    s.outline = h1(i * 0.12 + 40.0) > 0.75;
    s.sharpness = 30.0 + 30.0 * h1(i * PI - 2000.0);
    vec4 cl = h4(i);
    s.colour = hsv2rgb(fract(cub(cl.x * 0.8) + 0.1), cl.y * cl.z * 0.6, cub(cl.w) / (0.5 + s.radius * 80.0));
    return s;
}

// How much of the spot's colour reaches b: 0 wherever d is not positive,
// that is outside the disc or hexagon, or outside an outline's ring of
// half-width 0.1 r on the edge.
float SpotCover(Spot s, vec2 b)
{
    vec2 c = b - s.centre;
    float d;
    if (s.hexagon)
    {
        pR(c, s.angle);
        d = -fHexagon(c, s.radius);
    }
    else
    {
        d = s.radius - length(c);
    }
    if (s.outline) d = (0.1 * s.radius - abs(d)) * 2.0;
    return sat(d * s.sharpness);
}

// A distance from the centre beyond which SpotCover is 0. A disc ends at its
// radius r. fHexagon(c, r) is the largest of six edge-line distances, each
// edge at most 0.289 t from the centre (t = r sqrt 2, the triangles' size),
// with neighbouring edge normals at most 60.06 degrees apart, so its corners
// lie within 1 / cos(30.03 deg) = 1.1551 times the edge distance. An outline
// ring adds 0.1 r to the edge distance.
float SpotReach(Spot s)
{
    const float HEXAGON_EDGE = 0.289 * sqrt(2.0);
    const float HEXAGON_CORNER = 1.156;
    float edge = s.hexagon ? HEXAGON_EDGE * s.radius : s.radius;
    if (s.outline) edge += 0.1 * s.radius;
    return edge * (s.hexagon ? HEXAGON_CORNER : 1.0) + REACH_MARGIN;
}

ivec2 CellOf(vec2 b)
{
    return clamp(ivec2(floor((b - GRID_LOW) / CELL_SIZE)), ivec2(0), GRID_CELLS - 1);
}

// Slot n of a cell's list, LIST_END past the last slot.
float ListEntry(ivec2 cell, int n)
{
    int slot = min(n, LIST_SLOTS - 1);
    float entry = texelFetch(uImages[0], ivec2(cell.x * LIST_TEXELS + slot / 4, cell.y), 0)[slot % 4];
    return n < LIST_SLOTS ? entry : LIST_END;
}

// One texel of the spot lists: slots 4k to 4k + 3 of its cell's list. Every
// texel of a cell counts the same spots in the same order, so each picks its
// own four of them.
vec4 SpotListTexel(ivec2 texel)
{
    ivec2 cell = ivec2(texel.x / LIST_TEXELS, texel.y);
    int firstSlot = (texel.x % LIST_TEXELS) * 4;
    vec2 low = GRID_LOW + vec2(cell) * CELL_SIZE;
    vec2 high = low + CELL_SIZE;
    if (cell.x == 0) low.x = -OUTER_CELL_EDGE;
    if (cell.x == GRID_CELLS.x - 1) high.x = OUTER_CELL_EDGE;

    vec4 entries = vec4(LIST_END);
    int count = 0;
    for (int n = 0; n < SPOT_COUNT; ++n)
    {
        Spot s = SpotAt(float(n));
        vec2 gap = max(max(low - s.centre, s.centre - high), 0.0);
        if (length(gap) < SpotReach(s))
        {
            int slot = count - firstSlot;
            if (slot >= 0 && slot < 4) entries[slot] = float(n);
            ++count;
        }
    }
    return count > LIST_SLOTS ? vec4(LIST_OVERFLOW) : entries;
}

// The sum of every spot's colour times its cover at b, in increasing spot
// order: over the cell's list, or over all spots when the list overflowed.
vec3 SpotSum(vec2 b)
{
    ivec2 cell = CellOf(b);
    bool everySpot = ListEntry(cell, 0) == LIST_OVERFLOW;
    vec3 S = vec3(0.0);
    for (int n = 0; n < SPOT_COUNT; ++n)
    {
        float i = everySpot ? float(n) : ListEntry(cell, n);
        if (i < 0.0) break;
        Spot s = SpotAt(i);
        S += SpotCover(s, b) * s.colour;
    }
    return S;
}

void main()
{
    if (uBuildSpotLists != 0.0)
    {
        outColor0 = SpotListTexel(ivec2(gl_FragCoord.xy));
        return;
    }

    // Centred coordinates: y from -1 to 1, x by the aspect.
    vec2 b = (2.0 * gl_FragCoord.xy - uResolution) / uResolution.y;
    float v = 0.7 * perlin(16.0 * b + snoise(8.0 * b), 8, 2.0, 0.5) +
              0.35 * perlin(16.0 * b + snoise(16.0 * b), 8, 2.0, 0.5);

    vec3 S = SpotSum(b);

    float haze = sqr(sqr(sqr(v)));
    outColor0 = vec4(S.r + haze + 0.02 * (0.5 - 0.5 * S.r),
                     S.g + haze + 0.01 * (0.5 - 0.5 * S.g),
                     S.b + haze + 0.05 * (0.5 - 0.5 * S.g) + 0.01 * (0.5 - 0.5 * S.r),
                     1.0 + haze);
}

// No tracer in this program: a body for the header's one-argument field, which
// the header's Shadow calls but main never reaches.
float fField(vec3 p) { return 0.0; }
