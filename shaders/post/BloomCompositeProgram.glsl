#version 420
// Glow and lens dirt. A share uBloom of every pixel is replaced by a weighted
// mix of the six bloom-pyramid levels; then a further share, per channel the
// lens-dirt brightness times uLensDirt, is replaced by a second weighting of
// the levels, so the dirt shows as patches of glow. The coarse levels are
// magnified by the bilinear filter alone. Alpha (the hit distance) passes
// through from the frame.
uniform vec2 uResolution;
uniform sampler2D uImages[8]; // frame, levels 1/2 .. 1/64, lens dirt
uniform float uBloom = 0.2;
uniform float uLensDirt = 0.3;
out vec4 color;

void main()
{
    vec2 coord = gl_FragCoord.xy / uResolution;
    color = texture(uImages[0], coord);

    // Each level loaded with its factor.
    vec3 b1 = texture(uImages[1], coord).rgb;
    vec3 b2 = texture(uImages[2], coord).rgb * 0.6;
    vec3 b3 = texture(uImages[3], coord).rgb * 0.3;
    vec3 b4 = texture(uImages[4], coord).rgb;
    vec3 b5 = texture(uImages[5], coord).rgb;
    vec3 b6 = texture(uImages[6], coord).rgb;

    vec3 bloom = (0.5 * b1 + 0.6 * b2 + 0.6 * b3 + 0.45 * b4 + 0.35 * b5 + 0.23 * b6) / 2.2;
    color.rgb = mix(color.rgb, bloom, uBloom);

    vec3 lens = texture(uImages[7], coord).rgb;
    vec3 lensBloom = (b1 + 0.8 * b2 + 0.6 * b3 + 0.45 * b4 + 0.35 * b5 + 0.23 * b6) / 3.2;
    color.rgb = mix(color.rgb, lensBloom, clamp(lens * uLensDirt, 0.0, 1.0));
}
