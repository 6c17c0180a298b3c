#include "DebrisRig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisPrograms.h"

namespace kyxtest {

Picture Picture::Filled(int w, int h, Rgba value) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<size_t>(w) * h, value);
  return p;
}

namespace {

void SetFloat(GLuint program, const char* name, float value) {
  glUniform1f(glGetUniformLocation(program, name), value);
}

void SetInt(GLuint program, const char* name, int value) {
  glUniform1i(glGetUniformLocation(program, name), value);
}

void BindTexture(GLuint program, const char* sampler, int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  SetInt(program, sampler, unit);
}

void UnbindUnits(int count) {
  for (int unit = 0; unit < count; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

// Links a debris program and points its DebrisFrame block at the binding the rig fills.
GlProgram LinkDebrisProgram(const char* file, std::string* log, const std::string& defines) {
  GlProgram program = LinkPassProgram(file, log, defines.c_str());
  if (!program.get()) return program;
  const GLuint block = glGetUniformBlockIndex(program.get(), kyx::kDebrisFrameBlockName);
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program.get(), block, kyx::kDebrisFrameBinding);
  return program;
}

std::vector<unsigned char> ToBytes(const Picture& p) {
  std::vector<unsigned char> bytes(p.pixels.size() * 4);
  auto byte = [](float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<unsigned char>(v * 255.0f + 0.5f);
  };
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    bytes[i * 4 + 0] = byte(p.pixels[i].r);
    bytes[i * 4 + 1] = byte(p.pixels[i].g);
    bytes[i * 4 + 2] = byte(p.pixels[i].b);
    bytes[i * 4 + 3] = byte(p.pixels[i].a);
  }
  return bytes;
}

Picture ReadPicture(const RenderTarget& target) {
  Picture p = Picture::Filled(target.width, target.height, Rgba{});
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer.get());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, p.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return p;
}

bool MakeField(RenderTarget& target, int w, int h) { return target.Make(w, h, GL_RGBA16F); }

void UploadField(RenderTarget& target, const Picture& field) {
  if (field.width != target.width || field.height != target.height) {
    target.Make(field.width, field.height, GL_RGBA16F, field.pixels.data());
    return;
  }
  target.Upload(field.pixels.data());
}

}  // namespace

bool DebrisRig::Init(int fxWidth, int fxHeight, int fieldWidth, int fieldHeight, std::string* error) {
  simulation_ = LinkDebrisProgram("debris_simulation.glsl", error, kyx::DebrisProgramDefines());
  if (!simulation_.get()) return false;
  atlas_ = LinkDebrisProgram("debris_atlas.glsl", error, kyx::DebrisProgramDefines());
  if (!atlas_.get()) return false;
  GLuint block = 0;
  glGenBuffers(1, &block);
  block_ = GlBuffer(block);
  glBindBuffer(GL_UNIFORM_BUFFER, block);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(kyx::DebrisFrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);

  // Two triangles over the viewport, positions as vec4 and uv 0..1.
  const float quad[] = {
      -1, -1, 0, 1, 0, 0,  1, -1, 0, 1, 1, 0,  1, 1, 0, 1, 1, 1,
      -1, -1, 0, 1, 0, 0,  1, 1, 0, 1, 1, 1,   -1, 1, 0, 1, 0, 1,
  };
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  quadArray_ = GlVertexArray(vao);
  glGenBuffers(1, &vbo);
  quadBuffer_ = GlBuffer(vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  bool ok = fx_.Make(fxWidth, fxHeight, GL_RGBA8) && MakeField(mask_, fieldWidth, fieldHeight) &&
            MakeField(phys_, fieldWidth, fieldHeight) && MakeField(motion_, fieldWidth, fieldHeight);
  for (int copy = 0; copy < 2 && ok; ++copy) {
    for (int plane = 0; plane < 4 && ok; ++plane) {
      ok = state_[copy][plane].Make(kPieces, 1, GL_RGBA32F);
      if (ok) state_[copy][plane].Clear(0, 0, 0, 0);
    }
    ok = ok && atlasCopies_[copy].Make(kAtlasWidth, kAtlasHeight, GL_RGBA8);
    if (ok) atlasCopies_[copy].Clear(0, 0, 0, 0);
  }
  if (!ok) {
    *error = "a debris test target is incomplete";
    return false;
  }
  fx_.Clear(0, 0, 0, 0);
  mask_.Clear(0, 0, 0, 0);
  phys_.Clear(0, 0, 0, 0);
  motion_.Clear(0, 0, 0, 0);
  return true;
}

void DebrisRig::UseFloatPictures() {
  pictureFormat_ = GL_RGBA32F;
  fx_.Make(fx_.width, fx_.height, pictureFormat_);
  for (RenderTarget& atlas : atlasCopies_) atlas.Make(kAtlasWidth, kAtlasHeight, pictureFormat_);
}

void DebrisRig::SetEffectOutput(const Picture& premultiplied) {
  const std::vector<unsigned char> bytes = ToBytes(premultiplied);
  const void* pixels = pictureFormat_ == GL_RGBA8 ? static_cast<const void*>(bytes.data()) : premultiplied.pixels.data();
  if (premultiplied.width != fx_.width || premultiplied.height != fx_.height)
    fx_.Make(premultiplied.width, premultiplied.height, pictureFormat_, pixels);
  else
    fx_.Upload(pixels);
}

void DebrisRig::SetMaskField(const Picture& field) { UploadField(mask_, field); }
void DebrisRig::SetPhysicsField(const Picture& field) { UploadField(phys_, field); }
void DebrisRig::SetMotionField(const Picture& field) { UploadField(motion_, field); }

void DebrisRig::DrawQuad() const {
  glBindVertexArray(quadArray_.get());
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

void DebrisRig::RunStage(int stage, unsigned frame, const FrameInputs& in) {
  const GLuint p = simulation_.get();
  const int next = 1 - index_;
  glBindFramebuffer(GL_FRAMEBUFFER, state_[next][stage].framebuffer.get());
  glViewport(0, 0, kPieces, 1);
  glUseProgram(p);
  BindTexture(p, "fxTex", 0, fx_.texture.get());
  BindTexture(p, "s0Tex", 1, state_[index_][0].texture.get());
  BindTexture(p, "s1Tex", 2, state_[index_][1].texture.get());
  BindTexture(p, "s2Tex", 3, state_[index_][2].texture.get());
  BindTexture(p, "physTex", 4, phys_.texture.get());
  BindTexture(p, "fieldTex", 5, mask_.texture.get());
  BindTexture(p, "motionTex", 6, in.useMotion ? motion_.texture.get() : mask_.texture.get());
  BindTexture(p, "s3Tex", 7, state_[index_][3].texture.get());
  SetFloat(p, "stage", static_cast<float>(stage));
  kyx::DebrisFrameBlock block = FrameBlock();
  block.useMotion = in.useMotion ? 1.0f : 0.0f;
  block.dt = in.dt;
  block.amount = in.amount;
  block.inertia = in.inertia;
  block.seed = static_cast<float>(frame % 9973u) * 0.61803f + 1.0f;
  block.mCollide = in.collide * material_.collideScale;
  block.mFloor = in.ground;
  UploadBlock(block);
  DrawQuad();
  UnbindUnits(8);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DebrisRig::CaptureAtlas() {
  const GLuint p = atlas_.get();
  const int next = 1 - index_;
  glBindFramebuffer(GL_FRAMEBUFFER, atlasCopies_[next].framebuffer.get());
  glViewport(0, 0, kAtlasWidth, kAtlasHeight);
  glUseProgram(p);
  BindTexture(p, "fxTex", 0, fx_.texture.get());
  BindTexture(p, "prevAtlas", 1, atlasCopies_[index_].texture.get());
  BindTexture(p, "s0Tex", 2, state_[next][0].texture.get());
  BindTexture(p, "s2Tex", 3, state_[next][2].texture.get());
  UploadBlock(FrameBlock());
  DrawQuad();
  UnbindUnits(4);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DebrisRig::Step(const FrameInputs& inputs) {
  ++frame_;
  for (int stage = 0; stage < 4; ++stage) RunStage(stage, frame_, inputs);
  CaptureAtlas();
  index_ = 1 - index_;
}

void DebrisRig::RunStageOnly(int stage, const FrameInputs& inputs) { RunStage(stage, frame_ + 1, inputs); }

GlProgram* DebrisRig::CompositeProgram(Composite composite) {
  std::string log;
  if (composite == Composite::kGeneral) {
    if (!generalRender_.get())
      generalRender_ = LinkDebrisProgram("debris_render_general.glsl", &log, kyx::DebrisProgramDefines());
    EXPECT_TRUE(generalRender_.get()) << log;
    return &generalRender_;
  }
  const int shape = material_.mShape;
  GlProgram& program = renders_[shape];
  if (!program.get()) program = LinkDebrisProgram("debris_render.glsl", &log, kyx::DebrisCompositeDefines(shape));
  EXPECT_TRUE(program.get()) << log;
  return &program;
}

void DebrisRig::SetReachList(const Picture& tiles) {
  reach_.Make(tiles.width, tiles.height, GL_RGBA32F, tiles.pixels.data());
}

Picture DebrisRig::ListReach(int width, int height, float lastDt) {
  std::string log;
  if (!reachList_.get()) reachList_ = LinkDebrisProgram("debris_reach.glsl", &log, kyx::DebrisProgramDefines());
  EXPECT_TRUE(reachList_.get()) << log;
  const int tile = kyx::kDebrisReachTile;
  RenderTarget out;
  out.Make((width + tile - 1) / tile, (height + tile - 1) / tile, GL_RGBA32F);
  const GLuint p = reachList_.get();
  glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer.get());
  glViewport(0, 0, out.width, out.height);
  glUseProgram(p);
  for (int plane = 0; plane < 4; ++plane) {
    const char* names[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    BindTexture(p, names[plane], plane, state_[index_][plane].texture.get());
  }
  kyx::DebrisFrameBlock block = FrameBlock();
  block.dt = lastDt;
  block.viewSize[0] = static_cast<float>(width);
  block.viewSize[1] = static_cast<float>(height);
  UploadBlock(block);
  DrawQuad();
  UnbindUnits(4);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ReadPicture(out);
}

Picture DebrisRig::Render(int width, int height, float lastDt, Composite composite) {
  RenderTarget out;
  out.Make(width, height, GL_RGBA32F);
  const GLuint p = CompositeProgram(composite)->get();
  glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer.get());
  glViewport(0, 0, width, height);
  glUseProgram(p);
  BindTexture(p, "fxTex", 0, fx_.texture.get());
  BindTexture(p, "atlasTex", 1, atlasCopies_[index_].texture.get());
  for (int plane = 0; plane < 4; ++plane) {
    const char* names[] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
    BindTexture(p, names[plane], 2 + plane, state_[index_][plane].texture.get());
  }
  const bool listed = reach_.texture.get() != 0;
  BindTexture(p, "reachTex", 6, reach_.texture.get());
  kyx::DebrisFrameBlock block = FrameBlock();
  block.dt = lastDt;
  block.ptime = static_cast<float>(frame_) * lastDt;
  block.useReach = listed ? 1.0f : 0.0f;
  block.viewSize[0] = static_cast<float>(width);
  block.viewSize[1] = static_cast<float>(height);
  UploadBlock(block);
  DrawQuad();
  UnbindUnits(7);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return ReadPicture(out);
}

kyx::DebrisFrameBlock DebrisRig::FrameBlock() const {
  kyx::DebrisFrameBlock block{};
  block.material = material_;
  block.aspect = aspect();
  return block;
}

void DebrisRig::UploadBlock(const kyx::DebrisFrameBlock& block) const {
  glBindBuffer(GL_UNIFORM_BUFFER, block_.get());
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, kyx::kDebrisFrameBinding, block_.get());
}

DebrisState DebrisRig::ReadCopies(int copy) const {
  DebrisState s{};
  for (int plane = 0; plane < 4; ++plane) {
    const Picture row = ReadPicture(state_[copy][plane]);
    for (int i = 0; i < kPieces; ++i) {
      Rgba* field[] = {&s[i].s0, &s[i].s1, &s[i].s2, &s[i].s3};
      *field[plane] = row.pixels[i];
    }
  }
  return s;
}

DebrisState DebrisRig::ReadState() const { return ReadCopies(index_); }
DebrisState DebrisRig::ReadNextState() const { return ReadCopies(1 - index_); }

void DebrisRig::WriteState(const DebrisState& s) {
  for (int plane = 0; plane < 4; ++plane) {
    std::vector<Rgba> row(kPieces);
    for (int i = 0; i < kPieces; ++i) {
      const Rgba* field[] = {&s[i].s0, &s[i].s1, &s[i].s2, &s[i].s3};
      row[i] = *field[plane];
    }
    state_[index_][plane].Upload(row.data());
  }
}

Picture DebrisRig::ReadAtlas() const { return ReadPicture(atlasCopies_[index_]); }

void DebrisRig::WriteAtlas(const Picture& atlas) {
  if (pictureFormat_ != GL_RGBA8) {
    atlasCopies_[index_].Upload(atlas.pixels.data());
    return;
  }
  const std::vector<unsigned char> bytes = ToBytes(atlas);
  atlasCopies_[index_].Upload(bytes.data());
}

}  // namespace kyxtest
