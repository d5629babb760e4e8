// The camera's ray through a point of the screen. The timeline's uOrigin
// track places the camera and uAngles turns it (pitch, yaw, roll); the engine
// hands them over as uV and the frustum's corners as uFrustum. With all
// angles 0 the camera looks along +z, with +y up; a positive pitch looks
// up, a positive yaw turns towards +x.

vec3 CameraPosition()
{
    return uV[3].xyz;
}

// `uv` from (0, 0) at the lower left of the screen to (1, 1) at the upper right.
vec3 CameraDirection(vec2 uv)
{
    vec3 lower = mix(uFrustum[0].xyz, uFrustum[1].xyz, uv.x);
    vec3 upper = mix(uFrustum[2].xyz, uFrustum[3].xyz, uv.x);
    // Camera space to the world: the direction as a row vector times the rotation.
    return normalize(mix(lower, upper, uv.y) * mat3(uV));
}
