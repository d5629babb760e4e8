// The production's timeline: 20 scenes on the beat axis, each with its pass
// list and its uniform tracks in upload order. Key times are beats from the
// scene's start; the short forms (Keys, Constant, Pulses, Bob ...) are those
// of data/timeline_builder.h. tools/pack_timeline packs this file into the
// compiled-in tables at build time.
//
// Read it like a tracker: one scene, its tracks, their keys. A uniform that a
// scene has no track for keeps, in each program, the value the last scene
// that sent it left there; the notes at each scene say what it inherits.
//
// Camera: uOrigin is (x, y, z) in world units, uAngles (pitch, yaw, roll) in
// radians; yaw 0 looks along +z, +pi/2 along +x, -pi/2 along -x, and a
// positive pitch looks up.
//   World C (scenes 0-11): an octagonal tunnel along +z with flat walls 12.07
//     from the axis and glowing loops every 20 units; the door's mid-plane is
//     z = 220 (its hub reaches 5.5 either side). The camera keeps x = 0.
//   World A (12, 13): two bands of blocks at |x| 35..75, cross tunnels along x
//     at z = 0, 200, ..., the light octahedron at (0, 25, -150).
//   World B (14-19): a valley along z, floor at y = -26.3 on the axis, a row of
//     octahedra above the axis that stays small and high (y 35) behind the
//     moving light and grows huge and low ahead of it: the camera stays behind
//     the light or above the row.
#include "data/render_graph.h"
#include "data/timeline_builder.h"

namespace {

constexpr float Pi = 3.14159265f;

TrackSource Value(const char* name, const Curve& curve) { return Track(name, {curve}); }
TrackSource Grey(const char* name, const Curve& curve) { return Track(name, {curve, curve, curve}); }
TrackSource Origin(const Curve& x, const Curve& y, const Curve& z) { return Track("uOrigin", {x, y, z}); }
TrackSource Angles(const Curve& pitch, const Curve& yaw, const Curve& roll) {
  return Track("uAngles", {pitch, yaw, roll});
}

// The camera's vertical bob: eased between 0 and 0.5, two or four beats a cycle.
Curve Bob(float length, float period) { return Keys(0, 0).Bob(length, period / 2, 0, 0.5f); }

// ---- Shared curves -------------------------------------------------------

// The door's colour in scenes 3 and 7: back from red to green.
Curve DoorColorBackX() { return Keys(4, 5.086486f).Hermite(6, 0.1288383f, 0, 0); }
Curve DoorColorBackY() { return Keys(4, 0.1451766f).Hermite(6, 1.951525f, 0, 0); }
Curve DoorColorBackZ() { return Keys(4, 0.1774603f).Hermite(6, 0.5464441f, 0, 0); }

// The rings in scenes 3 and 7: from many thin rings back to one thick one.
TrackSource DoorRingsWidening() {
  return Track("uDoorRingAnim", {Keys(0, 0.5f).Hermite(4, 2, 1.5f, 0).Hermite(6, 2.234375f, 0, 1.5f)
                                     .Hermite(8, 5, 1.5f, 2.765625f),
                                 Constant(0),
                                 Keys(0, 0.02f).Hermite(4, 0.18f, 0.16f, 0).Hermite(6, 0.1837537f, 0, 0)
                                     .Hermite(8, 0.5f, 0, 0.3162463f)});
}

// The hesitant opening that ends scenes 3 and 7, from the shut key at beat 8
// (leaving it with tangent m0): to 4, back to 3.2, then wide.
Keys& DoorOpening(Keys& keys, float m0) {
  return keys.Hermite(9.5f, 4, m0, 0).Hermite(10.25f, 3.195334f, 0, 0).Hermite(11.125f, 4.523095f, 0, 3.554811f)
      .Hermite(14, 18.43024f, 11.68009f, 0);
}

// The cell jitter of scenes 3 and 7: a shudder that settles within 8 beats.
Curve JitterShudder() { return Keys(0.5f, 0).Linear(1, 0.1f).Linear(3, 0.2f).Eased(8, 0); }

// The light's eased dips in World B: down in 0.3710938 beats, back in one.
constexpr float DipDown = 0.3710938f, DipUp = 1.0f, LightOn = 45, LightDim = 4.046228f;
Keys& Dip(Keys& keys, float at) {
  return keys.Stay(at - DipDown).Eased(at, LightDim).Eased(at + DipUp, LightOn);
}

// Scenes 16 to 18: held at 45 with three dips, then it drops for good at
// 14.65625 and rings below 0 before it settles at 18.2.
Curve LightFlickerAndFall() {
  Keys keys(0, LightOn);
  keys.Eased(DipDown, LightDim).Eased(DipDown + DipUp, LightOn);
  Dip(keys, 3.226562f);
  Dip(keys, 11.14062f);
  return keys.Stay(14.65625f - DipDown).Hermite(14.65625f, LightDim, 0, -4.19f).Hermite(18.2f, LightDim, -40, 0);
}

// Scene 19: two dips, then towards 30.63 past the scene's end.
Curve LightLastDips() {
  Keys keys(0, LightOn);
  Dip(keys, 2.96875f);
  Dip(keys, 6.453125f);
  return keys.Eased(8.875f, 30.62997f);
}

// The first `count` hits of scene 15 (it has 17); scene 19 replays five.
std::vector<float> DrumHits(size_t count) {
  static const float hits[17] = {0,          1.21875f,   2.75f,      4.625f,     6.484375f,  8.265625f,
                                 10.140625f, 12,         13.875f,    15.578125f, 17.28125f,  19.140625f,
                                 20.921875f, 22.78125f,  24.484375f, 26.203125f, 27.90625f};
  return std::vector<float>(hits, hits + count);
}
constexpr float DrumDecay = 0.265625f;

// ---- The scenes ----------------------------------------------------------

std::vector<SceneSource> Scenes() {
  std::vector<SceneSource> s;

  // == World C: the tunnel ==================================================
  // Before scene 2 the door uniforms are never sent: the door is shut and every
  // loop glows in the initial door colour (0.1, 2, 1).

  // Scene 0, beats 0-16: out of the dark, grey and hard, drifting in.
  s.push_back({0, 16, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(0)),
      Value("uFlicker", Constant(1)),
      Value("uFogMode", Constant(0)),
      Origin(Constant(0), Bob(16, 4), Keys(0, -40).Linear(16, 24)),
      Angles(Keys(0, -0.25f).Eased(16, 0.05f), Constant(0), Keys(0, 0.6f).Eased(16, 0)),
      Value("uSaturation", Constant(0)),
      Value("uGamma", Constant(3)),
      Value("uLuminance", Keys(0, 0).Eased(8, 1)),
      Value("uChromaticAberrationRadius", Constant(0.3f)),
  }});

  // Scene 1, beats 16-24: still grey, gamma back to 1. Inherits kaleido 0.
  s.push_back({16, 24, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uFlicker", Constant(0.9f)),
      Origin(Constant(0), Bob(8, 2), Keys(0, 60).Linear(8, 100)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Linear(8, -0.4f)),
      Value("uSaturation", Constant(0)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 2, beats 24-40: the door slams at local 10-13, turns red, its ring
  // splits; colour comes up from local 3.
  s.push_back({24, 40, PassListC, {
      Value("uDoorAnimation", Keys(10, 18.816f).Hermite(12, 0, 0, -18.816f).Hermite(12.25f, 1.731239f, 1.731239f, 0)
                                  .Hermite(12.625f, 0, 0, -1.731239f).Hermite(12.75f, 1.082024f, 1.082024f, 0)
                                  .Hermite(13, 0, 0, -1.082024f)),
      Value("uJitterCells", Keys(11, 0).Eased(11.5f, 0.335f).Eased(13.875f, 0)),
      Value("uFlicker", Constant(0.9f)),
      Track("uDoorColor", {Keys(11, 0.1f).Hermite(12.5f, 5.086486f, 0, 4.986485f),
                           Keys(11, 2).Hermite(12.5f, 0.1451766f, 0, -1.854823f),
                           Keys(11, 1).Hermite(12.5f, 0.1774603f, 0, -0.8225397f)}),
      Track("uDoorRingAnim", {Keys(12, 5).Hermite(13, 0.5f, -4.5f, -4.5f), Constant(0),
                              Keys(12, 0.5f).Hermite(13, 0.02f, -0.48f, -0.48f)}),
      Origin(Constant(0), Bob(16, 4), Keys(0, 140).Eased(12, 188).Linear(16, 192)),
      Angles(Constant(0), Constant(0), Constant(0)),
      Value("uSaturation", Keys(3, 0).Eased(12, 1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 3, beats 40-56: the door turns green again and opens hesitantly.
  {
    Keys door(8, 0);
    s.push_back({40, 56, PassListC, {
        Value("uDoorAnimation", DoorOpening(door, 4)),
        Value("uJitterCells", JitterShudder()),
        Value("uFlicker", Constant(0.9f)),
        Track("uDoorColor", {DoorColorBackX(), DoorColorBackY(), DoorColorBackZ()}),
        DoorRingsWidening(),
        Origin(Constant(0), Bob(16, 4), Keys(0, 180).Eased(16, 206)),
        Angles(Constant(0), Constant(0), Constant(0)),
        Value("uSaturation", Constant(1)),
        Value("uGamma", Constant(1)),
        Value("uLuminance", Constant(1)),
    }});
  }

  // From here to scene 11, outside scene 7, the door stays as scene 3 or 7
  // leaves it: open at 18.43 (inside the wall), green, one ring.

  // Scene 4, beats 56-72: through the open door.
  s.push_back({56, 72, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(0)),
      Value("uFlicker", Constant(1)),
      Origin(Constant(0), Bob(16, 2), Keys(0, 212).Linear(16, 300)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Eased(16, Pi / 4)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 5, beats 72-88: eight-fold kaleidoscope.
  s.push_back({72, 88, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(8)),
      Value("uFlicker", Constant(0.9f)),
      Origin(Constant(0), Bob(16, 4), Keys(0, 216).Linear(16, 320)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Linear(16, Pi / 2)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 6, beats 88-120: kaleidoscope, the long run.
  s.push_back({88, 120, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(8)),
      Value("uFlicker", Constant(0.9f)),
      Origin(Constant(0), Bob(32, 2), Keys(0, 214).Linear(32, 470)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Linear(32, -Pi)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 7, beats 120-136: the slam again with small bounces, a dip below 0
  // (the leaves overlap), then the opening of scene 3; the fold eases out.
  {
    Keys door(1, 18.816f);
    door.Hermite(3, 0, 0, -18.816f).Hermite(3.25f, 0.2f, 0.2f, 0).Hermite(3.75f, 0, 0, -0.2f)
        .Hermite(4, 0.08263667f, 0.08263667f, 0).Hermite(4.25f, 0, 0, -0.08263667f).Hermite(8, 0, 0, 2.857143f);
    s.push_back({120, 136, PassListC, {
        Value("uDoorAnimation", DoorOpening(door, 1.142857f)),
        Value("uJitterCells", JitterShudder()),
        Value("uKaleido", Keys(0, 8).Eased(4, 0)),
        Value("uFlicker", Constant(0.9f)),
        Track("uDoorColor", {DoorColorBackX(), DoorColorBackY(), DoorColorBackZ()}),
        DoorRingsWidening(),
        Origin(Constant(0), Bob(16, 4), Keys(0, 160).Eased(12, 200).Linear(16, 226)),
        Angles(Constant(0), Constant(0), Keys(0, -0.5f).Eased(12, 0)),
        Value("uSaturation", Constant(1)),
        Value("uGamma", Constant(1)),
        Value("uLuminance", Constant(1)),
    }});
  }

  // Scene 8, beats 136-152: no fold, full flicker.
  s.push_back({136, 152, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(0)),
      Value("uFlicker", Constant(1)),
      Origin(Constant(0), Bob(16, 2), Keys(0, 218).Linear(16, 320)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Eased(16, -Pi / 4)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 9, beats 152-168: the fold is back.
  s.push_back({152, 168, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(8)),
      Value("uFlicker", Constant(0.9f)),
      Origin(Constant(0), Bob(16, 4), Keys(0, 216).Linear(16, 376)),
      Angles(Constant(0.2f), Constant(0), Keys(0, 0).Linear(16, -Pi / 2)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 10, beats 168-200: the fold closes over the last 7.5 beats, flat at
  // first; scene 11 keeps whatever value the last frame sent, under 1 when that
  // frame falls in the last 0.85 beat.
  s.push_back({168, 200, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Keys(24.5f, 8).Hermite(32, 0, 0, -8)),
      Value("uFlicker", Constant(0.9f)),
      Origin(Constant(0), Bob(32, 4), Keys(0, 220).Linear(32, 476)),
      Angles(Constant(0.06f),
             Keys(0, 0.15f).Eased(8, -0.15f).Eased(16, 0.15f).Eased(24, -0.15f).Eased(32, 0),
             Keys(0, 0).Linear(32, Pi)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
  }});

  // Scene 11, beats 200-216: the fog turns white and the sun takes over; the
  // picture washes out and the fringes grow.
  s.push_back({200, 216, PassListC, {
      Value("uJitterCells", Constant(0)),
      Value("uFlicker", Constant(0.9f)),
      Value("uFogMode", Keys(0, 0).Eased(16, 1)),
      Origin(Constant(0), Bob(16, 4), Keys(0, 222).Linear(16, 290)),
      Angles(Keys(0, 0).Eased(16, 0.15f), Keys(0, 0).Eased(16, 0.25f), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(0, 1).EaseIn(16, 0.25f)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Keys(0, 0.3f).EaseIn(16, 3)),
  }});

  // == World A: the city =====================================================
  // The doors in the cross tunnels are held open past the tunnel's reach.

  // Scene 12, beats 216-248: along -x through the cross tunnel at z = 0.
  s.push_back({216, 248, PassListA, {
      Value("uDoorAnimation", Constant(20)),
      Origin(Keys(0, 80).Linear(32, -45), Constant(0), Constant(0)),
      Angles(Constant(0), Constant(-Pi / 2), Keys(0, 0).Eased(32, 0.3f)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(0, 0.25f).EaseIn(12, 2)),
      Value("uLuminance", Keys(0, 0.5f).EaseIn(12, 1.5f)),
      Value("uChromaticAberrationRadius", Keys(21.5f, 3).Eased(32, 0.3f)),
  }});

  // Scene 13, beats 248-272: up through the open space between the bands;
  // the fringes kick with the beat.
  s.push_back({248, 272, PassListA, {
      Value("uDoorAnimation", Constant(20)),
      Origin(Constant(0), Keys(0, -5).Linear(24, 60), Constant(-60)),
      Angles(Keys(0, 0.3f).Linear(24, -0.35f), Constant(Pi), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(0, 0.25f).EaseIn(12, 2)),
      Value("uLuminance", Keys(0, 0.5f).EaseIn(12, 1.5f)),
      Value("uChromaticAberrationRadius", Pulses({0, 4}, 0.75f, 3, 0.3f)
                                              .Pulse(8, 0.75f, 0.61f, 0.3f)
                                              .Pulse(12, 0.75f, 3, 0.3f)
                                              .Pulse(16, 0.75f, 0.81f, 0.3f)
                                              .Pulse(22, 0.75f, 3, 0.3f)),
  }});

  // == World B: the valley ===================================================

  // Scene 14, beats 272-302: the light rises out of the valley; windows lit,
  // no triangles. The fringes kick on every fourth beat, then climb.
  s.push_back({272, 302, PassListB, {
      Value("uFlash", Constant(1)),
      Grey("uLightColor", Constant(LightOn)),
      Track("uLightPos", {Keys(0, 0).Linear(32, 35.44469f), Keys(0, 0).Linear(32, 62.80721f),
                          Keys(0, 0).Linear(32, 83.40974f)}),
      Value("uJitterCells", Constant(0)),
      Value("uKaleido", Constant(0)),
      Value("uNeedsMoreParty", Constant(0)),
      Origin(Constant(0), Keys(0, 0).Eased(30, 12), Keys(0, -90).Linear(30, -20)),
      Angles(Keys(0, 0).Eased(30, 0.35f), Keys(0, 0).Eased(30, 0.3f), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(16, 1).Eased(30, 0.27f)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Pulses({0, 4, 8, 12, 16, 20, 24}, 0.75f, 1, 0.3f)
                                              .Stay(25)
                                              .EaseIn(31.2f, 4)),
  }});

  // Scene 15, beats 302-330: windows flash on the drum hits; the light glows
  // ever brighter. Inherits no party, no fold, no jitter.
  s.push_back({302, 330, PassListB, {
      Value("uFlash", Pulses(DrumHits(17), DrumDecay)),
      Grey("uLightColor", Keys(0, LightOn).Hermite(30, 615.3934f, 0, 570.3934f)),
      Track("uLightPos", {Constant(0), Constant(0), Keys(0, 0).Linear(32, 100)}),
      Origin(Constant(0), Bob(28, 4), Keys(0, -80).Linear(28, 0)),
      Angles(Constant(0.1f), Constant(0), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Constant(0.3f)),
  }});

  // Scene 16, beats 330-344: above the valley; the light flickers.
  s.push_back({330, 344, PassListB, {
      Value("uFlash", Pulses({0, 1.5f, 3}, 0.5f)
                          .Pulse(4, 0.89f).Hold(6, PulsePeak).Stay(7).Decay(7.89f, 0)
                          .Pulses({8, 8.5f, 9, 9.5f}, 0.076f)
                          .Pulse(10.5f, 0.89f)
                          .Pulses({12, 12.75f, 13.5f}, DrumDecay)),
      Grey("uLightColor", LightFlickerAndFall()),
      Track("uLightPos", {Constant(0), Constant(0), Keys(0, 0).Linear(16, 100)}),
      Origin(Constant(25), Keys(0, 40).Eased(14, 35), Keys(0, -130).Linear(14, -50)),
      Angles(Keys(0, -0.35f).Eased(14, -0.3f), Constant(-0.15f), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Constant(0.3f)),
  }});

  // Scene 17, beats 344-372: party: triangles across the valley, and the light
  // races down it ahead of the camera.
  s.push_back({344, 372, PassListB, {
      Value("uFlash", Pulses({0, 2, 4, 6}, 0.5f)
                          .Hold(8, PulsePeak).Stay(10).Decay(10.89f, 0)
                          .Pulses({12, 13, 14, 15}, 0.25f)
                          .Pulses({16, 16.5f, 17, 17.5f, 18, 18.5f, 19, 19.5f}, 0.076f)
                          .Hold(20, PulsePeak).Stay(22).Decay(22.89f, 0)
                          .Pulses({24, 25, 26, 27}, 0.5f)),
      Grey("uLightColor", LightFlickerAndFall()),
      Track("uLightPos", {Constant(0), Constant(0), Keys(0, 0).Linear(27.4375f, 1052.537f)}),
      Value("uKaleido", Constant(0)),
      Value("uNeedsMoreParty", Constant(1)),
      Origin(Constant(0), Bob(28, 2), Keys(0, -100).Linear(28, 180)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Linear(28, Pi / 3)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Constant(1)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Constant(0.3f)),
  }});

  // Scene 18, beats 372-400: the fold opens to 32 sectors; gamma pumps with
  // the music and the flashes swell with it.
  s.push_back({372, 400, PassListB, {
      Value("uFlash", Keys(0, 0).Eased(1, PulsePeak).Stay(1.68f).Decay(2.48f, 0)
                          .Stay(3).Eased(4, PulsePeak).Stay(8.95f).Decay(9.84f, 0)
                          .Stay(11.2f).Eased(12.2f, PulsePeak).Stay(13.98f).Decay(14.87f, 0)
                          .Pulses({15.94f, 16.94f, 17.94f}, 0.5f)
                          .Pulse(18.94f, 0.89f)
                          .Pulses({20.94f, 21.94f, 22.94f}, 0.5f)
                          .Pulse(23.94f, 0.89f)
                          .Pulses({25.94f, 26.94f, 27.94f}, 0.5f)),
      Grey("uLightColor", LightFlickerAndFall()),
      Track("uLightPos", {Constant(0), Constant(0), Keys(0, 0).Linear(27.4375f, 1052.537f)}),
      Value("uKaleido", Keys(0, 0).Linear(1.78f, 4).Linear(4.46f, 8).Linear(10, 15.2f).Linear(27.54f, 32)),
      Value("uNeedsMoreParty", Constant(1)),
      Origin(Constant(0), Bob(28, 2), Keys(0, -150).Linear(28, 100)),
      Angles(Constant(0), Constant(0), Keys(0, 0).Linear(28, -Pi / 2)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(0, 1).Eased(0.53f, 4.91936f).Stay(1.68f).Eased(2.48f, 1)
                          .Eased(4, 4.91936f).Stay(8.95f).Eased(9.98f, 1)
                          .Eased(12.2f, 4.91936f).Stay(13.98f).Eased(14.94f, 1)
                          .Linear(18.94f, 4.91936f).Eased(19.94f, 1)
                          .Linear(23.94f, 4.91936f).Eased(24.94f, 1)
                          .Linear(28.94f, 4.91936f).Eased(29.94f, 1)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Constant(0.3f)),
  }});

  // Scene 19, beats 400-408: the last hits, then everything washes out.
  s.push_back({400, 408, PassListB, {
      Value("uFlash", Pulses(DrumHits(5), DrumDecay)),
      Grey("uLightColor", LightLastDips()),
      Track("uLightPos", {Constant(0), Constant(0), Keys(0, 0).Linear(8.875f, 170.2281f)}),
      Value("uKaleido", Constant(32)),
      Value("uNeedsMoreParty", Constant(1)),
      Origin(Constant(0), Bob(8, 2), Keys(0, -60).Linear(8, 40)),
      Angles(Constant(0), Constant(0), Constant(0)),
      Value("uSaturation", Constant(1)),
      Value("uGamma", Keys(0, 4.91936f).Linear(8, 0.19f)),
      Value("uLuminance", Constant(1)),
      Value("uChromaticAberrationRadius", Keys(0, 0.3f).EaseIn(5.84f, 3).Linear(8, 5)),
  }});

  return s;
}

}  // namespace

const std::vector<SceneSource>& ProductionScenes() {
  static const std::vector<SceneSource> scenes = Scenes();
  return scenes;
}
