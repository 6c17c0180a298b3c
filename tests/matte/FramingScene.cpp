/*
 * Builds fixtures for the framing tests. It fills mattes by cell range, converts cell ranges to
 * picture coordinates and compares regions exactly. FakeNetwork renders each cell as the fraction
 * covered by the rectangle people, with optional noise and specks. FramingLoop holds each run's
 * matte in a deque for `lag_` frames before passing it, with the region it was run on, to
 * PersonFraming::Next.
 */
#include "FramingScene.h"

#include <algorithm>

namespace kyx::test {

namespace {

constexpr int kCells = CoarseMatte::kSize;

// Gives the length of the intersection of [a0, a1] and [b0, b1], or 0 when they are disjoint: [0,
// 1] with [0.5, 2] gives 0.5.
float Overlap(float a0, float a1, float b0, float b1) { return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

void FillCells(CoarseMatte& matte, int c0, int r0, int c1, int r1, float value) {
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) matte.At(c, r) = value;
  }
}

CoarseMatte EmptyMatte() {
  CoarseMatte matte;
  // Sets every one of the kCells × kCells cells to zero.
  FillCells(matte, 0, 0, kCells - 1, kCells - 1, 0.0f);
  return matte;
}

PictureRegion CellBox(const PictureRegion& region, int c0, int r0, int c1, int r1) {
  const double w = region.x1 - region.x0, h = region.y1 - region.y0;
  // The upper edges use c1 + 1 and r1 + 1 because the ranges are inclusive. Cells 4..9 on the
  // whole picture span 4/32 = 0.125 to 10/32 = 0.3125.
  return {static_cast<float>(region.x0 + w * c0 / kCells), static_cast<float>(region.y0 + h * r0 / kCells),
          static_cast<float>(region.x0 + w * (c1 + 1) / kCells), static_cast<float>(region.y0 + h * (r1 + 1) / kCells)};
}

bool Contains(const PictureRegion& outer, const PictureRegion& inner) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

bool SameRegion(const PictureRegion& a, const PictureRegion& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

FakeNetwork::FakeNetwork(float noise, bool specks, unsigned seed) : noise_(noise), specks_(specks), random_(seed) {}

CoarseMatte FakeNetwork::Run(const People& people, const PictureRegion& region) {
  CoarseMatte matte;
  const float cw = (region.x1 - region.x0) / kCells, ch = (region.y1 - region.y0) / kCells;
  std::uniform_real_distribution<float> wobble(-noise_, noise_);
  for (int r = 0; r < kCells; ++r) {
    for (int c = 0; c < kCells; ++c) {
      const float x0 = region.x0 + c * cw, y0 = region.y0 + r * ch;
      float covered = 0.0f;
      for (const PictureRegion& p : people) {
        // Takes the largest single person's share of the cell area rather than a sum, so
        // overlapping people do not add up.
        covered = std::max(covered, Overlap(x0, x0 + cw, p.x0, p.x1) * Overlap(y0, y0 + ch, p.y0, p.y1) / (cw * ch));
      }
      // No random number is drawn when noise is zero; the result is clamped to 0..1.
      matte.At(c, r) = std::clamp(covered + (noise_ > 0.0f ? wobble(random_) : 0.0f), 0.0f, 1.0f);
    }
  }
  if (specks_) {
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    std::uniform_int_distribution<int> cell(0, kCells - 1);
    // With chance 0.3, one random cell is set to 0.95.
    if (chance(random_) < 0.3f) matte.At(cell(random_), cell(random_)) = 0.95f;
    if (chance(random_) < 0.2f) {
      // Capping the column at kCells - 2 keeps the second cell of the horizontal pair inside the
      // grid.
      const int c = std::min(cell(random_), kCells - 2), r = cell(random_);
      FillCells(matte, c, r, c + 1, r, 0.95f);
    }
  }
  return matte;
}

FramingLoop::FramingLoop(float aspect, float framesPerSecond, int lag, FakeNetwork network)
    : aspect(aspect), step(1.0f / framesPerSecond), lag_(lag), network_(network) {}

PictureRegion FramingLoop::Step(const People& people) {
  PictureRegion region;
  // Until `lag_` runs are queued, the framing gets no matte and the whole picture. With lag 2,
  // frames 0 and 1 get nullptr, and frame 2 gets frame 0's matte.
  if (static_cast<int>(inFlight_.size()) >= lag_) {
    // The matte is passed together with the region it was run on, so its cells map back through
    // that region.
    region = framing.Next(&inFlight_.front().second, inFlight_.front().first, aspect, step);
    inFlight_.pop_front();
  } else {
    region = framing.Next(nullptr, kWholePicture, aspect, step);
  }
  // The network runs on the region just chosen, with the people as they are on this frame.
  inFlight_.emplace_back(region, network_.Run(people, region));
  return region;
}

}  // namespace kyx::test
