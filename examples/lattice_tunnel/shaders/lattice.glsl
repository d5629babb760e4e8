// The lattice: shapes repeated in every cell of an endless grid, joined by
// thin glowing bars, found by sphere tracing. Writes the target "scene":
// the colour into its first image, and the surface's normal and distance
// from the camera into its second, which the shade pass turns into fog and
// outlines.

uniform sampler2D uImages[1];  // the pattern (see pattern.glsl)

// The scene's tracks (timeline.toml).
uniform float uHue;    // the lattice's colour, around the wheel
uniform float uMorph;  // 0 spheres, 1 rounded boxes, or anything between
uniform float uPulse;  // how far the shapes swell on each beat

layout(location = 1) out vec4 outColor1;

const float Cell = 4.0;  // the grid's spacing, in world units
const float Far = 60.0;  // nothing is looked for further away
const float BarRadius = 0.1;

ivec3 CellOf(vec3 p)
{
    return ivec3(floor(p / Cell + 0.5));
}

vec3 InCell(vec3 p)
{
    return p - Cell * vec3(CellOf(p));
}

float RoundedBox(vec3 p, vec3 halfSize, float rounding)
{
    vec3 q = abs(p) - halfSize + rounding;
    return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0) - rounding;
}

// The distance from p to the shape of its cell. The shapes stay well inside
// their cells (at most 1.35 of the 2 units to a border), so that the field,
// which ignores the neighbours' shapes, is never far off.
float ShapeDistance(vec3 p)
{
    vec3 q = InCell(p);
    float size = 0.7 + 0.4 * Random(CellOf(p)) + 0.25 * uPulse * Beat();
    float sphere = length(q) - size;
    float box = RoundedBox(q, vec3(0.8 * size), 0.2);
    return mix(sphere, box, uMorph);
}

// The bars run along the three axes through the centres of the cells.
float BarDistance(vec3 p)
{
    vec3 q = InCell(p);
    return min(min(length(q.xy), length(q.yz)), length(q.zx)) - BarRadius;
}

float Field(vec3 p)
{
    return min(ShapeDistance(p), BarDistance(p));
}

vec3 NormalAt(vec3 p)
{
    const vec2 e = vec2(0.002, 0.0);
    return normalize(vec3(Field(p + e.xyy) - Field(p - e.xyy),
                          Field(p + e.yxy) - Field(p - e.yxy),
                          Field(p + e.yyx) - Field(p - e.yyx)));
}

// How far along the ray the first surface lies; Far when there is none.
// Each step goes as far as the field says is free, a little less because
// the cells' shapes differ and the field is not exact across their borders.
float Trace(vec3 origin, vec3 direction)
{
    float t = 0.0;
    for (int i = 0; i < STEPS; ++i)
    {
        float d = Field(origin + t * direction);
        if (d < 0.001 * t || t > Far) break;
        t += 0.9 * d;
    }
    return min(t, Far);
}

// The pattern's noise wrapped around a surface, seen along the axis the
// surface faces most.
float Grain(vec3 p, vec3 n)
{
    vec3 w = pow(abs(n), vec3(4.0));
    w /= w.x + w.y + w.z;
    return w.x * texture(uImages[0], p.yz * 0.15).g + w.y * texture(uImages[0], p.zx * 0.15).g +
           w.z * texture(uImages[0], p.xy * 0.15).g;
}

// Light that reaches a point past the surfaces near it: 1 in the open, less
// in corners. Five looks along the normal.
float Openness(vec3 p, vec3 n)
{
    float hidden = 0.0;
    for (int i = 1; i <= 5; ++i)
    {
        float reach = 0.15 * float(i);
        hidden += (reach - Field(p + reach * n)) / reach;
    }
    return clamp(1.0 - 0.25 * hidden, 0.0, 1.0);
}

// A third of the way round the wheel from the shapes: a colour that stands
// apart from theirs without fighting it.
vec3 BarColour()
{
    return mix(Hue(uHue + 0.33), vec3(1.0), 0.2);
}

vec3 Sky(vec3 direction)
{
    return mix(vec3(0.01, 0.01, 0.02), BarColour() * 0.08, 0.5 + 0.5 * direction.y);
}

void main()
{
    vec3 origin = CameraPosition();
    vec3 direction = CameraDirection(TargetUV());
    float t = Trace(origin, direction);
    if (t >= Far)
    {
        outColor0 = vec4(Sky(direction), 1.0);
        outColor1 = vec4(-direction, Far);
        return;
    }
    vec3 p = origin + t * direction;
    vec3 n = NormalAt(p);
    const vec3 toLight = normalize(vec3(0.4, 0.8, -0.45));
    float diffuse = max(dot(n, toLight), 0.0);
    float facing = 1.0 - max(dot(n, -direction), 0.0);
    float open = Openness(p, n);

    vec3 colour;
    if (BarDistance(p) < ShapeDistance(p))
    {
        // The bars light up on the beat: bright enough to feed the glow.
        colour = BarColour() * (0.5 + 1.5 * uPulse * Beat());
    }
    else
    {
        vec3 albedo = mix(Hue(uHue + 0.12 * Random(CellOf(p))), vec3(0.9), 0.35) * (0.55 + 0.45 * Grain(p, n));
        colour = albedo * (0.9 * diffuse + 0.15 * open * (0.6 + 0.4 * n.y));
        colour += 0.5 * pow(facing, 4.0) * BarColour();  // a rim of the bars' light
    }
    outColor0 = vec4(colour, 1.0);
    outColor1 = vec4(n, t);
}
