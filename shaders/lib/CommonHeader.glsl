#version 410
// The common header: the first fragment of every composed program. It fixes
// the language version, declares the uniforms the host sends to every pass,
// the colour output, the structures shared by the tracer, the worlds and the
// lighting, the camera rays, small maths, colour and texturing helpers, and
// then the lighting model with its soft shadow. It reads no texture and
// defines no main; every later fragment may use all of it.
//
// The one-argument field. `Shadow` below calls `float fField(vec3 p)`, which
// this header only declares: the tracer library defines it from the world's
// two-argument field. Mesa checks every call in the program text, reachable
// from main or not, so a program without the tracer library would fail to
// link on that declaration (and, in the reflection composites, on the world's
// `Normal`). Those programs therefore carry a trivial body of their own in
// their pass main (lens dirt, noise texture, reflection composite, copy,
// kaleidoscope, grading):
//     float fField(vec3 p) { return 0.0; }  // never reached: no tracer here
// No main of those programs reaches `Shadow` or `Normal`, so the body changes
// no image. The G-buffer and reflection mains must not define it: their
// programs get it from the tracer library.

const float EPSILON = 0.001;

uniform vec2 uResolution;
// The render size over the size the picture is shown at: 1 there, less at a
// smaller level of dynamic resolution. What is a length in the picture's
// pixels is this many of the target's pixels.
uniform vec2 uLevelScale = vec2(1.0);
uniform sampler2D uImages[10];
uniform float uBeats;
uniform float uSeconds;
uniform mat4 uV;
uniform mat4 uFrustum;

layout(location = 0) out vec4 outColor0;

struct Ray
{
    vec3 origin;
    vec3 direction;
};

struct Hit
{
    float totalDistance;
    vec3 point;
    vec3 normal;
    vec4 materialId;
};

struct Material
{
    vec3 albedo;
    vec3 additive;
    float specularity;
    float roughness;
    float reflectivity;
    float blur;
    float metallicity;
};

Material MixMaterial(Material a, Material b, float w)
{
    return Material(mix(a.albedo, b.albedo, w), mix(a.additive, b.additive, w), mix(a.specularity, b.specularity, w),
                    mix(a.roughness, b.roughness, w), mix(a.reflectivity, b.reflectivity, w), mix(a.blur, b.blur, w),
                    mix(a.metallicity, b.metallicity, w));
}

// The camera ray through uv of the screen, (0, 0) the lower-left corner and
// (1, 1) the upper-right: the frustum's corner directions blended, then turned
// into the world by the camera rotation (row vector times its upper 3 x 3).
Ray ScreenRayUV(vec2 uv)
{
    vec3 d = mix(mix(uFrustum[0].xyz, uFrustum[1].xyz, uv.x), mix(uFrustum[2].xyz, uFrustum[3].xyz, uv.x), uv.y);
    return Ray(uV[3].xyz, normalize(d * mat3(uV)));
}

Ray ScreenRay()
{
    return ScreenRayUV(gl_FragCoord.xy / uResolution);
}

#define sat(x) clamp(x, 0., 1.)

float vmax(vec2 v) { return max(v.x, v.y); }
float vmax(vec3 v) { return max(max(v.x, v.y), v.z); }
float vmax(vec4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }
float vmin(vec2 v) { return min(v.x, v.y); }
float vmin(vec3 v) { return min(min(v.x, v.y), v.z); }

// Turns p clockwise by a: (1, 0) by pi/2 becomes (0, -1).
void pR(inout vec2 p, float a)
{
    p = cos(a) * p + sin(a) * vec2(p.y, -p.x);
}

const float PI = 3.1415926535897;
const float TAU = PI + PI;

float sqr(float x) { return x * x; }
float cub(float x) { return sqr(x) * x; }
float quad(float x) { return sqr(sqr(x)); }

// uv in [0, 1]^2 to a unit direction: u around the y axis, v down from +y.
vec3 UvToSphere(vec2 uv)
{
    uv *= vec2(TAU, PI);
    vec4 s = sin(vec4(uv.x, uv.x + PI * 0.5, uv.y, uv.y + PI * 0.5));
    return vec3(s.y * s.z, s.w, s.x * s.z);
}

// The inverse of UvToSphere, with u in [-0.5, 0.5].
vec2 UvFromSphere(vec3 d)
{
    return vec2(atan(d.z, d.x) / TAU, acos(d.y) / PI);
}

vec3 rgb2hsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 rgb2hsv(float r, float g, float b) { return rgb2hsv(vec3(r, g, b)); }

vec3 hsv2rgb(vec3 c)
{
    return c.z * mix(vec3(1.0), sat(abs(fract(vec3(1.0, 2.0 / 3.0, 1.0 / 3.0) + c.x) * 6.0 - 3.0) - 1.0), c.y);
}

vec3 hsv2rgb(float h, float s, float v) { return hsv2rgb(vec3(h, s, v)); }

// Triplanar lookup: the three axis-aligned projections weighted by how much
// the normal faces each axis. A zero normal gives zero weights.
vec4 textureTri(sampler2D img, vec3 p, vec3 n)
{
    vec3 w = abs(n) / max(0.0001, abs(n.x) + abs(n.y) + abs(n.z));
    return texture(img, p.yz) * w.x + texture(img, p.xz) * w.y + texture(img, p.xy) * w.z;
}

// The same with the weights raised to the power k first (sharper seams). The
// normalisation skips a zero vector, so a zero normal gives zero weights here
// too instead of 0/0.
vec4 textureTri(sampler2D img, vec3 p, vec3 n, float k)
{
    vec3 w = pow(abs(n), vec3(k));
    float len2 = dot(w, w);
    w *= len2 > 0.0 ? inversesqrt(len2) : 0.0;
    w /= max(0.0001, w.x + w.y + w.z);
    return texture(img, p.yz) * w.x + texture(img, p.xz) * w.y + texture(img, p.xy) * w.z;
}

// Two planes only, the x- and z-facing ones (zy and xy coordinates).
vec4 textureTwo(sampler2D img, vec3 p, vec3 n)
{
    vec3 w = abs(n) / max(0.0001, abs(n.x) + abs(n.z));
    return texture(img, p.zy) * w.x + texture(img, p.xy) * w.z;
}

// The coordinates of p on the axis plane that n faces most; strict
// comparisons, so a tie goes to the later plane (xz before xy).
vec2 projectTri(vec3 p, vec3 n)
{
    vec3 a = abs(n);
    if (a.x > max(a.y, a.z)) return p.zy;
    if (a.y > a.z) return p.xz;
    return p.xy;
}

// The same plane, mirrored by the sign of the facing component.
vec2 projectTri2(vec3 p, vec3 n)
{
    vec3 a = abs(n);
    vec3 s = sign(n);
    if (a.x > max(a.y, a.z)) return p.zy * vec2(s.x, 1.0);
    if (a.y > a.z) return p.xz * s.y;
    return p.xy * vec2(-s.z, 1.0);
}

struct LightData
{
    Ray ray;
    Hit hit;
    Material material;
};

// Lighting and shadows. A shaded point arrives as LightData; light directions
// point from the surface to the light and need not be unit length. Results are
// linear radiance, summed by the caller.

struct ShadowArgs
{
    float near;
    float far;
    float hardness;
    int steps;
};

ShadowArgs shadowArgs()
{
    return ShadowArgs(0.1, 100.0, 128.0, 32);
}

// The world's field without its material id (see the note at the top).
float fField(vec3 p);

float G1V(float dotNV, float k)
{
    return 1.0 / (dotNV * (1.0 - k) + k);
}

// GGX with a fixed Fresnel base of 0.5 and a fourth-power Schlick term.
float ggxSpecular(float NdotV, float NdotL, vec3 N, vec3 L, vec3 V, float roughness)
{
    float F0 = 0.5;
    vec3 H = normalize(V + L);
    float NdotH = sat(dot(N, H));
    float LdotH = sat(dot(L, H));
    float a2 = sqr(roughness);
    float D = a2 / (PI * sqr(sqr(NdotH) * (a2 - 1.0) + 1.0));
    float F = F0 + (1.0 - F0) * (cub(1.0 - LdotH) * (1.0 - LdotH));
    float vis = G1V(NdotL, a2 * 0.5) * G1V(NdotV, a2 * 0.5);
    return NdotL * D * F * vis;
}

vec3 AmbientLight(LightData data, vec3 color)
{
    return data.material.albedo * color * (1.0 - data.material.specularity);
}

// 0 where the surface faces the ray, full at grazing angles and on back faces.
// The base is kept in [0, 1] so that rounding past head-on cannot feed pow a
// negative number.
vec3 RimLight(LightData data, vec3 color, float power)
{
    return pow(sat(1.0 + dot(data.hit.normal, data.ray.direction)), power) * data.material.albedo * color;
}

// Soft shadow: sphere-traces fField from ray.origin + near along the ray; 0 as
// soon as a sample comes within EPSILON of a surface, otherwise the smallest
// hardness x (distance to a surface) / (distance travelled) seen, capped at 1.
float Shadow(Ray ray, ShadowArgs shadow)
{
    float dist = shadow.near;
    float atten = 1.0;
    for (int i = 0; i < shadow.steps; ++i)
    {
        float d = fField(ray.origin + ray.direction * dist);
        if (d < EPSILON) return 0.0;
        if (dist > shadow.far) return atten;
        atten = min(atten, shadow.hardness * d / dist);
        dist += d;
    }
    return atten;
}

// The light core: a blend by specularity between Lambert (without 1/pi) and
// GGX. The attenuation reaches the specular term only in proportion to
// 1 - roughness; metallicity tints the specular light with the albedo.
vec3 _DirectionalLight(LightData data, vec3 direction, vec3 color, float atten)
{
    vec3 N = data.hit.normal;
    vec3 L = normalize(direction);
    vec3 V = -data.ray.direction;
    float NdotV = sat(dot(N, V));
    float NdotL = sat(dot(N, L));
    vec3 diffuse = atten * data.material.albedo * NdotL;
    vec3 specular = mix(atten, 1.0, data.material.roughness) * mix(vec3(1.0), data.material.albedo, data.material.metallicity) *
                    ggxSpecular(NdotV, NdotL, N, L, V, max(0.001, data.material.roughness));
    return color * mix(diffuse, specular, data.material.specularity);
}

vec3 DirectionalLight(LightData data, vec3 direction, vec3 color)
{
    return _DirectionalLight(data, direction, color, 1.0);
}

vec3 DirectionalLight(LightData data, vec3 direction, vec3 color, ShadowArgs shadow)
{
    return _DirectionalLight(data, direction, color, Shadow(Ray(data.hit.point, normalize(direction)), shadow));
}

// Falloff atten / (1 + d / lightRadius)^2, or inverse-square for a radius of 0.
vec3 _PointLight(LightData data, vec3 point, vec3 color, float lightRadius, float atten)
{
    vec3 direction = point - data.hit.point;
    float d = length(direction);
    if (lightRadius > 0.0)
        atten /= 1.0 + 2.0 * d / lightRadius + sqr(d) / sqr(lightRadius);
    else
        atten /= sqr(d);
    return _DirectionalLight(data, direction, color, atten);
}

vec3 PointLight(LightData data, vec3 point, vec3 color)
{
    return _PointLight(data, point, color, 0.0, 1.0);
}

vec3 PointLight(LightData data, vec3 point, vec3 color, float lightRadius)
{
    return _PointLight(data, point, color, lightRadius, 1.0);
}

vec3 PointLight(LightData data, vec3 point, vec3 color, float lightRadius, ShadowArgs shadow)
{
    return _PointLight(data, point, color, lightRadius,
                       Shadow(Ray(data.hit.point, normalize(point - data.hit.point)), shadow));
}
