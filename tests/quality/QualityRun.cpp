/*
 * Builds the clip's reference and scores folders of rendered matte frames against it.
 * MakeQualityReference reads the clip once, makes the median plate and the scored area from the
 * sampled frames, then makes a person mask for each first frame. ScoreMatteFolder feeds each
 * rendered PNG, with its matching picture and mask, into one MatteScore in frame order. FramePath
 * fixes the frame naming that reading and writing share.
 */
#include "tests/quality/QualityRun.h"

#include <cstdio>
#include <utility>

#include "tests/quality/CleanPlate.h"
#include "tests/quality/ClipFrames.h"
#include "tests/quality/ReferenceMask.h"
#include "tests/quality/ScoredArea.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace kyx_quality {

bool MakeQualityReference(const ReferenceSettings& settings, QualityReference* reference, std::string* error) {
  ClipFrames frames;
  if (!ReadClipFrames(kClipPath, kRenderedFrames, kPlateEvery, &frames, error)) return false;
  // The plate must exist before the scored area and the masks, since both are made from it.
  reference->plate = MedianPlate(frames.sampled);
  reference->scoredArea = ScoredArea(frames.sampled, reference->plate, settings);
  // frames is not used after this, so its first pictures are moved in.
  reference->pictures = std::move(frames.first);
  // Clearing first keeps masks[i] aligned with pictures[i] when the reference is reused.
  reference->masks.clear();
  for (const kyxhost::Image& picture : reference->pictures)
    reference->masks.push_back(ReferenceMask(picture, reference->plate, settings));
  return true;
}

std::string FramePath(const std::string& folder, int index) {
  char name[32];
  // Pads the index to four digits, so index 7 gives "/frame_0007.png". Indices of 10000 or more
  // widen the name.
  std::snprintf(name, sizeof name, "/frame_%04d.png", index);
  return folder + name;
}

bool ScoreMatteFolder(const std::string& folder, const QualityReference& reference, const ReferenceSettings& settings,
                      MatteFigures* figures, std::string* error) {
  MatteScore score(settings, reference.scoredArea);
  kyxhost::Image matte;
  // Frames before kWarmupFrames are neither read nor scored.
  for (int frame = kWarmupFrames; frame < static_cast<int>(reference.pictures.size()); ++frame) {
    const std::string path = FramePath(folder, frame);
    // Any missing or unreadable frame aborts the run and leaves *figures unchanged.
    if (!kyxhost::ReadPng(path, &matte, error)) return false;
    const kyxhost::Image& picture = reference.pictures[frame];
    if (matte.width != picture.width || matte.height != picture.height) {
      *error = path + " is " + std::to_string(matte.width) + "x" + std::to_string(matte.height) + ", the clip " +
               std::to_string(picture.width) + "x" + std::to_string(picture.height);
      return false;
    }
    score.Add(matte, reference.masks[frame], picture);
  }
  *figures = score.Figures();
  return true;
}

kyxhost::Image MaskPicture(const Mask& mask) {
  kyxhost::Image picture(mask.width, mask.height);
  for (std::size_t p = 0; p < mask.on.size(); ++p) {
    // Any nonzero mask byte becomes white.
    const std::uint8_t grey = mask.on[p] ? 255 : 0;
    picture.rgba[p * 4] = picture.rgba[p * 4 + 1] = picture.rgba[p * 4 + 2] = grey;
    picture.rgba[p * 4 + 3] = 255;
  }
  return picture;
}

bool WriteMaskFrames(const std::string& folder, const std::vector<Mask>& masks, std::string* error) {
  for (std::size_t i = 0; i < masks.size(); ++i)
    if (!kyxhost::WritePng(FramePath(folder, static_cast<int>(i)), MaskPicture(masks[i]), error)) return false;
  return true;
}

std::string DescribeFigures(const std::string& name, const MatteFigures& f) {
  char line[256];
  // snprintf cuts the line to 255 characters plus the terminator when the name is long.
  std::snprintf(line, sizeof line,
                "%s: IoU %.3f, precision %.3f, recall %.3f over %d frames (%d without a person), flicker %.4f over "
                "%llu still pixels",
                name.c_str(), f.iou, f.precision, f.recall, f.scoredFrames, f.skippedFrames, f.flicker,
                static_cast<unsigned long long>(f.stillPixels));
  return line;
}

}  // namespace kyx_quality
