// The built-in performer: a procedurally animated figure that stands in for a
// keyed camera feed of a dancer. Head, torso, arms and legs are rounded
// capsules in clothes and skin colours with stripes and a weave, so that
// refraction and displacement show; the limbs dance and wave in a loop.
//
// Output: premultiplied RGBA8, rows bottom-up (Image.h). Alpha is 1 on the
// body and 0 around it; only the anti-aliased edge, about one pixel wide
// (coverage from the signed distance), is partial. No colour channel exceeds
// alpha. Drawn on the CPU; a 1920x1080 frame takes a few tens of milliseconds.
#pragma once

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

// Where the figure stands. Figure units are frame heights times `scale`.
struct PerformerPlacement {
  double centerX = 0.5;  // the body's centre line, as a fraction of the width
  double floorY = 0.05;  // the soles, as a fraction of the height from the bottom
  double scale = 1.0;    // 1: head top at about 0.9 of the height, hands up to 0.97
};

// The dance repeats after this many seconds.
constexpr double kPerformerLoopSeconds = 2.0;

// The dancing figure at `seconds` (any value; the motion is periodic). At
// scale 1 it fits inside any frame at least as wide as 0.8 of its height.
void RenderPerformer(Image& out, int width, int height, double seconds, const PerformerPlacement& placement = {});

// A fixed pose that does not depend on time: arms held out and down, away
// from the body, feet apart.
void RenderPerformerStill(Image& out, int width, int height, const PerformerPlacement& placement = {});

}  // namespace kyxhost
