// The sliding door: two bevelled leaves, a boss (disc and hub) on the first
// leaf and glowing rings where the hub's distance levels cross the disc. The
// caller passes the point in the door's frame: z across the door's thickness,
// x the sliding direction, y along the seam. Shut (uDoorAnimation 0) it is
// centred on the origin; opening moves the first leaf with the boss by
// +uDoorAnimation along x and the second leaf by -uDoorAnimation. The leaves
// are unbounded away from the gap: the world confines them.
//
// Ids in the material vector: 2 for leaves, disc and hub, with the point in
// the frame of its leaf; -1 for the rings, with uDoorColor as the emission.
// A world's GetMaterial asks DoorMaterial first.

uniform float uDoorAnimation = 0.0;
uniform vec3 uDoorColor = vec3(0.1, 2.0, 1.0);
// x: spacing of the ring levels, y: their phase, z: the ring tube's radius.
uniform vec3 uDoorRingAnim = vec3(1000.0, 0.0, 0.5);

float fDoor(vec3 p, out vec4 m)
{
    vec3 q = p;
    q.x -= uDoorAnimation;
    float a = abs(q.z);
    float rho = length(q.xy);
    float disc = fOpIntersectionChamfer(a - 4.0, rho - 4.0, 0.5);
    float hub = fOpIntersectionChamfer(a - 5.5, rho - 2.0, 0.25);

    // Rings: a tube around the curves where the disc's surface meets the
    // levels hub = kX - Y.
    float e = hub + uDoorRingAnim.y;
    pMod(e, uDoorRingAnim.x);
    float rings = length(vec2(disc, e)) - uDoorRingAnim.z;

    float r = min(min(disc, hub), fOpIntersectionChamfer(-q.x, a - 2.0, 1.0));
    m = vec4(q, 2.0);
    q.x += 2.0 * uDoorAnimation;
    fOpUnion(r, m, fOpIntersectionChamfer(q.x, a - 2.0, 1.0), vec4(q, 2.0));
    fOpUnion(r, m, rings, vec4(uDoorColor, -1.0));
    return r;
}

// Grey with bright stripes across the leaf frame's diagonal (a third of each
// period of 2 pi in x + y), so the stripes slide with each leaf.
bool DoorMaterial(Hit hit, out Material tmp)
{
    if (int(hit.materialId.w) != 2) return false;
    float albedo = sin(hit.materialId.x + hit.materialId.y) >= 0.5 ? 1.5 : 0.2;
    tmp = Material(vec3(albedo), vec3(0.0), 0.0, 0.0, 0.05, 1.0, 0.0);
    return true;
}
