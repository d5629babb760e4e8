// World A: two bands of dark city blocks, mirror images about x = 0, running
// endlessly along z, their walls dotted with rows of cyan-to-magenta windows.
// Every 200 units an octagonal tunnel crosses both bands along x (a door in
// each, held open out of sight), and a smaller one runs along z beneath the
// middle of each band. One octahedral light hangs at (0, 25, -150); the fog
// is a dark sky gradient, blacked out along the band tunnels.
//
// Ids: -1 the light and the door rings (emission in xyz), 0 city blocks (the
// folded cell-local point / 5), 1 tunnel walls (the folded cell-local point),
// 2 the door. The city is built at 1/greeble_scale and scaled up.

const float greeble_scale = 5.0;

// Folds x about the plane x = 0 onto the centre line of a band at |x| = 55.
#define FLIP(v) v = abs(v) - 55.0

float FogRemap(float fog)
{
    return fog;
}

vec3 FogColor(Ray ray, float fog)
{
    vec3 d = ray.direction;
    vec3 o = ray.origin;
    // The hit point, or the point FAR along a ray that hit nothing.
    vec3 s = o + d * fog * FAR;
    pMod(s.z, 200.0);
    FLIP(s.x);
    float tunnelMask = sat(length(vec2(s.x, s.y + 8.0)) - 8.0 +
                           8.0 * sat(0.5 - 0.005 * length(vec2(s.y, s.z)) + fog * (1.0 - abs(d.z) + sat(0.1 * o.y))));
    vec3 sky = mix(mix(vec3(0.04, 0.02, 0.05), vec3(0.05, 0.12, 0.15), smoothstep(-1.0, 0.2, d.y)), vec3(0.02, 0.06, 0.1),
                   smoothstep(0.0, 1.0, d.y));
    return tunnelMask * sky;
}

// The light: an octahedron with faces 3 from its centre, in unfolded world
// coordinates; a third of the distance to the face planes outside.
float fEmissive(vec3 p, out vec3 color)
{
    color = vec3(15.0, 5.0, 10.0) * 5.0;
    return dot(normalize(vec3(1.0)), abs(p - vec3(0.0, 25.0, -150.0))) / 3.0 - 1.0;
}

float fEmissive(vec3 p)
{
    vec3 color;
    return fEmissive(p, color);
}

float fField(vec3 p, out vec4 m)
{
    m = vec4(-1.0);
    float r = fEmissive(p, m.xyz);
    FLIP(p.x);
    vec3 op = p;
    float cz = pMod(p.z, 200.0);
    float sg = mod(cz, 2.0) == 1.0 ? -1.0 : 1.0;

    // City blocks: greeble pillars, cut down to stumps far from the camera,
    // kept inside the band and its bulge (towards x = 0 in even cells,
    // outwards in odd ones).
    vec3 q = p / greeble_scale;
    float g = fGreeble(q, 10.0, 4.0) * 0.9;
    g += smoothstep(20.0, 200.0, length(op.xz - uV[3].xz)) * (3.0 / greeble_scale) * smoothstep(-1.0, 1.0, q.y);
    float bb = min(fBoxChamfer(q.xz + vec2(4.0 * sg), vec2(0.0, 6.0)) - 4.0, abs(q.x) - 4.0);
    g = max(g, bb) * greeble_scale;
    fOpUnion(r, m, g, vec4(q, 0.0));

    // Tunnels carved out of everything: the cross tunnel along x through the
    // middle of each cell, the band tunnel along z under each band.
    float t = fBoxChamfer(p.yz, vec2(5.0)) - 5.0;
    t = min(t, fBoxChamfer(op.xy + vec2(0.0, 8.0), vec2(2.0)) - 2.0);
    fOpIntersection(r, m, -t, vec4(p, 1.0));

    // A door in each cross tunnel, sliding along z, clipped to the tunnels.
    vec4 door;
    float d = fDoor(vec3(p.z, p.y, p.x + 35.0 * sg), door);
    fOpUnion(r, m, max(t, d), door);
    return r;
}

// Near-black surfaces; all but upward-facing ones carry rows of windows, one
// hue and brightness per 4 x 0.5 cell of the facing plane (unfolded world
// coordinates, so the windows are not mirrored).
Material GetMaterial(Hit hit)
{
    Material tmp;
    if (DoorMaterial(hit, tmp)) return tmp;
    if (int(hit.materialId.w) == -1) return Material(vec3(0.0), hit.materialId.xyz, 0.0, 0.0, 0.0, 0.0, 0.0);
    vec3 additive = vec3(0.0);
    if (hit.normal.y < 0.9)
    {
        vec2 w = projectTri(hit.point, hit.normal);
        vec2 rnd = h2(floor(w * vec2(0.25, 2.0)));
        additive = mix(vec3(0.0, 1.0, 1.0), vec3(1.0, 0.0, 1.0), rnd.x) * quad(rnd.y) * quad(max(0.0, sin(TAU * w.y)));
    }
    return Material(vec3(0.01), additive, 0.0, 0.0, 0.0, 0.0, 0.0);
}

// The light alone, in its full colour (not times the albedo), falling off as
// 1 / (1 + dE)^2.
vec3 Lighting(LightData data)
{
    const float h = 2.0 * EPSILON;
    vec3 P = data.hit.point;
    vec3 cl;
    float dE = fEmissive(P, cl);
    vec3 nE = normalize(vec3(fEmissive(P + vec3(h, 0.0, 0.0)), fEmissive(P + vec3(0.0, h, 0.0)),
                             fEmissive(P + vec3(0.0, 0.0, h))) - dE);
    return cl * sat(dot(data.hit.normal, -nE)) / sqr(1.0 + dE);
}

// Forward differences of the field.
vec3 Normal(Hit hit)
{
    const float h = 2.0 * EPSILON;
    vec3 P = hit.point;
    float d = fField(P);
    return normalize(vec3(fField(P + vec3(h, 0.0, 0.0)), fField(P + vec3(0.0, h, 0.0)), fField(P + vec3(0.0, 0.0, h))) - d);
}
