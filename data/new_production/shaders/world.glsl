// The world. Each pixel sends a ray from the camera and walks it through a
// distance field until it touches a shape (sphere tracing), then lights the
// point it found: a sun with soft shadows, the sky's light from above, and
// the glowing ring's light when it flashes. It writes linear light, before
// any tone mapping: values above 1 are wanted, the bloom feeds on them.

// Driven by the timeline (timeline.toml), one track each.
uniform float uFlash;  // 1 on a hit, falling to 0 before the next: the ring's burst
uniform vec3 uSun;     // the direction towards the sun (any length)

// How many steps a ray may take. production.toml sets it with `defines`;
// this fallback serves whoever compiles the file without them.
#ifndef STEPS
#define STEPS 80
#endif

const float FAR = 40.0;  // a ray that gets this far sees the sky
const float TAU = 6.2831853;

// The material numbers that the field gives beside the distance.
const float GROUND = 0.0;
const float BALL = 1.0;
const float RING = 2.0;
const float BLOCK = 3.0;

// ---- Shapes: the distance from p to the surface, negative inside ----

float Sphere(vec3 p, float radius)
{
    return length(p) - radius;
}

// A box reaching `halfSize` from its centre, its edges rounded by `round`.
float RoundBox(vec3 p, vec3 halfSize, float round)
{
    vec3 outside = abs(p) - (halfSize - round);
    return length(max(outside, 0.0)) + min(max(outside.x, max(outside.y, outside.z)), 0.0) - round;
}

// A ring lying flat around the y axis: `radius` to the middle of its tube.
float Ring(vec3 p, float radius, float tube)
{
    return length(vec2(length(p.xz) - radius, p.y)) - tube;
}

// p turned by `angle` radians, in the plane of the two axes given.
vec2 Turned(vec2 p, float angle)
{
    float c = cos(angle), s = sin(angle);
    return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

// ---- The world: every shape in its place; the nearest one counts ----

// Each is (distance, material).
vec2 Nearer(vec2 a, vec2 b)
{
    return a.x < b.x ? a : b;
}

vec2 World(vec3 p)
{
    vec2 nearest = vec2(p.y, GROUND);  // the ground is the plane y = 0
    nearest = Nearer(nearest, vec2(Sphere(p - vec3(0.0, 1.0, 0.0), 1.0), BALL));

    // The ring circles the ball, tipped over, and turns once every 16 beats:
    // anything that reads uBeats moves with the music.
    vec3 r = p - vec3(0.0, 1.0, 0.0);
    r.xy = Turned(r.xy, 0.4);
    r.xz = Turned(r.xz, uBeats * TAU / 16.0);
    r.y -= 0.15 * sin(atan(r.z, r.x) * 3.0);  // a gentle wave along it
    nearest = Nearer(nearest, vec2(Ring(r, 1.7, 0.07), RING));

    vec3 b = p - vec3(2.7, 0.7, 1.2);
    b.xz = Turned(b.xz, 0.6);
    nearest = Nearer(nearest, vec2(RoundBox(b, vec3(0.7), 0.1), BLOCK));

    nearest = Nearer(nearest, vec2(Sphere(p - vec3(-2.2, 0.45, 1.6), 0.45), BLOCK));
    return nearest;
}

// The surface's direction at p: how the distance changes along each axis.
vec3 Normal(vec3 p)
{
    const vec2 e = vec2(0.001, 0.0);
    return normalize(vec3(World(p + e.xyy).x - World(p - e.xyy).x,
                          World(p + e.yxy).x - World(p - e.yxy).x,
                          World(p + e.yyx).x - World(p - e.yyx).x));
}

// How far along the ray the first surface lies, and its material. The field
// promises that nothing is nearer than its distance, so the ray may always
// jump that far. A ray that runs out of steps near a surface (skimming the
// ground far off) counts as touching it.
vec2 Trace(vec3 origin, vec3 direction)
{
    float along = 0.0;
    vec2 near = vec2(FAR, -1.0);
    for (int i = 0; i < STEPS; ++i) {
        near = World(origin + direction * along);
        if (near.x < 0.0005 * along || along > FAR) break;
        along += near.x;
    }
    return along < FAR ? vec2(along, near.y) : vec2(FAR, -1.0);
}

// How much of the sun reaches p, from 0 to 1. The walk towards the sun
// notes how close it passes to any surface, relative to how far it has
// gone: a near miss gives the shadow its soft edge. It starts a little
// way out, or a curved surface would shade itself where the sun grazes it.
float Sunlit(vec3 p, vec3 toSun)
{
    float lit = 1.0;
    float along = 0.1;
    for (int i = 0; i < 28; ++i) {
        float gap = World(p + toSun * along).x;
        lit = min(lit, 10.0 * gap / along);
        along += clamp(gap, 0.03, 0.6);
        if (lit < 0.01 || along > 10.0) break;
    }
    return smoothstep(0.0, 1.0, lit);
}

// How open the space above p is, 1 for nothing near: a few points along the
// normal, each as far from every surface as from p in the open. Creases
// and the ground under the shapes come out darker.
float Openness(vec3 p, vec3 n)
{
    float closed = 0.0;
    float weight = 1.0;
    for (int i = 1; i <= 4; ++i) {
        float h = 0.1 * float(i);
        closed += weight * (h - World(p + n * h).x);
        weight *= 0.6;
    }
    return clamp(1.0 - 2.5 * closed, 0.0, 1.0);
}

// The sun's colour: warmer the lower it stands.
vec3 SunColour(vec3 toSun)
{
    return mix(vec3(2.6, 1.4, 0.7), vec3(2.4, 2.2, 1.9), smoothstep(0.15, 0.7, toSun.y));
}

vec3 Sky(vec3 direction, vec3 toSun)
{
    float up = clamp(direction.y, 0.0, 1.0);
    vec3 sky = mix(vec3(0.9, 0.7, 0.55), vec3(0.1, 0.22, 0.55), pow(up, 0.45));
    float towardsSun = max(dot(direction, toSun), 0.0);
    return sky + SunColour(toSun) * (0.25 * pow(towardsSun, 6.0) + 8.0 * pow(towardsSun, 800.0));
}

// The ring's colour when it glows; the flash makes it many times brighter.
vec3 RingGlow()
{
    return vec3(0.25, 0.75, 1.0) * (1.2 + 8.0 * uFlash);
}

// A surface's own colour.
vec3 Albedo(vec3 p, float material)
{
    if (material == BALL) return vec3(0.9, 0.25, 0.12);
    if (material == BLOCK) return vec3(0.72, 0.7, 0.64);
    // The ground: tiles of a metre in two greys, with thin seams between.
    vec2 tile = floor(p.xz);
    float checker = mod(tile.x + tile.y, 2.0);
    vec2 inTile = fract(p.xz);
    float seam = smoothstep(0.0, 0.03, min(min(inTile.x, 1.0 - inTile.x), min(inTile.y, 1.0 - inTile.y)));
    return mix(vec3(0.08), mix(vec3(0.34, 0.35, 0.37), vec3(0.17, 0.18, 0.2), checker), seam);
}

vec3 Shade(vec3 p, vec3 direction, float material, vec3 toSun)
{
    if (material == RING) return RingGlow();
    vec3 n = Normal(p);
    vec3 albedo = Albedo(p, material);
    float open = Openness(p, n);

    // The sun, where nothing stands in its way.
    float sunlit = Sunlit(p + n * 0.02, toSun);
    vec3 light = SunColour(toSun) * max(dot(n, toSun), 0.0) * sunlit;
    // The sky, from above: more on faces that look up.
    light += vec3(0.16, 0.22, 0.34) * (0.55 + 0.45 * n.y) * open;
    // The ring, a light of its own near the ball: unshadowed, fading with
    // the distance from the ball's centre.
    vec3 toRing = vec3(0.0, 1.0, 0.0) - p;
    float ringDistance = max(length(toRing) - 1.0, 0.0);
    light += RingGlow() * 0.5 * open / (1.0 + 1.5 * ringDistance * ringDistance);

    vec3 colour = albedo * light;
    // A highlight towards the sun, and the sky seen in the surface at a
    // glancing angle (the ball is glossier than the rest).
    float shine = material == BALL ? 120.0 : 24.0;
    vec3 halfway = normalize(toSun - direction);
    colour += SunColour(toSun) * sunlit * pow(max(dot(n, halfway), 0.0), shine) * (shine / 100.0);
    float glance = pow(1.0 - max(dot(n, -direction), 0.0), 5.0);
    colour += Sky(reflect(direction, n), toSun) * (0.04 + 0.4 * glance) * open;
    return colour;
}

void main()
{
    vec3 origin = CameraPosition();
    vec3 direction = CameraDirection(PixelUV());
    vec3 toSun = normalize(uSun);
    vec2 hit = Trace(origin, direction);
    vec3 sky = Sky(direction, toSun);
    vec3 colour = sky;
    if (hit.y >= 0.0) {
        colour = Shade(origin + direction * hit.x, direction, hit.y, toSun);
        // Haze: the farther, the more the sky's colour.
        colour = mix(colour, sky, 1.0 - exp(-0.0025 * hit.x * hit.x));
    }
    outColor = vec4(colour, 1.0);
}
