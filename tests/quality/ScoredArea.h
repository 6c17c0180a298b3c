// Where a matte's figures are counted: inside a thin border, and only where
// the background itself holds still. A tape fluttering across the path is in
// the plate in some places and not in others, so the difference from the
// plate would call it a person there.
#pragma once

#include <vector>

#include "tests/quality/Mask.h"
#include "tests/quality/QualityTable.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

// On where the pictures differ from the plate (as DifferenceMask) in more than
// `share` of them. Walkers cover a pixel far less often.
Mask UnsteadyMask(const std::vector<kyxhost::Image>& pictures, const kyxhost::Image& plate, int threshold,
                  double share);

// On inside the settings' border where UnsteadyMask (the settings' difference
// threshold and unsteady share) is off, widened by the closing radius.
Mask ScoredArea(const std::vector<kyxhost::Image>& pictures, const kyxhost::Image& plate,
                const ReferenceSettings& settings);

}  // namespace kyx_quality
