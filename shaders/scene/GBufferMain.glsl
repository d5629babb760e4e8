// The G-buffer pass: one camera ray per pixel of target 4, traced and shaded.
//   attachment 0: shaded, fogged colour; alpha the hit distance (FAR on a miss)
//   attachment 1: world-space hit point; alpha the stored packed normal
//   attachment 2: reflection tint mix(1, albedo, metallicity) x reflectivity;
//                 alpha the reflection's blur
// A miss leaves the zero point, the packed zero normal and a zero tint. The
// explicit locations put output K into draw buffer K.
layout(location = 1) out vec4 outColor1;
layout(location = 2) out vec4 outColor2;

void main()
{
    LightData data = TraceAndShade(ScreenRay(), 0.0);
    outColor1 = vec4(data.hit.point, StoreNormal(PackNormal(data.hit.normal)));
    Material m = data.material;
    outColor2 = vec4(mix(vec3(1.0), m.albedo, m.metallicity) * m.reflectivity, m.blur);
}
