// Bloom, second and third steps: a Gaussian blur along one direction.
// production.toml runs this program twice, with uDirection (1, 0) and then
// (0, 1): a blur across and a blur down cost far fewer lookups than one
// blur of the whole square, and give the same.

uniform vec2 uDirection;  // a pass constant: which way to blur

// How many pixels the blur reaches on either side: set by `defines` in
// production.toml.
#ifndef RADIUS
#define RADIUS 6
#endif

void main()
{
    vec2 texel = 1.0 / vec2(textureSize(uImages[0], 0));
    vec2 uv = PixelUV();
    // Lookups are kept half a pixel inside the image: beyond its edge the
    // engine's targets give black, which would darken the border.
    vec2 lowest = 0.5 * texel;
    vec2 highest = vec2(1.0) - 0.5 * texel;
    float spread = 0.5 * float(RADIUS);
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int i = -RADIUS; i <= RADIUS; ++i) {
        float weight = exp(-0.5 * float(i * i) / (spread * spread));
        vec2 at = clamp(uv + uDirection * texel * float(i), lowest, highest);
        sum += weight * texture(uImages[0], at).rgb;
        weights += weight;
    }
    outColor = vec4(sum / weights, 1.0);
}
