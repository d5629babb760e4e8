// Second depth-of-field pass: two gathers along the diagonals 30 degrees above
// the horizontal either side, combined by their per-channel minimum, which
// turns the vertical streaks of the first pass into hexagons.
void main()
{
    if (CopyWhenSharp()) return;
    vec2 uv = gl_FragCoord.xy / uResolution;
    float D = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0).a;
    float b = d(D);
    c = vec4(min(f(D, b, uv, vec2(0.866, 0.5) / uResolution * uLevelScale),
                   f(D, b, uv, vec2(-0.866, 0.5) / uResolution * uLevelScale)), D);
}
