// The person mask a matte is scored against, from a picture and the clean
// plate of its fixed camera: the pixels whose colour differs from the plate,
// closed, rid of specks, holes filled.
#pragma once

#include "tests/quality/Mask.h"
#include "tests/quality/QualityTable.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

// On where some colour channel differs from the plate's by more than
// `threshold` (0..255).
Mask DifferenceMask(const kyxhost::Image& picture, const kyxhost::Image& plate, int threshold);

// On where some pixel of the (2 radius + 1)-pixel square around is on.
Mask Dilate(const Mask& mask, int radius);

// Morphological closing with a (2 radius + 1)-pixel square: a dilation, then
// an erosion that treats the outside of the picture as on, so a person cut by
// the edge keeps their edge pixels.
Mask Close(const Mask& mask, int radius);

// Clears every 8-connected patch of on pixels smaller than `minArea`.
void RemoveSpecks(Mask& mask, int minArea);

// Sets every 4-connected patch of off pixels that touches no edge of the
// picture and holds at most `maxArea` pixels.
void FillHoles(Mask& mask, int maxArea);

// DifferenceMask, Close, RemoveSpecks, FillHoles with the settings given.
Mask ReferenceMask(const kyxhost::Image& picture, const kyxhost::Image& plate, const ReferenceSettings& settings);

}  // namespace kyx_quality
