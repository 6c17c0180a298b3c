/*
 * Runs the debris passes that follow the simulation. Each pass binds its program and inputs to
 * consecutive pass units, draws one quad into its target and unbinds those units.
 * CaptureDebrisAtlas writes copy debrisIndex ^ 1, so it must run before debrisIndex flips. The
 * piece table, reach lists and composite read copy debrisIndex after the flip. The reach lists and
 * the composite read the piece table, so it must be built first.
 */
#include "debris/DebrisPasses.h"
#include "core/PassHelpers.h"
#include "core/PassTarget.h"
#include "core/TextureUnits.h"

namespace kyx {

namespace {
// Sampler names in plane order, so plane p binds to pass unit p.
const char* const kPlaneSamplers[kDebrisPlanes] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
}  // namespace

void CaptureDebrisAtlas(DebrisState& debris, const DebrisFields& fields, const FrameContext& f) {
  ffglex::FFGLShader& program = debris.atlasProgram;
  const int current = debris.debrisIndex;
  // This is the copy written this frame; flipping the low bit maps 0 to 1 and 1 to 0.
  const int next = current ^ 1;
  const ffglex::FFGLFBO& atlas = debris.debrisAtlas[next];

  ScopedPassTarget target(f, atlas);
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), fields.effect);
  BindUnit(program, "prevAtlas", units::Pass(1), debris.debrisAtlas[current].GetTextureId());
  BindUnit(program, "s0Tex", units::Pass(2), debris.debrisState[next][0].GetTextureId());
  BindUnit(program, "s2Tex", units::Pass(3), debris.debrisState[next][2].GetTextureId());
  f.quad->Draw();
  UnbindUnits(4);
}

void TabulateDebrisPieces(DebrisState& debris, const FrameContext& f) {
  ffglex::FFGLShader& program = debris.piecesProgram;
  const int current = debris.debrisIndex;

  ScopedPassTarget target(f, debris.pieceTable);
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  for (int plane = 0; plane < kDebrisPlanes; ++plane)
    BindUnit(program, kPlaneSamplers[plane], units::Pass(plane), debris.debrisState[current][plane].GetTextureId());
  // The atlas takes the unit after the four planes, unit 4, so five units are unbound afterwards.
  BindUnit(program, "atlasTex", units::Pass(kDebrisPlanes), debris.debrisAtlas[current].GetTextureId());
  f.quad->Draw();
  UnbindUnits(kDebrisPlanes + 1);
}

void ListDebrisReach(DebrisState& debris, const FrameContext& f) {
  ffglex::FFGLShader& program = debris.reachProgram;

  // This framebuffer holds both the reach list and the shadow list, so one draw writes both at
  // tile resolution.
  ScopedPassTarget target(f, debris.reachLists.GetGLID(), debris.reachLists.GetWidth(), debris.reachLists.GetHeight());
  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "pieceTex", units::Pass(0), debris.pieceTable.GetTextureId());
  f.quad->Draw();
  UnbindUnits(1);
}

void DrawDebrisComposite(DebrisState& debris, int shape, const DebrisFields& fields, const FrameContext& f) {
  ffglex::FFGLShader& program = debris.renderPrograms[shape];
  const int current = debris.debrisIndex;

  ffglex::ScopedShaderBinding binding(program.GetGLID());
  BindUnit(program, "fxTex", units::Pass(0), fields.effect);
  BindUnit(program, "atlasTex", units::Pass(1), debris.debrisAtlas[current].GetTextureId());
  BindUnit(program, "pieceTex", units::Pass(2), debris.pieceTable.GetTextureId());
  const bool listed = debris.ReachListsExist();
  // With no lists, units 3 and 4 get texture 0; the block's useReach is then 0, and the composite
  // visits every piece instead.
  BindUnit(program, "reachTex", units::Pass(3), listed ? debris.reachList.GetTextureId() : 0);
  BindUnit(program, "shadowTex", units::Pass(4), listed ? debris.shadowList.GetTextureId() : 0);
  // No clear and no blending: the composite is the finished frame.
  f.quad->Draw();
  UnbindUnits(5);
}

}  // namespace kyx
