// Stand-in G-buffer: a grid on the planes y = -2 and y = 8 seen from the camera.
layout(location = 1) out vec4 outColor1;
layout(location = 2) out vec4 outColor2;
void main()
{
    Ray ray = ScreenRay();
    float t = ray.direction.y < 0.0 ? (-2.0 - ray.origin.y) / ray.direction.y
                                    : (8.0 - ray.origin.y) / max(ray.direction.y, 1e-4);
    vec3 p = ray.origin + ray.direction * t;
    vec2 cell = abs(fract(p.xz * 0.25) - 0.5);
    float line = step(0.45, max(cell.x, cell.y));
    float fog = clamp(t / FAR, 0.0, 1.0);
    vec3 colour = mix(vec3(0.2, 0.5, 1.0) * (0.3 + line), vec3(0.05), fog);
    outColor0 = vec4(colour, min(t, FAR));
    outColor1 = vec4(p, 0.0);
    outColor2 = vec4(0.0);
}
