#version 420
// Seven-tap weighted blur along one direction. Each pass picks the direction
// (uDirection), the tap spacing in texels (uBlurSize) and whether the spacing
// is scaled by the alpha of the texel under the pixel (g 1, the reflection
// blur, where alpha is the surface's blur amount) or fixed (g 0, the bloom
// pyramid). All four channels are blurred alike; source and target have the
// same size. The spacing is in the texels of the picture at the size it is
// shown at (uLevelScale: the render size over that), so that a smaller level
// of dynamic resolution blurs as far in the picture.
uniform vec2 uResolution;
uniform vec2 uLevelScale = vec2(1.0);
uniform sampler2D uImages[1];
uniform vec2 uDirection;
uniform float uBlurSize;
uniform float g;
out vec4 outColor0;

// Tap weights from -3 to +3: symmetric, summing to 1.
const float e[7] = float[7](0.0205, 0.0855, 0.232, 0.324, 0.232, 0.0855, 0.0205);

void main()
{
    vec2 f = gl_FragCoord.xy / uResolution;
    float s = mix(1.0, texture(uImages[0], f).a, g);
    vec2 a = uDirection / uResolution * uBlurSize * s * uLevelScale;
    vec2 b = f - 3.0 * a;
    vec4 sum = vec4(0.0);
    for (int d = 0; d < 7; ++d)
    {
        sum += texture(uImages[0], b) * e[d];
        b += a;
    }
    outColor0 = sum;
}
