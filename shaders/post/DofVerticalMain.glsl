// First depth-of-field pass: a vertical gather.
void main()
{
    if (CopyWhenSharp()) return;
    vec2 uv = gl_FragCoord.xy / uResolution;
    float D = texture(uImages[0], uv).a;
    c = vec4(f(D, d(D), uv, vec2(0.0, 1.0) / uResolution * uLevelScale), D);
}
