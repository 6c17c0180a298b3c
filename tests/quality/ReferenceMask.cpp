/*
 * Builds the person mask a matte is scored against in four passes: a per-pixel colour difference
 * from the plate, a square closing, removal of small 8-connected patches of person, and filling of
 * small enclosed 4-connected patches of background. ForEachPatch is a flood fill with an explicit
 * stack, shared by speck removal and hole filling. SquareFilter runs a square dilation or erosion
 * as two one-axis passes. ReferenceMask closes before removing specks, so the pieces of one person
 * that the closing joins count together towards the minimum area.
 */
#include "tests/quality/ReferenceMask.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kyx_quality {

namespace {

// Visits each connected patch of pixels whose value is `value`, handing over
// its pixel indices and whether it touches an edge of the picture.
template <typename Visit>
void ForEachPatch(const Mask& mask, std::uint8_t value, bool eightConnected, Visit visit) {
  const int w = mask.width, h = mask.height;
  // A pixel is marked when it is pushed, not when it is popped, so it never enters the stack twice
  // and belongs to exactly one patch.
  std::vector<std::uint8_t> seen(mask.on.size(), 0);
  std::vector<int> patch, stack;
  for (int start = 0; start < w * h; ++start) {
    if (seen[start] || mask.on[start] != value) continue;
    patch.clear();
    stack.assign(1, start);
    seen[start] = 1;
    bool touchesEdge = false;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      patch.push_back(p);
      const int x = p % w, y = p / w;
      // The patch touches an edge if any of its pixels lies in the outermost row or column.
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) touchesEdge = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // This skips the centre, and in 4-connected mode also the diagonals, which leaves only
          // the four neighbours (±1,0) and (0,±1).
          if ((dx == 0 && dy == 0) || (!eightConnected && dx != 0 && dy != 0)) continue;
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int q = ny * w + nx;
          if (seen[q] || mask.on[q] != value) continue;
          seen[q] = 1;
          stack.push_back(q);
        }
      }
    }
    // The patch vector is reused for the next patch, so a visitor that needs the indices later
    // must copy them, as FillHoles does.
    visit(patch, touchesEdge);
  }
}

// Each output pixel: whether any (dilate) or every (erode) pixel of the
// square around it is on, one axis at a time. `outside` is what pixels
// beyond the edge count as.
Mask SquareFilter(const Mask& mask, int radius, bool any, std::uint8_t outside) {
  const int w = mask.width, h = mask.height;
  Mask across(w, h), result(w, h);
  // OR gives the dilation and AND the erosion. The starting value of v is each one's identity: 0
  // for OR and 1 for AND.
  auto combine = [any](std::uint8_t a, std::uint8_t b) -> std::uint8_t { return any ? (a | b) : (a & b); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t v = any ? 0 : 1;
      for (int d = -radius; d <= radius; ++d) {
        const int sx = x + d;
        // A row pass followed by a column pass over its result covers the whole square. With
        // radius 1, this is 3 wide and then 3 tall, which is 3×3.
        v = combine(v, (sx < 0 || sx >= w) ? outside : mask.At(sx, y));
      }
      across.At(x, y) = v;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t v = any ? 0 : 1;
      for (int d = -radius; d <= radius; ++d) {
        const int sy = y + d;
        v = combine(v, (sy < 0 || sy >= h) ? outside : across.At(x, sy));
      }
      result.At(x, y) = v;
    }
  }
  return result;
}

}  // namespace

Mask DifferenceMask(const kyxhost::Image& picture, const kyxhost::Image& plate, int threshold) {
  Mask mask(picture.width, picture.height);
  for (std::size_t p = 0; p < mask.on.size(); ++p) {
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c)
      largest = std::max(largest, std::abs(picture.rgba[p * 4 + c] - plate.rgba[p * 4 + c]));
    // The comparison is strict, so a channel that differs by exactly the threshold stays
    // background; with threshold 20, 120 against 100 is off. Only channels 0 to 2 are compared, so
    // alpha never counts.
    mask.on[p] = largest > threshold ? 1 : 0;
  }
  return mask;
}

Mask Dilate(const Mask& mask, int radius) { return radius > 0 ? SquareFilter(mask, radius, true, 0) : mask; }

Mask Close(const Mask& mask, int radius) {
  if (radius <= 0) return mask;
  // The erosion counts the outside as on. Otherwise every pixel within `radius` of the edge would
  // be cleared, such as the four-pixel run on the bottom edge in the tests.
  return SquareFilter(SquareFilter(mask, radius, true, 0), radius, false, 1);
}

void RemoveSpecks(Mask& mask, int minArea) {
  // With 8-connectivity, a diagonal line of pixels counts as one patch.
  ForEachPatch(mask, 1, true, [&](const std::vector<int>& patch, bool) {
    if (static_cast<int>(patch.size()) >= minArea) return;
    for (int p : patch) mask.on[p] = 0;
  });
}

void FillHoles(Mask& mask, int maxArea) {
  std::vector<int> holes;
  ForEachPatch(mask, 0, false, [&](const std::vector<int>& patch, bool touchesEdge) {
    // Background is traced 4-connected, so a diagonal gap in an 8-connected outline does not open
    // the hole to the outside.
    if (!touchesEdge && static_cast<int>(patch.size()) <= maxArea)
      holes.insert(holes.end(), patch.begin(), patch.end());
  });
  for (int p : holes) mask.on[p] = 1;
}

Mask ReferenceMask(const kyxhost::Image& picture, const kyxhost::Image& plate, const ReferenceSettings& settings) {
  Mask mask = Close(DifferenceMask(picture, plate, settings.differenceThreshold), settings.closeRadius);
  RemoveSpecks(mask, settings.minPersonArea);
  FillHoles(mask, settings.maxHoleArea);
  return mask;
}

}  // namespace kyx_quality
