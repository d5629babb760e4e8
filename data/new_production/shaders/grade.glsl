// The last pass, drawn into the screen: the world's image with the bloom
// added, brought from linear light into what a screen shows (tone mapping),
// then graded: cool shadows, warm highlights, darker corners, and the
// brightness a screen expects (gamma).

uniform float uExposure;  // a track: the picture's brightness
uniform float uFlash;     // the track the world reads too: the picture lifts on a hit
uniform float uBloom;     // a pass constant: how much of the bloom to add

void main()
{
    vec2 uv = PixelUV();
    vec3 light = texture(uImages[0], uv).rgb + uBloom * texture(uImages[1], uv).rgb;
    light *= uExposure * (1.0 + 0.3 * uFlash);

    // Any amount of light into 0 to 1: nearly linear in the dark, closing
    // in on white for the brightest, so nothing clips hard.
    vec3 colour = vec3(1.0) - exp(-light);
    // Then a gentle S-curve for contrast: darker darks, brighter lights.
    colour = mix(colour, colour * colour * (3.0 - 2.0 * colour), 0.5);

    float luma = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    colour *= mix(vec3(0.9, 0.97, 1.1), vec3(1.06, 1.0, 0.9), smoothstep(0.15, 0.75, luma));
    colour = mix(vec3(luma), colour, 1.1);  // a little more colour

    vec2 centred = uv - 0.5;
    colour *= 1.0 - 0.6 * dot(centred, centred);

    outColor = vec4(pow(clamp(colour, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
