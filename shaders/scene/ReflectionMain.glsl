// The reflection pass: one reflected ray per pixel of the lower-left block of
// 1/REFL_FACTOR of target 5's width and height; every other pixel stays zero.
// Reflection pixel fc stands for the F x F block of G-buffer pixels whose
// lower-left pixel is F fc: the tint, the hit point and the normal come from
// that pixel, the incoming ray goes through the block's centre. A zero tint
// and blur skips the trace. The result is the colour seen along the reflected
// ray (fogged by its own length) times the tint, with the blur in alpha.
void main()
{
    outColor0 = vec4(0.0);
    const float F = float(REFL_FACTOR);
    ivec2 fc = ivec2(floor(gl_FragCoord.xy));
    if (float(fc.x) >= uResolution.x / F || float(fc.y) >= uResolution.y / F) return;
    vec4 tint = texelFetch(uImages[2], fc * REFL_FACTOR, 0);
    if (vmax(tint) == 0.0) return;
    Ray ray = ScreenRayUV(gl_FragCoord.xy / (uResolution / F));
    vec4 g = texelFetch(uImages[1], fc * REFL_FACTOR, 0);
    vec3 normal = UnpackNormal(LoadNormal(g.w));
    TraceAndShade(Ray(g.xyz, reflect(ray.direction, normal)), REFL_NEAR);
    outColor0 = vec4(outColor0.rgb * tint.rgb, tint.a);
}
