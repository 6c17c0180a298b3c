/*
 * Chooses the region the network looks at next from coarse mattes of earlier runs. FindPeople
 * turns one observation into a box around every large enough group of person cells. Next files
 * that box in a short ring of time slots, unites the recent slots, frames a square around them,
 * and moves, shrinks or drops the current region. All state lives in the object, and Next expects
 * one call per frame with the host seconds since the previous call.
 */
#include "matte/PersonFraming.h"

#include <algorithm>
#include <cmath>

namespace kyx {

namespace {

constexpr int kCells = CoarseMatte::kSize;

PictureRegion Union(const PictureRegion& a, const PictureRegion& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A side may stick out by up to 1e-5 and still count as inside, so float rounding alone does not
// move the region.
bool Inside(const PictureRegion& inner, const PictureRegion& outer) {
  constexpr float kTolerance = 1e-5f;
  return inner.x0 >= outer.x0 - kTolerance && inner.y0 >= outer.y0 - kTolerance &&
         inner.x1 <= outer.x1 + kTolerance && inner.y1 <= outer.y1 + kTolerance;
}

// The larger side in pixels, in units of the picture height.
float LargerSide(const PictureRegion& r, float aspect) { return std::max((r.x1 - r.x0) * aspect, r.y1 - r.y0); }

struct Span {
  float lo, hi;
};

// An interval of length `side` around `centre` inside 0..1: shifted in when
// it sticks out, the whole 0..1 when it is longer.
Span FitInside(float centre, float side) {
  // Example: centre 0.9 with side 0.4 gives lo = clamp(0.7, 0, 0.6) = 0.6, so the span is
  // 0.6..1.0.
  if (side >= 1.0f) return {0.0f, 1.0f};
  const float lo = std::clamp(centre - 0.5f * side, 0.0f, 1.0f - side);
  return {lo, std::min(1.0f, lo + side)};
}

// The square (in pixels) around `box` with the margin and the minimum side,
// scaled by `scale`, fitted into the picture.
PictureRegion FrameAround(const PictureRegion& box, float aspect, float scale) {
  const float found = LargerSide(box, aspect);
  // Example: box x 0.4..0.5, y 0.2..0.8, aspect 1.778. Found = max(0.178, 0.6) = 0.6, and side =
  // max(0.25, 1.3 · 0.6) = 0.78. With scale 1.2 the side is 0.936, so x spans 0.936 / 1.778 ≈
  // 0.527 around 0.45 and y spans 0.936 around 0.5.
  const float side = std::max(PersonFraming::kMinSide, (1.0f + 2.0f * PersonFraming::kMargin) * found) * scale;
  const Span x = FitInside(0.5f * (box.x0 + box.x1), side / aspect);
  const Span y = FitInside(0.5f * (box.y0 + box.y1), side);
  return {x.lo, y.lo, x.hi, y.hi};
}

}  // namespace

bool FindPeople(const CoarseMatte& matte, const PictureRegion& matteRegion, PictureRegion& box) {
  // Written with negation so that a NaN edge also fails, like an empty region.
  if (!(matteRegion.x1 > matteRegion.x0) || !(matteRegion.y1 > matteRegion.y0)) return false;
  auto person = [&matte](int index) { return matte.cells[index] > PersonFraming::kPersonThreshold; };

  // Flood fill with an explicit stack. Each cell is marked seen before it is pushed, so it is
  // pushed at most once and the stack of 1024 shorts cannot overflow.
  std::array<bool, kCells * kCells> seen{};
  std::array<short, kCells * kCells> pending;
  int column0 = kCells, row0 = kCells, column1 = -1, row1 = -1;
  for (int start = 0; start < kCells * kCells; ++start) {
    if (seen[start] || !person(start)) continue;
    int count = 0, top = 0;
    int c0 = kCells, r0 = kCells, c1 = -1, r1 = -1;
    pending[top++] = static_cast<short>(start);
    seen[start] = true;
    while (top > 0) {
      const int index = pending[--top];
      const int column = index % kCells, row = index / kCells;
      ++count;
      c0 = std::min(c0, column), c1 = std::max(c1, column);
      r0 = std::min(r0, row), r1 = std::max(r1, row);
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int c = column + dc, r = row + dr;
          if (c < 0 || c >= kCells || r < 0 || r >= kCells) continue;
          const int neighbour = r * kCells + c;
          if (seen[neighbour] || !person(neighbour)) continue;
          seen[neighbour] = true;
          pending[top++] = static_cast<short>(neighbour);
        }
      }
    }
    // Small groups stay marked seen, so their cells never start or join another group.
    if (count < PersonFraming::kMinGroupCells) continue;
    column0 = std::min(column0, c0), column1 = std::max(column1, c1);
    row0 = std::min(row0, r0), row1 = std::max(row1, r1);
  }
  if (column1 < 0) return false;

  const float width = matteRegion.x1 - matteRegion.x0, height = matteRegion.y1 - matteRegion.y0;
  // Example: region x 0.25..0.75 with columns 8..15 gives x from 0.25 + 0.5 · 8/32 = 0.375 to 0.25
  // + 0.5 · 16/32 = 0.5. Row 0 maps to y0.
  box = {matteRegion.x0 + width * static_cast<float>(column0) / kCells,
         matteRegion.y0 + height * static_cast<float>(row0) / kCells,
         matteRegion.x0 + width * static_cast<float>(column1 + 1) / kCells,
         matteRegion.y0 + height * static_cast<float>(row1 + 1) / kCells};
  return true;
}

void PersonFraming::Reset() {
  *this = PersonFraming();
}

void PersonFraming::AgeHistory(float seconds) {
  newestSlotAge_ += seconds;
  // Each full slot period opens and clears the next slot, at most kHistorySlots times. Example:
  // age 0.05 plus a step of 0.067 is 0.117, which advances one slot and leaves 0.017. fmod keeps
  // the age below a period when a long step stops the loop early.
  for (int turn = 0; turn < kHistorySlots && newestSlotAge_ >= kHistorySlotSeconds; ++turn) {
    newestSlot_ = (newestSlot_ + 1) % kHistorySlots;
    history_[newestSlot_].found = false;
    newestSlotAge_ -= kHistorySlotSeconds;
  }
  newestSlotAge_ = std::fmod(newestSlotAge_, kHistorySlotSeconds);
}

bool PersonFraming::RecentBox(PictureRegion& box) const {
  bool any = false;
  for (const Slot& slot : history_) {
    if (!slot.found) continue;
    box = any ? Union(box, slot.box) : slot.box;
    any = true;
  }
  return any;
}

PictureRegion PersonFraming::Next(const CoarseMatte* observed, const PictureRegion& observedRegion,
                                  float pictureAspect, float frameStep) {
  // A bad aspect changes nothing, not even the history's age.
  if (!(pictureAspect > 0.0f) || !std::isfinite(pictureAspect)) return current_;
  const float step = frameStep > 0.0f && std::isfinite(frameStep) ? frameStep : 0.0f;

  AgeHistory(step);
  // Capped at twice the lost time, so it cannot grow without bound.
  sinceFound_ = std::min(sinceFound_ + step, 2.0f * kLostSeconds);
  PictureRegion found{};
  if (observed != nullptr && FindPeople(*observed, observedRegion, found)) {
    Slot& newest = history_[newestSlot_];
    newest.box = newest.found ? Union(newest.box, found) : found;
    newest.found = true;
    sinceFound_ = 0.0f;
  }

  // current_ changes only where following_ is set, so when not following it is already the whole
  // picture.
  if (sinceFound_ > kLostSeconds) {
    if (following_) Reset();
    return current_;
  }
  PictureRegion recent{};
  // People were seen within a second but the slots have aged out: the region holds.
  if (!RecentBox(recent)) {
    smallerHeld_ = 0.0f;
    return current_;
  }

  const PictureRegion wanted = FrameAround(recent, pictureAspect, 1.0f);
  // Someone reaching outside the region (or a new picture shape) moves it at
  // once; a much smaller wanted region only after it has held.
  bool take = !following_ || std::fabs(pictureAspect - aspect_) > 1e-4f * pictureAspect || !Inside(wanted, current_);
  if (!take) {
    // Example: a wanted larger side of 0.5 against a current 0.936 is below 0.7 · 0.936 ≈ 0.655.
    // It must hold that way for 0.75 s; any frame that is not much smaller restarts the count.
    const bool muchSmaller = LargerSide(wanted, pictureAspect) < kShrinkRatio * LargerSide(current_, pictureAspect);
    smallerHeld_ = muchSmaller ? smallerHeld_ + step : 0.0f;
    take = muchSmaller && smallerHeld_ >= kShrinkSeconds;
  }
  if (take) {
    // The region is taken kSlack times larger than the wanted one, so a wanted region that wobbles
    // a little stays inside it.
    current_ = FrameAround(recent, pictureAspect, kSlack);
    aspect_ = pictureAspect;
    following_ = true;
    smallerHeld_ = 0.0f;
  }
  return current_;
}

}  // namespace kyx
