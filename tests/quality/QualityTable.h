// Everything the matte quality run is tuned by, in one place: the clip, how
// much of it is rendered, how the reference mask is made, and the floors each
// framing must reach. The floors are set from measured figures (the run
// prints them), a little below what the current network gives.
#pragma once

namespace kyx_quality {

// A fixed street camera over pedestrians, 768x576 at 10 frames per second,
// 795 frames (Debian opencv-doc).
constexpr const char* kClipPath = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

// The first kRenderedFrames frames are rendered; the first kWarmupFrames of
// them are not scored (the matte's own history is still settling).
constexpr int kRenderedFrames = 60;
constexpr int kWarmupFrames = 5;

// The clean plate is the per-pixel median of every kPlateEvery-th frame of
// the whole clip (about 100 frames).
constexpr int kPlateEvery = 8;

struct ReferenceSettings {
  // A pixel differs from the plate when one of its channels does by more
  // than this (0..255); below it lie the clip's compression noise and the
  // light's drift.
  int differenceThreshold = 32;
  // Closing radius (pixels): joins the parts of a person that match the
  // background (a grey sleeve on grey tarmac) before holes are filled.
  int closeRadius = 2;
  // Patches smaller than this (pixels, 8-connected) are noise, not people;
  // the smallest walker far away covers about 100.
  int minPersonArea = 60;
  // Enclosed background patches up to this size are holes in a person.
  int maxHoleArea = 400;
  // This many pixels along each edge are left out of every count.
  int border = 8;
  // So is the background that does not hold still: pixels that differ from
  // the plate in more than this share of the plate's pictures.
  double unsteadyShare = 0.2;
  // A frame whose reference holds fewer person pixels is not scored.
  int minReferencePixels = 300;
  // Flicker is measured where the reference label and the picture (every
  // channel within this, 0..255) stay the same from one frame to the next.
  int stillThreshold = 10;
};

// The matte counts as person where its grey is above one half: 128 of 255.
constexpr int kMatteOn = 128;

struct FramingFloor {
  const char* label;   // the Framing option as kyxhost takes it
  double minIou;       // intersection over union with the reference, all scored frames pooled
  double minPrecision; // matte pixels that are person in the reference, pooled
  double maxFlicker;   // mean |matte_t - matte_t-1| (0..1) where nothing moves
};

// Measured on the first 60 frames (55 scored): Whole Picture IoU 0.239,
// precision 0.406, flicker 0.0049; Follow Person IoU 0.241, precision 0.417,
// flicker 0.0057. The walkers are small (about 30 × 80 pixels of 768 × 576) and
// spread over the picture, so the one region Follow Person runs on covers
// nearly all of it and both framings score alike here.
constexpr FramingFloor kFramingFloors[] = {
    {"Whole Picture", 0.20, 0.35, 0.010},
    {"Follow Person", 0.20, 0.35, 0.010},
};

}  // namespace kyx_quality
