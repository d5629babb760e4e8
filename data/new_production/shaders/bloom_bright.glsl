// Bloom, first step: the world's image at a quarter of its size, keeping
// only the light brighter than uThreshold. The blur passes then spread that
// light over its surroundings, as a camera's lens does with bright light.

uniform float uThreshold;  // a pass constant, set in production.toml

void main()
{
    // This pixel covers 4 x 4 pixels of the world's image. A lookup on the
    // corner between four pixels averages those four, so four lookups
    // average all sixteen.
    vec2 texel = 1.0 / vec2(textureSize(uImages[0], 0));
    vec2 uv = PixelUV();
    vec3 average = 0.25 * (texture(uImages[0], uv + texel * vec2(-1.0, -1.0)).rgb +
                           texture(uImages[0], uv + texel * vec2(1.0, -1.0)).rgb +
                           texture(uImages[0], uv + texel * vec2(-1.0, 1.0)).rgb +
                           texture(uImages[0], uv + texel * vec2(1.0, 1.0)).rgb);
    // Scaled rather than cut, so that the colour keeps its hue and the
    // bloom grows smoothly from nothing as the light passes the threshold.
    float peak = max(average.r, max(average.g, average.b));
    outColor = vec4(average * (max(peak - uThreshold, 0.0) / max(peak, 0.0001)), 1.0);
}
