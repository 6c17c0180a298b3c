// Which region of the picture the person network looks at next frame. The
// network is good when a person fills a good part of its input height and poor
// on small people in wide shots, so while people are found it is run on a
// square (in pixels) region around them; the region holds still for a still
// performer so the matte does not flicker, follows at once when someone
// reaches outside it, and goes back to the whole picture when nobody has been
// found for a while. Pure CPU, no allocation per frame.
#pragma once

#include <array>

namespace kyx {

// Picture coordinates 0..1 on both axes, y up; the whole picture is {0,0,1,1}.
struct PictureRegion {
  float x0, y0, x1, y1;
};

constexpr PictureRegion kWholePicture = {0.0f, 0.0f, 1.0f, 1.0f};

// The network output reduced to a grid over the region it was run on: each
// cell is the max or mean probability of its block, row 0 at the bottom,
// column 0 at the left.
struct CoarseMatte {
  static constexpr int kSize = 32;
  float cells[kSize * kSize];
  float& At(int column, int row) { return cells[row * kSize + column]; }
  float At(int column, int row) const { return cells[row * kSize + column]; }
};

// The box, in picture coordinates, around every group of person cells of
// `matte` (run on `matteRegion`). A cell is a person cell above
// PersonFraming::kPersonThreshold; groups (8-connected) of fewer than
// PersonFraming::kMinGroupCells cells are specks and do not count. False when
// nobody is found (box untouched).
bool FindPeople(const CoarseMatte& matte, const PictureRegion& matteRegion, PictureRegion& box);

class PersonFraming {
 public:
  // A cell above this probability is a person cell.
  static constexpr float kPersonThreshold = 0.5f;
  // Groups of fewer cells are noise; a small distant person on the whole
  // picture is still a column of several cells.
  static constexpr int kMinGroupCells = 3;
  // Added on every side of the found box, as a fraction of its larger side in
  // pixels: room for a raised arm and a frame or two of readback lag.
  static constexpr float kMargin = 0.15f;
  // No side of the region is shorter than this fraction of the picture height
  // (unless the picture itself is narrower).
  static constexpr float kMinSide = 0.25f;
  // A region is taken this much larger than the wanted one, so the wanted
  // region can wobble with the matte's noise without moving it.
  static constexpr float kSlack = 1.2f;
  // The wanted region counts as much smaller when its larger side is below
  // this fraction of the current region's.
  static constexpr float kShrinkRatio = 0.7f;
  // Host seconds a much smaller wanted region must hold before the region
  // shrinks to it; longer than the history, so a one-frame false find never
  // pulls the region in.
  static constexpr float kShrinkSeconds = 0.75f;
  // "Recent": boxes are kept in slots of this many host seconds, the
  // current slot and the ones before it, about half a second in all.
  static constexpr float kHistorySlotSeconds = 0.1f;
  static constexpr int kHistorySlots = 6;
  // Host seconds with nobody found before going back to the whole picture.
  static constexpr float kLostSeconds = 1.0f;

  // Back to the whole picture, history forgotten.
  void Reset();

  // The region to run on next. `observed` is the coarse matte of an earlier
  // run (possibly a frame or two old) and `observedRegion` the region that run
  // used; null when no observation arrived this frame. `pictureAspect` is the
  // picture's width / height in pixels; `frameStep` the host seconds since
  // the previous call.
  PictureRegion Next(const CoarseMatte* observed, const PictureRegion& observedRegion, float pictureAspect,
                     float frameStep);

  // True while the region is chosen around people, false on the whole
  // picture for lack of anyone.
  bool Following() const { return following_; }

 private:
  struct Slot {
    PictureRegion box;
    bool found;
  };

  void AgeHistory(float seconds);
  bool RecentBox(PictureRegion& box) const;

  std::array<Slot, kHistorySlots> history_{};
  int newestSlot_ = 0;
  float newestSlotAge_ = 0.0f;
  float sinceFound_ = 0.0f;
  float smallerHeld_ = 0.0f;
  float aspect_ = 0.0f;
  bool following_ = false;
  PictureRegion current_ = kWholePicture;
};

}  // namespace kyx
