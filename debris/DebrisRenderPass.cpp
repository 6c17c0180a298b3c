#include <algorithm>

#include "debris/DebrisPasses.h"
#include "instrumentation/PassDetail.h"
#include "core/PassHelpers.h"
#include "core/TextureUnits.h"

namespace kyx {

namespace {
const char* const kPlaneSamplers[kDebrisPlanes] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
}  // namespace

void CaptureDebrisAtlas(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& program = debris.atlasProgram;
  const int current = debris.debrisIndex;
  const int next = current ^ 1;
  const ffglex::FFGLFBO& atlas = debris.debrisAtlas[next];

  ViewportTo(atlas);
  ffglex::ScopedFBOBinding target(atlas.GetGLID());
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), debris.debrisTarget.Target()->GetTextureId());
  BindUnit(program, "prevAtlas", units::Pass(1), debris.debrisAtlas[current].GetTextureId());
  BindUnit(program, "s0Tex", units::Pass(2), debris.debrisState[next][0].GetTextureId());
  BindUnit(program, "s2Tex", units::Pass(3), debris.debrisState[next][2].GetTextureId());
  glActiveTexture(GL_TEXTURE1);
  program.Set("aspect", frame.aspect);
  quad.Draw();
  UnbindUnits(4);
}

void ListDebrisReach(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad) {
  ffglex::FFGLShader& program = debris.reachProgram;
  const int current = debris.debrisIndex;
  const DebrisMaterial& m = *frame.material;

  ViewportTo(debris.reachList);
  ffglex::ScopedFBOBinding target(debris.reachList.GetGLID());
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  for (int plane = 0; plane < kDebrisPlanes; ++plane)
    BindUnit(program, kPlaneSamplers[plane], units::Pass(plane), debris.debrisState[current][plane].GetTextureId());
  glActiveTexture(GL_TEXTURE1);
  program.Set("lastDt", frame.dt);
  program.Set("aspect", frame.aspect);
  program.Set("mStretch", m.mStretch);
  program.Set("mExpand", m.mExpand);
  program.Set("mFlutA", m.mFlutA);
  program.Set("viewSize", frame.viewWidth, frame.viewHeight);
  quad.Draw();
  UnbindUnits(kDebrisPlanes);
}

void DrawDebrisComposite(DebrisState& debris, const DebrisFrame& frame, const ffglex::FFGLScreenQuad& quad) {
  const DebrisMaterial& m = *frame.material;
  ffglex::FFGLShader& program = debris.renderPrograms[std::clamp(m.mShape, 0, kDebrisShapes - 1)];
  const int current = debris.debrisIndex;

  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), debris.debrisTarget.Target()->GetTextureId());
  BindUnit(program, "atlasTex", units::Pass(1), debris.debrisAtlas[current].GetTextureId());
  BindUnit(program, "s0Tex", units::Pass(2), debris.debrisState[current][0].GetTextureId());
  BindUnit(program, "s1Tex", units::Pass(3), debris.debrisState[current][1].GetTextureId());
  BindUnit(program, "s2Tex", units::Pass(4), debris.debrisState[current][2].GetTextureId());
  BindUnit(program, "s3Tex", units::Pass(5), debris.debrisState[current][3].GetTextureId());
  const bool listed = debris.reachList.Exists();
  BindUnit(program, "reachTex", units::Pass(6), listed ? debris.reachList.GetTextureId() : 0);
  glActiveTexture(GL_TEXTURE1);
  program.Set("useReach", listed ? 1.0f : 0.0f);
  program.Set("viewSize", frame.viewWidth, frame.viewHeight);
  program.Set("lastDt", frame.dt);
  program.Set("aspect", frame.aspect);
  program.Set("ptime", frame.time);
  program.Set("mLife", m.mLife);
  program.Set("mStretch", m.mStretch);
  program.Set("mExpand", m.mExpand);
  program.Set("mTwinkle", m.mTwinkle);
  program.Set("mAdditive", m.mAdditive);
  program.Set("mQuant", m.mQuant);
  program.Set("mFlutA", m.mFlutA);
  program.Set("mFlutW", m.mFlutW);
  program.SetInt("mShape", m.mShape);
  // No clear and no blending: the composite is the finished frame.
  quad.Draw();
  UnbindUnits(7);
}

}  // namespace kyx
