// The tunnel: no geometry at all. Each pixel's angle around the screen's
// centre and its distance from it are read as a place on the wall of an
// endless tube seen straight down its length: near the centre is far away.
// The wall is the pattern image, wrapped around and scrolling towards the
// camera with the beats. Like the lattice, it writes colour and normal and
// distance, so the same shade pass fogs it.

uniform sampler2D uImages[1];  // the pattern (see pattern.glsl)

// The scene's tracks (timeline.toml).
uniform float uHue;    // the wall's colour, around the wheel
uniform float uPulse;  // how bright the rings flash on each beat
uniform float uTwist;  // how far the wall turns as it recedes
uniform float uSpeed;  // how fast it rushes by, in tunnel units per beat

layout(location = 1) out vec4 outColor1;

void main()
{
    // From the screen's centre, in units of its height.
    vec2 p = (gl_FragCoord.xy - 0.5 * uResolution) / uResolution.y;
    float radius = max(length(p), 0.002);
    float depth = 0.3 / radius;  // a tube of radius 0.3, seen from its axis
    float along = depth + uSpeed * uBeats;
    float around = atan(p.y, p.x) / (2.0 * PI) + uTwist * depth;
    // Once around the image per turn: the seam where the angle wraps falls
    // on the image's own repeat, so it does not show. An image's width is
    // 1.9 units of wall around, its height 2 units along: square panels.
    vec4 wall = texture(uImages[0], vec2(around, 0.5 * along));

    // A ring of light every 4 units, flashing with the beat; it lights the
    // wall around it too.
    float offRing = abs(fract(0.25 * along) - 0.5);
    float flash = uPulse * Beat();
    // Rings fade out as they pass the camera: near, a ring fills the
    // screen, and its glow would wash over everything.
    float ring = exp(-40.0 * offRing) * (0.4 + 1.6 * flash) * smoothstep(0.5, 1.5, depth);
    float lit = 0.25 + 1.5 * exp(-6.0 * offRing) * (0.5 + 0.5 * flash);

    // Dark walls with blotches, so that the lights tell: the seams between
    // the panels glow, more on the beat, and the rings shine white.
    float blotch = smoothstep(0.35, 0.65, wall.r);
    vec3 colour = Hue(uHue + 0.1 * wall.g) * (0.02 + 0.4 * blotch * wall.g) * lit;
    colour += Hue(uHue + 0.1) * wall.b * (0.12 + 0.5 * flash);
    colour += vec3(1.0, 0.85, 0.7) * ring;

    outColor0 = vec4(colour, 1.0);
    // The wall faces the axis; distances scaled to the lattice's units.
    outColor1 = vec4(-p / radius, 0.0, 8.0 * depth);
}
