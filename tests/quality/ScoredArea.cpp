/*
 * Marks the pixels where a matte's figures are counted. UnsteadyMask counts, for each pixel, in
 * how many pictures the plate difference is on. ScoredArea dilates that mask and writes the
 * inverse of it only inside the border band.
 */
#include "tests/quality/ScoredArea.h"

#include "tests/quality/ReferenceMask.h"

namespace kyx_quality {

Mask UnsteadyMask(const std::vector<kyxhost::Image>& pictures, const kyxhost::Image& plate, int threshold,
                  double share) {
  std::vector<int> differing(static_cast<std::size_t>(plate.width) * plate.height, 0);
  for (const kyxhost::Image& picture : pictures) {
    const Mask difference = DifferenceMask(picture, plate, threshold);
    for (std::size_t p = 0; p < differing.size(); ++p) differing[p] += difference.on[p];
  }
  Mask mask(plate.width, plate.height);
  // The comparison is strict. With 5 pictures and share 0.2, a pixel must differ in at least 2 of
  // them, since 1 is not above 1.0.
  for (std::size_t p = 0; p < differing.size(); ++p) mask.on[p] = differing[p] > share * pictures.size() ? 1 : 0;
  return mask;
}

Mask ScoredArea(const std::vector<kyxhost::Image>& pictures, const kyxhost::Image& plate,
                const ReferenceSettings& settings) {
  const Mask unsteady = Dilate(UnsteadyMask(pictures, plate, settings.differenceThreshold, settings.unsteadyShare),
                               settings.closeRadius);
  Mask area(plate.width, plate.height);
  const int b = settings.border;
  // Only pixels at least b from every edge are written; the band outside keeps whatever value the
  // Mask constructor gives it.
  for (int y = b; y < area.height - b; ++y)
    for (int x = b; x < area.width - b; ++x) area.At(x, y) = unsteady.At(x, y) ? 0 : 1;
  return area;
}

}  // namespace kyx_quality
