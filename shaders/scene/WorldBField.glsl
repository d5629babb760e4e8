// World B: a V-shaped valley along z whose slopes are covered with black
// blocks at two scales (the large ones glossy, the small ones with window rows
// that flash with uFlash), a row of white octahedra over the axis (small and
// high behind the moving light uLightPos, large and low ahead of it) and, in
// party mode, thin glowing triangles across the valley every 50 units. The
// nearest emissive, light or triangle, is the only light; the fog is black
// below the horizon and blue-grey above it.
//
// Ids: -1 the light and the triangles (emission in xyz), 0 small blocks,
// 1 large blocks (both with the point in the slope frame), 2 the octahedra
// (the point relative to the octahedron's centre). The door is not used here.

uniform vec3 uLightPos = vec3(0.0);
uniform vec3 uLightColor = vec3(9.0, 7.0, 8.0) * 5.0;
// Any value but 0 switches the triangles on.
uniform float uNeedsMoreParty = 0.0;

const float cellSize = 60.0;

float FogRemap(float fog)
{
    return fog;
}

vec3 FogColor(Ray ray, float fog)
{
    return mix(vec3(0.0), vec3(0.2, 0.3, 0.4), smoothstep(-0.2, 0.2, ray.direction.y));
}

// An octahedron whose faces lie size from its centre.
float fOctahedron(vec3 p, float size)
{
    return dot(normalize(vec3(1.0)), abs(p)) - size;
}

// The light octahedron and, in party mode, the triangle of the 50-unit cell
// (a tube of radius 0.1 along the outline, turned, sized and tinted by one
// random value per cell). Ties keep the light.
float fEmissive(vec3 p, out vec3 color)
{
    color = uLightColor;
    float r = fOctahedron(p - uLightPos, 3.0);
    float cell = pMod(p.z, 50.0);
    if (uNeedsMoreParty != 0.0)
    {
        float v = h1(cell);
        pR(p.xy, v * TAU);
        float R = 12.0 + cub(v) * 12.0;
        float tri = length(vec2(p.z, fTriangle(p.xy, R))) - 0.1;
        if (tri < r)
        {
            r = tri;
            color = vec3(2.0 * v, 1.0, 5.0);
        }
    }
    return r;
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
    vec3 op = p;

    // The slope frame: y' = 0 is the valley floor, blocks grow along y'.
    p.x = abs(p.x);
    pR(p.xy, 0.707);
    p.y += 20.0;
    float g = fGreeble(p, 4.0, 1.0) * 1.5;
    fOpUnion(r, m, g, vec4(p, 0.0));
    g = fGreeble(p / 5.0, 2.0, 2.0) * 5.0 * 0.9;
    fOpUnion(r, m, g, vec4(p, 1.0));

    // The octahedra row on the axis, one per cellSize of z.
    float cell = pMod(op.z, cellSize);
    float par = sat((cell - uLightPos.z / cellSize) * 0.25);
    op.y -= mix(35.0, 25.0, par);
    g = fOctahedron(op, mix(5.0, 25.0, par));
    fOpUnion(r, m, g, vec4(op, 2.0));
    return r;
}

// Brightness of the small blocks' window rows.
uniform float uFlash;

Material GetMaterial(Hit hit)
{
    int id = int(hit.materialId.w);
    if (id == -1) return Material(vec3(0.0), hit.materialId.xyz, 0.0, 0.0, 0.0, 0.0, 0.0);
    if (id == 0)
    {
        // Rows every 4 units of the facing plane's second coordinate, lit
        // over a third of each period; one hue and brightness per 4 x 0.5 cell.
        vec2 w = projectTri(hit.point, hit.normal);
        vec2 rnd = h2(floor(w * vec2(0.25, 2.0)));
        vec3 additive = mix(vec3(0.0, 1.0, 1.0), vec3(1.0, 0.0, 1.0), rnd.x) * quad(rnd.y) *
                        smoothstep(0.5, 0.6, sin(w.y * 0.25 * TAU)) * uFlash;
        return Material(vec3(0.0), additive, 0.0, 0.0, 0.0, 0.0, 0.0);
    }
    if (id == 1) return Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.0, 0.0, 0.0);
    return Material(vec3(1.0), vec3(0.0), 0.0, 0.0, 0.0, 0.0, 0.0);
}

// The nearest emissive lights the point from its direction, attenuated by
// 1 / (1 + dE)^2 inside the light model and scaled by 25 / (1 + dE)^2.
vec3 Lighting(LightData data)
{
    const float h = 2.0 * EPSILON;
    vec3 P = data.hit.point;
    vec3 cl;
    float dE = fEmissive(P, cl);
    vec3 nE = normalize(vec3(fEmissive(P + vec3(h, 0.0, 0.0)), fEmissive(P + vec3(0.0, h, 0.0)),
                             fEmissive(P + vec3(0.0, 0.0, h))) - dE);
    float falloff = sqr(1.0 + dE);
    return _DirectionalLight(data, -nE, cl, 1.0 / falloff) / (0.04 * falloff);
}

// Forward differences of the field.
vec3 Normal(Hit hit)
{
    const float h = 2.0 * EPSILON;
    vec3 P = hit.point;
    float d = fField(P);
    return normalize(vec3(fField(P + vec3(h, 0.0, 0.0)), fField(P + vec3(0.0, h, 0.0)), fField(P + vec3(0.0, 0.0, h))) - d);
}
