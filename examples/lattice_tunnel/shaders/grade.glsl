// The last pass, into the screen: the lit scene with its two glows, the
// beat's flashes, exposure, a tone curve that never clips, a little colour
// and a vignette. Everything before worked in linear light with no upper
// bound; this is where it becomes the 0 to 1 the screen shows.

uniform sampler2D uImages[3];  // 0: lit, 1: glow 1/4, 2: glow 1/16

uniform float uExposure;  // a track: 0 black, 1 as lit (fades in and out)
uniform float uFlash;     // a track: the hits' flashes, 0 for none
uniform vec2 uGlowMix;    // a constant: how much of each glow
uniform float uVignette;  // a constant: how much darker the corners are

void main()
{
    vec2 uv = TargetUV();
    vec3 colour = texture(uImages[0], uv).rgb + uGlowMix.x * texture(uImages[1], uv).rgb +
                  uGlowMix.y * texture(uImages[2], uv).rgb;
    // A flash brightens what is lit more than it greys what is dark: the
    // picture keeps its shapes through the hit.
    colour = colour * (1.0 + 4.0 * uFlash) + 0.1 * uFlash * vec3(1.0, 0.95, 0.9);
    colour *= uExposure;
    colour = 1.0 - exp(-1.4 * colour);  // soft towards white: bright lights keep their colour's hint
    // Shadows a little cooler than the lights.
    float light = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    colour *= mix(vec3(0.92, 0.96, 1.08), vec3(1.0), light);
    vec2 fromCentre = uv - 0.5;
    colour *= 1.0 - uVignette * dot(fromCentre, fromCentre) * 2.0;
    // To the screen's gamma, then a gentle S for contrast in the middle tones.
    colour = pow(max(colour, 0.0), vec3(1.0 / 2.2));
    colour = mix(colour, colour * colour * (3.0 - 2.0 * colour), 0.5);
    outColor0 = vec4(colour, 1.0);
}
