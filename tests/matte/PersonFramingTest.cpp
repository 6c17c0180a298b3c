#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "FramingScene.h"

namespace {

using kyx::CoarseMatte;
using kyx::PersonFraming;
using kyx::PictureRegion;
using kyx::kWholePicture;
using kyx::test::CellBox;
using kyx::test::Contains;
using kyx::test::EmptyMatte;
using kyx::test::FakeNetwork;
using kyx::test::FillCells;
using kyx::test::FramingLoop;
using kyx::test::People;
using kyx::test::SameRegion;

constexpr float k16x9 = 16.0f / 9.0f;
constexpr float k4x3 = 4.0f / 3.0f;
constexpr float k9x16 = 9.0f / 16.0f;

std::string Describe(const PictureRegion& r) {
  return "{" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ", " + std::to_string(r.x1) + ", " +
         std::to_string(r.y1) + "}";
}

// The region taken around a found box, from its stated rule: a square in
// pixels of side 1.2 × max(0.25, 1.3 × the box's larger side) picture heights
// centred on the box; on each axis shifted into the picture, or the whole axis
// where it is longer than the picture.
PictureRegion ModelRegion(const PictureRegion& box, float aspect) {
  const double larger = std::max(double(box.x1 - box.x0) * aspect, double(box.y1 - box.y0));
  const double side = 1.2 * std::max(0.25, 1.3 * larger);
  auto fit = [](double centre, double length, float& lo, float& hi) {
    if (length >= 1.0) {
      lo = 0.0f, hi = 1.0f;
      return;
    }
    const double start = std::min(std::max(centre - length / 2.0, 0.0), 1.0 - length);
    lo = static_cast<float>(start), hi = static_cast<float>(start + length);
  };
  PictureRegion r{};
  fit((double(box.x0) + box.x1) / 2.0, side / aspect, r.x0, r.x1);
  fit((double(box.y0) + box.y1) / 2.0, side, r.y0, r.y1);
  return r;
}

void ExpectRegionNear(const PictureRegion& actual, const PictureRegion& expected, float tolerance) {
  EXPECT_NEAR(actual.x0, expected.x0, tolerance);
  EXPECT_NEAR(actual.y0, expected.y0, tolerance);
  EXPECT_NEAR(actual.x1, expected.x1, tolerance);
  EXPECT_NEAR(actual.y1, expected.y1, tolerance);
}

// A person box grown by `fraction` of its larger side (in pixels) on every
// side, clipped to the picture.
PictureRegion WithMargin(const PictureRegion& p, float aspect, float fraction) {
  const float m = fraction * std::max((p.x1 - p.x0) * aspect, p.y1 - p.y0);
  return {std::max(0.0f, p.x0 - m / aspect), std::max(0.0f, p.y0 - m), std::min(1.0f, p.x1 + m / aspect),
          std::min(1.0f, p.y1 + m)};
}

TEST(PersonFraming, StartsOnTheWholePictureAndResetsToIt) {
  PersonFraming framing;
  EXPECT_TRUE(SameRegion(framing.Next(nullptr, kWholePicture, k16x9, 1.0f / 60.0f), kWholePicture));
  const CoarseMatte empty = EmptyMatte();
  EXPECT_TRUE(SameRegion(framing.Next(&empty, kWholePicture, k16x9, 1.0f / 60.0f), kWholePicture));
  EXPECT_FALSE(framing.Following());

  CoarseMatte person = EmptyMatte();
  FillCells(person, 14, 4, 16, 22, 0.9f);
  EXPECT_FALSE(SameRegion(framing.Next(&person, kWholePicture, k16x9, 1.0f / 60.0f), kWholePicture));
  EXPECT_TRUE(framing.Following());
  framing.Reset();
  EXPECT_FALSE(framing.Following());
  EXPECT_TRUE(SameRegion(framing.Next(nullptr, kWholePicture, k16x9, 1.0f / 60.0f), kWholePicture));
}

struct FirstFindCase {
  const char* name;
  float aspect;
  PictureRegion observedRegion;
  int c0, r0, c1, r1;  // the person's cells in the matte of that region
};

// The first find is taken at once, with the margin, the minimum side, the
// slack and the fitting into the picture, and from whatever region the
// observation was made on.
TEST(PersonFraming, TakesTheRegionAroundTheFirstFindAtOnce) {
  const FirstFindCase cases[] = {
      {"medium person, 16:9", k16x9, kWholePicture, 14, 4, 16, 22},
      {"small person (minimum side), 16:9", k16x9, kWholePicture, 5, 10, 5, 14},
      {"wide group cropped to the picture, 4:3", k4x3, kWholePicture, 2, 10, 29, 16},
      {"person at the left edge, 16:9", k16x9, kWholePicture, 0, 2, 1, 20},
      {"person at the top, 9:16", k9x16, kWholePicture, 10, 20, 20, 31},
      {"seen in a region in the upper right, 16:9", k16x9, {0.6f, 0.5f, 0.9f, 1.0f}, 10, 4, 20, 28},
      {"seen in a small region low on the left, 4:3", k4x3, {0.1f, 0.05f, 0.4f, 0.45f}, 12, 3, 18, 30},
      {"seen in a tall region of a portrait picture", k9x16, {0.0f, 0.3f, 1.0f, 0.86f}, 20, 0, 31, 9},
  };
  for (const FirstFindCase& c : cases) {
    SCOPED_TRACE(c.name);
    CoarseMatte matte = EmptyMatte();
    FillCells(matte, c.c0, c.r0, c.c1, c.r1, 0.9f);
    PersonFraming framing;
    const PictureRegion region = framing.Next(&matte, c.observedRegion, c.aspect, 1.0f / 60.0f);
    ExpectRegionNear(region, ModelRegion(CellBox(c.observedRegion, c.c0, c.r0, c.c1, c.r1), c.aspect), 2e-6f);
  }
}

struct SceneCase {
  const char* name;
  float aspect;
  float fps;
  int lag;
  People people;
};

// A still performer, seen through a noisy matte with specks, gets one region
// that never moves once it has settled.
TEST(PersonFraming, StillPeopleGetTheSameRegionEveryFrame) {
  const SceneCase cases[] = {
      {"tall person in the middle, 16:9", k16x9, 60.0f, 2, {{0.45f, 0.1f, 0.55f, 0.8f}}},
      {"small person on the left, 16:9", k16x9, 30.0f, 1, {{0.1f, 0.3f, 0.13f, 0.5f}}},
      {"person at the right edge, 4:3", k4x3, 144.0f, 2, {{0.8f, 0.0f, 0.95f, 0.6f}}},
      {"person in a portrait picture", k9x16, 60.0f, 2, {{0.3f, 0.05f, 0.7f, 0.75f}}},
      {"two people far apart, 16:9", k16x9, 60.0f, 2, {{0.1f, 0.2f, 0.16f, 0.7f}, {0.8f, 0.2f, 0.86f, 0.7f}}},
      {"person sitting low, 1:1", 1.0f, 25.0f, 3, {{0.4f, 0.0f, 0.6f, 0.35f}}},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    FramingLoop loop(c.aspect, c.fps, c.lag, FakeNetwork(0.2f, true, 11));
    for (int frame = 0; frame < static_cast<int>(3.0f * c.fps); ++frame) loop.Step(c.people);
    const PictureRegion settled = loop.Step(c.people);
    EXPECT_TRUE(loop.framing.Following());
    for (const PictureRegion& p : c.people) EXPECT_TRUE(Contains(settled, p)) << Describe(settled);
    int moves = 0;
    for (int frame = 0; frame < static_cast<int>(10.0f * c.fps); ++frame) {
      moves += SameRegion(loop.Step(c.people), settled) ? 0 : 1;
    }
    EXPECT_EQ(moves, 0) << "settled on " << Describe(settled);
  }
}

struct WalkCase {
  float fps;
  int lag;
};

TEST(PersonFraming, FollowsAPersonWalkingAcrossThePicture) {
  const WalkCase cases[] = {{60.0f, 1}, {60.0f, 2}, {30.0f, 2}, {144.0f, 3}};
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps, lag " + std::to_string(c.lag));
    FramingLoop loop(k16x9, c.fps, c.lag, FakeNetwork(0.15f, true, 5));
    const float seconds = 4.0f, speed = 0.2f;  // picture widths per second
    PictureRegion first{}, last{};
    for (int frame = 0; frame <= static_cast<int>(seconds * c.fps); ++frame) {
      const float t = frame / c.fps;
      const float x = 0.05f + speed * t;
      const People people = {{x, 0.1f, x + 0.12f, 0.7f}};
      last = loop.Step(people);
      if (t < 0.1f) continue;  // the first run on the whole picture, and its lag
      if (first.x1 == 0.0f) first = last;
      ASSERT_TRUE(Contains(last, people[0])) << "at " << t << " s: " << Describe(last) << " vs " << Describe(people[0]);
    }
    EXPECT_GT(last.x0 - first.x0, 0.4f) << Describe(first) << " to " << Describe(last);
    EXPECT_TRUE(loop.framing.Following());
  }
}

struct SmallPersonCase {
  const char* name;
  float aspect;
  PictureRegion person;
};

// The case the framing is for: a small person in a wide shot is run on a
// region in which they fill at least 40 % of the height.
TEST(PersonFraming, SmallPersonInAWideShotGetsACloseRegion) {
  const SmallPersonCase cases[] = {
      {"15 % of the height, 16:9", k16x9, {0.3f, 0.2f, 0.32f, 0.35f}},
      {"20 % of the height near the right, 16:9", k16x9, {0.9f, 0.05f, 0.93f, 0.25f}},
      {"25 % of the height, 16:9", k16x9, {0.6f, 0.4f, 0.63f, 0.65f}},
      {"15 % of the height at the top, 4:3", k4x3, {0.5f, 0.84f, 0.54f, 0.99f}},
      {"25 % of the height, 4:3", k4x3, {0.1f, 0.1f, 0.15f, 0.35f}},
  };
  for (const SmallPersonCase& c : cases) {
    SCOPED_TRACE(c.name);
    FramingLoop loop(c.aspect, 60.0f, 2, FakeNetwork(0.2f, true, 3));
    PictureRegion region{};
    for (int frame = 0; frame < 180; ++frame) region = loop.Step({c.person});
    const float height = region.y1 - region.y0;
    EXPECT_GE(height, 0.25f) << Describe(region);
    EXPECT_LE(height, 0.5f) << Describe(region);
    EXPECT_GE((c.person.y1 - c.person.y0) / height, 0.4f) << Describe(region);
    EXPECT_TRUE(Contains(region, c.person)) << Describe(region);
  }
}

TEST(PersonFraming, ASecondPersonSteppingIntoTheRegionIsCoveredAtOnce) {
  FramingLoop loop(k16x9, 60.0f, 2, FakeNetwork(0.15f, true, 9));
  const PictureRegion still = {0.4f, 0.1f, 0.46f, 0.7f};
  PictureRegion region{};
  for (int frame = 0; frame < 120; ++frame) region = loop.Step({still});
  ASSERT_LT(region.x1, 0.8f);

  float enteredAt = -1.0f;
  for (int frame = 0; frame < 180; ++frame) {
    const float t = frame / 60.0f;
    const float x = std::max(0.55f, 0.95f - 0.3f * t);  // walks in from the right and stops
    const PictureRegion walker = {x, 0.15f, x + 0.06f, 0.72f};
    region = loop.Step({still, walker});
    if (enteredAt < 0.0f && walker.x0 < region.x1) enteredAt = t;
    if (enteredAt >= 0.0f && t > enteredAt + 0.25f) {
      ASSERT_TRUE(Contains(region, still) && Contains(region, walker)) << "at " << t << " s: " << Describe(region);
    }
  }
  EXPECT_GE(enteredAt, 0.0f);
}

struct LostCase {
  const char* name;
  float step;
  int absentFrames;
  bool observationsArrive;  // empty mattes, or none at all
  bool stillFollowing;
};

// Nobody found for longer than a second of host time, at any frame rate,
// goes back to the whole picture; a shorter absence keeps the region, and a
// paused host (no time passing) keeps it however many frames it draws.
TEST(PersonFraming, ReturnsToTheWholePictureAfterASecondWithNobody) {
  const LostCase cases[] = {
      {"0.95 s at 60 fps", 1.0f / 60.0f, 57, true, true},
      {"1.05 s at 60 fps", 1.0f / 60.0f, 63, true, false},
      {"0.97 s at 30 fps", 1.0f / 30.0f, 29, true, true},
      {"1.07 s at 30 fps", 1.0f / 30.0f, 32, true, false},
      {"0.95 s at 144 fps", 1.0f / 144.0f, 137, true, true},
      {"1.05 s at 144 fps", 1.0f / 144.0f, 151, true, false},
      {"0.95 s at 60 fps, no observations", 1.0f / 60.0f, 57, false, true},
      {"1.05 s at 60 fps, no observations", 1.0f / 60.0f, 63, false, false},
      {"a paused host", 0.0f, 5000, true, true},
  };
  CoarseMatte person = EmptyMatte();
  FillCells(person, 14, 4, 16, 22, 0.9f);
  const CoarseMatte empty = EmptyMatte();
  for (const LostCase& c : cases) {
    SCOPED_TRACE(c.name);
    PersonFraming framing;
    PictureRegion before{};
    for (int frame = 0; frame < 60; ++frame) before = framing.Next(&person, kWholePicture, k16x9, 1.0f / 60.0f);
    PictureRegion region{};
    for (int frame = 0; frame < c.absentFrames; ++frame) {
      region = framing.Next(c.observationsArrive ? &empty : nullptr, kWholePicture, k16x9, c.step);
    }
    EXPECT_EQ(framing.Following(), c.stillFollowing);
    EXPECT_TRUE(SameRegion(region, c.stillFollowing ? before : kWholePicture)) << Describe(region);
    // Found again: a kept region is still the same one.
    region = framing.Next(&person, kWholePicture, k16x9, c.step);
    if (c.stillFollowing) {
      EXPECT_TRUE(SameRegion(region, before)) << Describe(region);
    }
  }
}

TEST(PersonFraming, SpecksAloneNeverLeaveTheWholePicture) {
  FramingLoop loop(k16x9, 60.0f, 2, FakeNetwork(0.3f, true, 21));
  for (int frame = 0; frame < 600; ++frame) {
    ASSERT_TRUE(SameRegion(loop.Step({}), kWholePicture)) << frame;
  }
  EXPECT_FALSE(loop.framing.Following());
}

// A person stepping back from the camera: the region keeps its size while the
// larger box is in the history (0.5 to 0.6 s), then while the smaller wanted
// region holds for another 0.75 s, and then shrinks once, whatever the rate.
TEST(PersonFraming, ShrinksOnlyAfterTheSmallerRegionHasHeld) {
  const WalkCase cases[] = {{30.0f, 1}, {60.0f, 1}, {60.0f, 2}, {144.0f, 2}};
  const PictureRegion near = {0.45f, 0.1f, 0.55f, 0.85f};
  const PictureRegion far = {0.47f, 0.3f, 0.52f, 0.6f};
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps, lag " + std::to_string(c.lag));
    FramingLoop loop(k16x9, c.fps, c.lag);
    PictureRegion region{};
    for (int frame = 0; frame < static_cast<int>(3.0f * c.fps); ++frame) region = loop.Step({near});
    const PictureRegion big = region;
    int moves = 0;
    float shrankAt = -1.0f;
    for (int frame = 0; frame < static_cast<int>(3.0f * c.fps); ++frame) {
      const PictureRegion next = loop.Step({far});
      if (!SameRegion(next, region)) {
        ++moves;
        if (shrankAt < 0.0f) shrankAt = frame / c.fps;
      }
      region = next;
    }
    EXPECT_EQ(moves, 1);
    EXPECT_GE(shrankAt, 1.25f);
    EXPECT_LE(shrankAt, 1.4f);
    EXPECT_TRUE(Contains(big, region)) << Describe(region);
    EXPECT_TRUE(Contains(region, far)) << Describe(region);
  }
}

struct StepBackCase {
  const char* name;
  int r0, r1;  // the rows of the person who stepped back
  bool shrinks;
};

// The region, taken 1.2 × the wanted one, shrinks only when the wanted region
// falls below 0.7 of it: a person who steps back a little keeps the region.
TEST(PersonFraming, ShrinksOnlyForAWantedRegionUnderSevenTenthsOfTheCurrent) {
  const StepBackCase cases[] = {
      {"from 20 rows to 15 (0.625 of the region)", 6, 20, true},
      {"from 20 rows to 18 (0.75 of the region)", 5, 22, false},
      {"from 20 rows to 19 (0.79 of the region)", 4, 22, false},
  };
  CoarseMatte near = EmptyMatte();
  FillCells(near, 15, 4, 16, 23, 0.9f);
  for (const StepBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    CoarseMatte far = EmptyMatte();
    FillCells(far, 15, c.r0, 16, c.r1, 0.9f);
    PersonFraming framing;
    PictureRegion region{};
    for (int frame = 0; frame < 60; ++frame) region = framing.Next(&near, kWholePicture, k16x9, 1.0f / 60.0f);
    const PictureRegion before = region;
    for (int frame = 0; frame < 180; ++frame) region = framing.Next(&far, kWholePicture, k16x9, 1.0f / 60.0f);
    EXPECT_EQ(!SameRegion(region, before), c.shrinks) << Describe(region);
    if (c.shrinks) ExpectRegionNear(region, ModelRegion(CellBox(kWholePicture, 15, c.r0, 16, c.r1), k16x9), 2e-6f);
  }
}

// Every region, in every picture shape and scene: inside the picture, square
// in pixels unless cropped to a whole side, no side below a quarter of the
// picture height (or the picture's width, when narrower), and, once
// following, around every person with room to spare.
TEST(PersonFraming, RegionsAreInsideThePictureSquareInPixelsAndNotTooSmall) {
  const float aspects[] = {k16x9, k4x3, k9x16, 1.0f, 21.0f / 9.0f, 9.0f / 21.0f};
  const People scenes[] = {
      {{0.45f, 0.1f, 0.55f, 0.8f}},
      {{0.0f, 0.0f, 0.02f, 0.08f}},
      {{0.97f, 0.85f, 1.0f, 1.0f}},
      {{0.4f, 0.45f, 0.48f, 0.6f}},
      {{0.1f, 0.0f, 0.9f, 1.0f}},
      {{0.02f, 0.3f, 0.08f, 0.6f}, {0.92f, 0.35f, 0.98f, 0.7f}},
  };
  for (const float aspect : aspects) {
    for (const People& people : scenes) {
      SCOPED_TRACE("aspect " + std::to_string(aspect) + ", first person " + Describe(people[0]));
      FramingLoop loop(aspect, 60.0f, 2, FakeNetwork(0.2f, true, 17));
      for (int frame = 0; frame < 150; ++frame) {
        const PictureRegion r = loop.Step(people);
        ASSERT_TRUE(r.x0 >= 0.0f && r.x0 < r.x1 && r.x1 <= 1.0f && r.y0 >= 0.0f && r.y0 < r.y1 && r.y1 <= 1.0f)
            << Describe(r);
        const float w = (r.x1 - r.x0) * aspect, h = r.y1 - r.y0;
        const bool square = std::fabs(w - h) <= 1e-5f * std::max(w, h);
        const bool croppedToWidth = w < h && r.x0 == 0.0f && r.x1 == 1.0f;
        const bool croppedToHeight = h < w && r.y0 == 0.0f && r.y1 == 1.0f;
        ASSERT_TRUE(square || croppedToWidth || croppedToHeight) << Describe(r) << " at frame " << frame;
        ASSERT_GE(h, 0.25f) << Describe(r);
        ASSERT_GE(w, std::min(0.25f, aspect)) << Describe(r);
        if (frame < 30) continue;
        for (const PictureRegion& p : people) {
          ASSERT_TRUE(Contains(r, WithMargin(p, aspect, 0.1f))) << Describe(r) << " around " << Describe(p);
        }
      }
    }
  }
}

// A host that changes the picture's shape gets a region square in the new
// shape on the next frame, not the old one held by the hysteresis.
TEST(PersonFraming, ANewPictureShapeGetsASquareRegionAtOnce) {
  CoarseMatte person = EmptyMatte();
  FillCells(person, 14, 6, 17, 20, 0.9f);
  PersonFraming framing;
  for (int frame = 0; frame < 30; ++frame) framing.Next(&person, kWholePicture, k16x9, 1.0f / 60.0f);
  const PictureRegion r = framing.Next(&person, kWholePicture, k4x3, 1.0f / 60.0f);
  ExpectRegionNear(r, ModelRegion(CellBox(kWholePicture, 14, 6, 17, 20), k4x3), 2e-6f);
}

}  // namespace
