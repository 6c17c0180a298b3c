// Base of the GL debris tests: one headless context per test suite and a
// fresh rig (all pieces dead, clear atlas) per test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DebrisFixtures.h"
#include "tools/kyxhost/lib/GlContext.h"

namespace kyxtest {

class DebrisGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = kyxhost::GlContext::Create(&contextError_); }
  static void TearDownTestSuite() { context_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(context_) << "no headless GL context: " << contextError_;
    context_->MakeCurrent();
    rig_ = std::make_unique<DebrisRig>();
    std::string error;
    ASSERT_TRUE(rig_->Init(kFxWidth, kFxHeight, kFxWidth, kFxHeight, &error)) << error;
  }
  void TearDown() override { rig_.reset(); }

  DebrisRig& rig() { return *rig_; }

  // A performer (the default disc) moving sideways at `speed` texture units
  // per second (before the field's 1.6 gain), with full motion history, under
  // an effect output of the given alpha.
  void UseMovingPerformer(float speed, float fxAlpha) {
    rig().SetMaskField(Disc{}.MaskField(kFxWidth, kFxHeight));
    rig().SetPhysicsField(FlatField(kFxWidth, kFxHeight, Rgba{speed, 0, 0, 0}));
    rig().SetMotionField(FlatField(kFxWidth, kFxHeight, Rgba{1, 0, 0, 0}));
    rig().SetEffectOutput(FlatEffect(kFxWidth, kFxHeight, 0.9f, 0.5f, 0.2f, fxAlpha));
  }

  static inline std::unique_ptr<kyxhost::GlContext> context_;
  static inline std::string contextError_;
  std::unique_ptr<DebrisRig> rig_;
};

}  // namespace kyxtest
