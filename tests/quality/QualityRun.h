// The pieces of a quality run: the clip's reference (its first frames, their
// person masks and the clean plate) and the scoring of a folder of matte
// frames as `kyxhost render --out DIR` writes them.
#pragma once

#include <string>
#include <vector>

#include "tests/quality/Mask.h"
#include "tests/quality/MatteScore.h"
#include "tests/quality/QualityTable.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

struct QualityReference {
  kyxhost::Image plate;
  Mask scoredArea;                       // where figures are counted
  std::vector<kyxhost::Image> pictures;  // frames 0 .. kRenderedFrames-1
  std::vector<Mask> masks;               // the reference mask of each
};

// Reads the clip, makes the plate, the scored area and a mask per rendered
// frame. False with
// *error set when the clip cannot be read.
bool MakeQualityReference(const ReferenceSettings& settings, QualityReference* reference, std::string* error);

// Scores frame_NNNN.png from kWarmupFrames to kRenderedFrames-1 of `folder`.
// False with *error set when a frame is missing, unreadable or of another size.
bool ScoreMatteFolder(const std::string& folder, const QualityReference& reference, const ReferenceSettings& settings,
                      MatteFigures* figures, std::string* error);

// The mask as an opaque grey picture, 0 or 255.
kyxhost::Image MaskPicture(const Mask& mask);

// Writes each mask as frame_NNNN.png, opaque grey (0 or 255) as the matte
// view shows a matte. False with *error set on failure.
bool WriteMaskFrames(const std::string& folder, const std::vector<Mask>& masks, std::string* error);

// One line: the figures, named.
std::string DescribeFigures(const std::string& name, const MatteFigures& figures);

// The path of frame `index` in a folder of kyxhost's PNG frames.
std::string FramePath(const std::string& folder, int index);

}  // namespace kyx_quality
