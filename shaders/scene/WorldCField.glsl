// World C: an endless octagonal tunnel along +z threaded every 20 units by
// thin glowing rectangular loops, with the sliding door across it at z = 220.
// In the dark mode (uFogMode 0) two lights in the door's colour stand before
// the door and the fog is black; as uFogMode rises the fog turns white, thins
// near the camera and a shadowed sun replaces the door lights.
//
// Ids: -1 glowing loops and door rings (emission in xyz), 1 tunnel wall
// (world position), 2 the door (its leaf-frame point, see DoorObject).
// The loops flicker with the red channel of the noise texture on uImages[3].

uniform float uFlicker;
uniform float uFogMode;

const float doorPosZ = 220.0;

float FogRemap(float fog)
{
    return mix(fog, quad(fog), uFogMode);
}

vec3 FogColor(Ray ray, float fog)
{
    return mix(vec3(0.0), vec3(1.0), uFogMode);
}

// The loop of the 20-unit cell around p (loop k in the plane z = 20k): a tube
// of radius 0.01 running 0.4 outside a random rectangle. Its colour is blue or
// magenta by the cell's parity once the door opens (the door's colour while it
// is shut), times the flicker.
float fEmissive(vec3 p, out vec3 color)
{
    float cell = pMod(p.z, 20.0);
    vec3 base = mod(cell, 2.0) == 1.0 ? vec3(0.1, 1.0, 2.0) * 8.0 : vec3(1.0, 0.1, 2.0) * 8.0;
    color = mix(uDoorColor, base, sat(uDoorAnimation));
    // The texture has a single level, so the explicit level 0 is the same
    // filtered lookup as texture() and needs no derivatives inside the march.
    // Where it reads comes from the picture's size, not the target's: a
    // smaller level flickers as the full size does.
    vec2 shown = uResolution / uLevelScale;
    float T = textureLod(uImages[3], vec2(uBeats / shown.x * 32.0, cell / shown.y * 8.0), 0.0).r;
    color *= mix(1.0, quad(T), uFlicker);
    vec2 size = h2(cell) * 4.0 + 1.0;
    if (size.x > size.y)
        size.x += 4.0;
    else
        size.y += 4.0;
    float B = fBoxRound(p.xy, size);
    return length(vec2(B - 0.4, p.z)) - 0.01;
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
    // The tunnel: a regular octagon of side 10, solid outside.
    float wall = -(fBoxChamfer(p.xy, vec2(5.0)) - 5.0);
    fOpUnion(r, m, wall, vec4(p, 1.0));
    p.z -= doorPosZ;
    vec4 door;
    fOpUnion(r, m, fDoor(p, door), door);
    return r;
}

Material GetMaterial(Hit hit)
{
    Material tmp;
    if (DoorMaterial(hit, tmp)) return tmp;
    if (int(hit.materialId.w) == -1) return Material(vec3(0.0), hit.materialId.xyz, 0.0, 0.0, 0.0, 0.0, 0.0);
    return Material(vec3(0.2), vec3(0.0), 0.0, 0.0, 0.25, 1.0, 0.0);
}

// The nearest loop lights every point in its current colour (not times the
// albedo), falling off with the cube of 1 + its distance; then the door
// lights or the sun.
vec3 Lighting(LightData data)
{
    const float h = 2.0 * EPSILON;
    vec3 P = data.hit.point;
    vec3 N = data.hit.normal;
    vec3 cl;
    float dE = fEmissive(P, cl);
    vec3 nE = normalize(vec3(fEmissive(P + vec3(h, 0.0, 0.0)), fEmissive(P + vec3(0.0, h, 0.0)),
                             fEmissive(P + vec3(0.0, 0.0, h))) - dE);
    vec3 light = cl * sat(dot(N, -nE)) / cub(1.0 + dE);
    if (uFogMode < 0.001)
    {
        light += PointLight(data, vec3(4.0, 10.0, doorPosZ - 5.0), uDoorColor * 10.0);
        light += PointLight(data, vec3(-4.0, 10.0, doorPosZ - 5.0), uDoorColor * 10.0);
    }
    else
    {
        vec3 sunDir = normalize(vec3(0.5, sin(1.2), cos(1.2)));
        light += uFogMode * DirectionalLight(data, sunDir, vec3(1.0), shadowArgs());
    }
    return light;
}

// Forward differences of the field.
vec3 Normal(Hit hit)
{
    const float h = 2.0 * EPSILON;
    vec3 P = hit.point;
    float d = fField(P);
    return normalize(vec3(fField(P + vec3(h, 0.0, 0.0)), fField(P + vec3(0.0, h, 0.0)), fField(P + vec3(0.0, 0.0, h))) - d);
}
