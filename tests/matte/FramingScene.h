// A stand-in for the person network and the host loop around the framing:
// people are rectangles in picture coordinates, the network's coarse matte
// is the fraction of each cell they cover (plus noise), and the matte of a
// run reaches the framing a few frames later, as an asynchronous read-back
// does.
#pragma once

#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "matte/PersonFraming.h"

namespace kyx::test {

using People = std::vector<PictureRegion>;

// Sets the cells of columns c0..c1 and rows r0..r1 (inclusive) to `value`.
void FillCells(CoarseMatte& matte, int c0, int r0, int c1, int r1, float value);
CoarseMatte EmptyMatte();

// The picture-coordinate box of cells c0..c1, r0..r1 of a matte run on `region`.
PictureRegion CellBox(const PictureRegion& region, int c0, int r0, int c1, int r1);

bool Contains(const PictureRegion& outer, const PictureRegion& inner);
bool SameRegion(const PictureRegion& a, const PictureRegion& b);

class FakeNetwork {
 public:
  // `noise`: each cell moves by up to this much either way; `specks`: now and
  // then a lone cell or a pair of cells lights up somewhere.
  explicit FakeNetwork(float noise = 0.0f, bool specks = false, unsigned seed = 7);
  CoarseMatte Run(const People& people, const PictureRegion& region);

 private:
  float noise_;
  bool specks_;
  std::mt19937 random_;
};

class FramingLoop {
 public:
  // `lag` ≥ 1: the matte of the run of frame n reaches the framing at frame n + lag.
  FramingLoop(float aspect, float framesPerSecond, int lag, FakeNetwork network = FakeNetwork());

  // One host frame: the framing chooses this frame's region from what has
  // arrived, and the network runs on it with the people as they are now.
  PictureRegion Step(const People& people);

  PersonFraming framing;
  const float aspect;
  const float step;

 private:
  int lag_;
  FakeNetwork network_;
  std::deque<std::pair<PictureRegion, CoarseMatte>> inFlight_;
};

}  // namespace kyx::test
