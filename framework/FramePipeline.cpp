/*
 * Wires one frame's stages together. InitStages and ReleaseStages start and stop the stages, and
 * EnsureFieldTargets keeps the field targets at the field size. RunFramePipeline runs the stages
 * in order, each feeding the next: the person matte and stabiliser give the frame input, and the
 * mask, motion, physics and inertia fields are built from that input. The memory passes read those
 * fields, then the main pass draws into a destination chosen per frame, followed by a blit or a
 * debris composite.
 */
#include "framework/FramePipeline.h"

#include <optional>

#include "core/PassTarget.h"
#include "ffgl/ffglex/FFGLScopedBindings.h"
#include "instrumentation/PassTimer.h"

namespace kyx {

namespace {

enum class MainDestination { Direct, Scaled, Debris };

// Debris when it is wanted and its stage is ready, else the scaled target
// when the frame renders reduced and one can be had, else the host's framebuffer.
MainDestination ChooseMainDestination(FrameStages& stages, const FrameContext& f, ffglex::FFGLFBO** target) {
  *target = nullptr;
  // The scaled stage forgets its size every frame, so only a frame that draws scaled has one;
  // debris takes precedence over scaling when both apply.
  stages.scaled.Forget();
  if (f.params.DebrisWanted() && stages.debris.EnsureDebris({f.render.width, f.render.height})) {
    *target = stages.debris.Target();
    return MainDestination::Debris;
  }
  if (f.Reduced()) {
    *target = stages.scaled.Ensure({f.render.width, f.render.height});
    if (*target) return MainDestination::Scaled;
  }
  return MainDestination::Direct;
}

// With the person matte wanted and working, the frame whose input is the
// host's input cut out by the matte: by the stab pass when it draws this
// frame, else by a pass of its own; without it, the frame as it is.
const FrameContext& WithPersonMatte(MatteStage& matte, const FrameContext& f, FrameContext& cut) {
  // When the matte is unwanted or unavailable, its stage is paused and the frame is used
  // unchanged.
  if (!f.params.personMatte || !matte.Available()) {
    matte.Pause();
    return f;
  }
  // A failed matte run also leaves the frame unchanged.
  if (!matte.Run(f, MatteFraming::FollowPerson)) return f;
  cut = f;
  // While stabilisation is active, the matte texture and its region travel with the frame for the
  // stab pass to use, and the input texture stays the host's.
  if (StabStage::Active(f.params)) {
    const PictureRegion& r = matte.Region();
    cut.input.matte = matte.MatteTexture();
    cut.input.matteRegion[0] = r.x0;
    cut.input.matteRegion[1] = r.y0;
    cut.input.matteRegion[2] = r.x1;
    cut.input.matteRegion[3] = r.y1;
    return cut;
  }
  cut.input.texture = matte.CutOutTexture(f);
  // If the cut-out pass returns texture 0, the uncut frame is used instead.
  return cut.input.texture != 0 ? cut : f;
}

}  // namespace

bool InitStages(FrameStages& s, const FieldFeatures& features, std::string_view preamble) {
  s.matte.Init();
  // The && chain stops at the first failing Init; the matte's Init returns no result, and inertia
  // compiles only for effects with generic inertia.
  return s.mask.Init(features.motion) && s.memory.Init(preamble) && s.physics.Init() &&
         s.stab.Init() && (!features.genericInertia || s.inertia.Init());
}

void ReleaseStages(FrameStages& s) {
  s.matte.Release();
  s.mask.Release();
  s.motion.Release();
  s.physics.Release();
  s.inertia.Release();
  s.stab.Release();
  s.scaled.Release();
  s.memory.Release();
  s.debris.Release();
}

bool EnsureFieldTargets(FrameStages& s, Size2 field, const FieldFeatures& features) {
  const bool complete = s.mask.TargetsExist() && (!features.motion || s.motion.TargetsExist()) &&
                        s.physics.TargetsExist() && (!features.genericInertia || s.inertia.TargetsExist());
  // Only the mask's size is compared, since every field target shares it.
  if (s.mask.Size() == field && complete) return true;
  if (!s.mask.Ensure(field)) return false;
  // The remade motion target is attached to the mask before physics is ensured.
  if (features.motion && (!s.motion.Ensure(field) || !s.mask.AttachMotion(s.motion))) return false;
  if (!s.physics.Ensure(field)) return false;
  if (features.genericInertia && !s.inertia.Ensure(field)) return false;
  s.steps.Restart();
  return true;
}

void RunFramePipeline(FrameStages& s, const FrameContext& frame, const FieldFeatures& features,
                      PipelineHooks& hooks) {
  BeginPassTimer(kPassStab);
  FrameContext cut;
  const FrameContext& f = WithPersonMatte(s.matte, frame, cut);
  // The stab targets are sized only while stabilisation is active, but Run is called every frame.
  if (StabStage::Active(f.params)) s.stab.Ensure(StabStage::SizeFor(f));
  const StabOutputs stab = s.stab.Run(f);

  BeginPassTimer(kPassFields);
  FieldTextures fields;
  fields.reveal = stab.reveal;
  fields.mask = s.mask.Run(f, stab.frameInput, features.motion ? &s.motion : nullptr);
  if (features.motion) fields.motion = s.motion.Field().Newest().GetTextureId();
  fields.physics = s.physics.Run(f, fields.mask);
  if (features.genericInertia) {
    // The inertia prefilter runs only for big outputs with Inertia above 0; otherwise the main
    // pass gets the inertia target's existing texture.
    const bool prefilter = f.bigOutputs && f.params.inertia > 0.0f;
    fields.inertia = prefilter ? s.inertia.Run(f, fields.physics) : s.inertia.Target().GetTextureId();
  }
  hooks.PostFields();

  const MemoryPassInputs memoryInputs{stab.frameInput, fields, &hooks};
  BeginPassTimer(kPassHist);
  // Memory runs in history, pre-pass, state order, after PostFields and before the main pass, so
  // the main pass reads this frame's memory.
  if (s.memory.HasHistory()) s.memory.RunHistory(f, stab.frameInput);
  BeginPassTimer(kPassPre);
  if (s.memory.HasPre()) s.memory.RunPre(f, memoryInputs);
  BeginPassTimer(kPassState);
  if (s.memory.HasState()) s.memory.RunState(f, memoryInputs);

  BeginPassTimer(kPassMain);
  ffglex::FFGLFBO* destinationTarget = nullptr;
  const MainDestination destination = ChooseMainDestination(s, f, &destinationTarget);
  {
    // Released after the main pass: rebinds the host framebuffer and viewport.
    std::optional<ScopedPassTarget> binding;
    // A direct draw leaves the host's framebuffer uncleared, while a stage target is cleared to
    // transparent black first.
    if (destinationTarget) {
      binding.emplace(f, *destinationTarget);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    MainInputs main;
    main.program = &hooks.MainProgram();
    main.frameInput = stab.frameInput;
    main.fields = fields;
    main.memory = s.memory.Textures(f);
    // Any destination other than the host's framebuffer is drawn at render size.
    main.atRenderSize = destination != MainDestination::Direct;
    main.hooks = &hooks;
    s.main.Run(f, main);
  }

  BeginPassTimer(kPassBlit);
  // Only one of the blit and the debris composite runs, depending on the destination.
  if (destination == MainDestination::Scaled) s.scaled.Run(f);
  BeginPassTimer(kPassDebris);
  if (destination == MainDestination::Debris) s.debris.RenderDebris(f, fields);
}

}  // namespace kyx
