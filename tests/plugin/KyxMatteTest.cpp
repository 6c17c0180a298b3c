// Kyx Matte through the real library's plugMain, as a host drives it: its
// identity and parameter table, the input passed through while the matte is
// off, frames without an input, and the context handed back after every call.
// The pass-through is also held on the effect object linked in here with its
// matte released, so that it stays checked where the matte runs.
#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "effects/kyxmatte/KyxMatteEffect.h"
#include "matte/MatteStage.h"
#include "plugin/GlObjectCensus.h"
#include "plugin/PluginTestSupport.h"

namespace {

using kyxhost::HostFramebuffer;
using kyxhost::Image;
using kyxhost::InputTexture;

constexpr int kW = 96;
constexpr int kH = 64;

// The host's clear colour (0.25, 0.5, 0.75, 1) in 8 bits.
const std::uint8_t kCleared[4] = {64, 128, 191, 255};

// Every Framing × View value a host can send.
const std::pair<float, float> kSettings[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

class MattePluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = kyxhost::GlContext::Create(&error).release();
    ASSERT_NE(context_, nullptr) << error;
    library_ = kyxhost::PluginLibrary::Load(KYX_MATTE_PLUGIN, &error).release();
    ASSERT_NE(library_, nullptr) << error;
    // The library runs the same stage in the same context: whether it has a
    // matte here is what the stage itself says.
    kyx::MatteStage probe;
    probe.Init();
    matteOn_ = probe.Available();
    probe.Release();
  }
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override { context_->MakeCurrent(); }

  static std::unique_ptr<kyxhost::PluginInstance> Instantiate(const ffgl::FFGLViewportStruct& viewport) {
    std::string error;
    auto instance = kyxhost::PluginInstance::Create(*library_, viewport, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  static kyxhost::GlContext* context_;
  static kyxhost::PluginLibrary* library_;
  static bool matteOn_;
};

kyxhost::GlContext* MattePluginTest::context_ = nullptr;
kyxhost::PluginLibrary* MattePluginTest::library_ = nullptr;
bool MattePluginTest::matteOn_ = false;

void ExpectHostStateBack(const kyxhost::HostGlState& host, const char* after) {
  const auto deviations = kyxhost::CheckContextState(host);
  EXPECT_TRUE(deviations.empty()) << after << ": " << kyxhost::JoinDeviations(deviations);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << after;
}

// Premultiplied, with every alpha from transparent to opaque, so a copy that
// blends, unpremultiplies or drops alpha shows.
Image TranslucentPattern(int w, int h) {
  Image image = kyxtest::Pattern(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      const int alpha = 255 * ((x + 2 * y) % 6) / 5;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * alpha / 255);
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  return image;
}

TEST_F(MattePluginTest, IdentityAndCapabilities) {
  const auto& id = library_->Identity();
  EXPECT_EQ(id.uniqueId, "Q7ZM");
  EXPECT_EQ(id.name, "Kyx Matte");
  EXPECT_EQ(id.apiMajor, 2u);
  EXPECT_EQ(id.apiMinor, 1u);
  EXPECT_EQ(id.type, ffgl::FF_EFFECT);
  EXPECT_TRUE(id.hasExtendedInfo);
  EXPECT_EQ(id.pluginMajor, 1u);
  EXPECT_EQ(id.pluginMinor, 0u);
  const auto& caps = library_->Capabilities();
  EXPECT_TRUE(caps.setTime);
  EXPECT_EQ(caps.minInputs, 1u);
  EXPECT_EQ(caps.maxInputs, 1u);

  auto* info = static_cast<const ffgl::PluginInfoStruct*>(library_->Call(ffgl::FF_GET_INFO, 0u).PointerValue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::memcmp(info->PluginUniqueID, "Q7ZM", 4), 0);
  EXPECT_EQ(std::memcmp(info->PluginName, "Kyx Matte\0\0\0\0\0\0\0", 16), 0);
}

TEST_F(MattePluginTest, TwoOptionParametersWithTheirLabelsAndDefaults) {
  struct Expected {
    const char* name;
    float defaultValue;
    std::vector<const char*> labels;
  };
  const Expected table[] = {
      {"Framing", 1.0f, {"Whole Picture", "Follow Person"}},
      {"View", 0.0f, {"Cut Out", "Matte"}},
  };
  auto instance = Instantiate({0, 0, 32, 32});
  ASSERT_NE(instance, nullptr);
  for (const auto& [source, params] :
       {std::pair{"library", library_->ReadParameters()}, std::pair{"instance", instance->ReadParameters()}}) {
    SCOPED_TRACE(source);
    ASSERT_EQ(params.size(), std::size(table));
    for (std::size_t i = 0; i < params.size(); ++i) {
      SCOPED_TRACE(table[i].name);
      const kyxhost::ParameterInfo& got = params[i];
      EXPECT_EQ(got.name, table[i].name);
      EXPECT_EQ(got.displayName, table[i].name);
      EXPECT_EQ(got.type, static_cast<std::uint32_t>(ffgl::FF_TYPE_OPTION));
      EXPECT_FLOAT_EQ(got.defaultValue, table[i].defaultValue);
      EXPECT_FLOAT_EQ(got.min, 0.0f);
      EXPECT_FLOAT_EQ(got.max, 1.0f);
      EXPECT_TRUE(got.visible);
      ASSERT_EQ(got.options.size(), table[i].labels.size());
      for (std::size_t e = 0; e < got.options.size(); ++e) {
        EXPECT_EQ(got.options[e].label, table[i].labels[e]);
        EXPECT_FLOAT_EQ(got.options[e].value, static_cast<float>(e));
      }
    }
  }
  // A new instance starts at the defaults.
  EXPECT_FLOAT_EQ(instance->GetParameter(0u), 1.0f);
  EXPECT_FLOAT_EQ(instance->GetParameter(1u), 0.0f);
}

// One frame with Framing and View set, into `target` with the instance's
// viewport as the host's.
using FrameWith = std::function<ffgl::FFResult(float framing, float view, const HostFramebuffer& target,
                                               const InputTexture& input)>;
// A fresh instance with the host viewport given, driven through FrameWith.
using MakeInstance = std::function<FrameWith(const ffgl::FFGLViewportStruct& viewport)>;

// With no matte the host gets its input back texel for texel, whatever the
// settings: read only inside the picture's part of the texture, drawn over
// the host's viewport alone.
void ExpectTheInputPassedThrough(const MakeInstance& make) {
  struct Case {
    const char* name;
    int hardwareWidth, hardwareHeight;  // 0: the picture's
    int viewportX, viewportY;           // the host's viewport inside a framebuffer larger by twice this
  };
  const Case cases[] = {
      {"texture of the picture's size", 0, 0, 0, 0},
      {"texture allocated larger than the picture", kW + 20, kH + 12, 0, 0},
      {"viewport inside a larger framebuffer", 0, 0, 8, 6},
  };
  const Image picture = TranslucentPattern(kW, kH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameWith frame = make({std::uint32_t(c.viewportX), std::uint32_t(c.viewportY), kW, kH});
    ASSERT_TRUE(frame);
    InputTexture input(picture, c.hardwareWidth, c.hardwareHeight);
    HostFramebuffer target(kW + 2 * c.viewportX, kH + 2 * c.viewportY);
    for (const auto& [framing, view] : kSettings) {
      SCOPED_TRACE(testing::Message() << "Framing " << framing << ", View " << view);
      target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
      ASSERT_EQ(frame(framing, view, target, input), ffgl::kSuccess);
      const Image out = target.ReadImage();
      int wrongInside = 0, wrongOutside = 0;
      for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
          const int px = x - c.viewportX, py = y - c.viewportY;
          const bool inside = px >= 0 && px < kW && py >= 0 && py < kH;
          const std::uint8_t* want = inside ? picture.Pixel(px, py) : kCleared;
          const int tolerance = inside ? 0 : 1;  // the clear colour's own rounding
          const std::uint8_t* got = out.Pixel(x, y);
          for (int ch = 0; ch < 4; ++ch)
            if (std::abs(int(got[ch]) - int(want[ch])) > tolerance) {
              ++(inside ? wrongInside : wrongOutside);
              break;
            }
        }
      EXPECT_EQ(wrongInside, 0) << "pixels of the viewport that differ from the input";
      EXPECT_EQ(wrongOutside, 0) << "pixels outside the viewport that were drawn";
    }
  }
}

// Where the matte cannot run, the real library passes its input through.
TEST_F(MattePluginTest, PassesTheInputThroughExactlyWhileTheMatteIsOff) {
  if (matteOn_) GTEST_SKIP() << "the matte runs in this context; the effect object's own test below covers this";
  ExpectTheInputPassedThrough([](const ffgl::FFGLViewportStruct& viewport) -> FrameWith {
    std::shared_ptr<kyxhost::PluginInstance> instance = Instantiate(viewport);
    if (!instance) return {};
    return [instance](float framing, float view, const HostFramebuffer& target, const InputTexture& input) {
      EXPECT_EQ(instance->SetParameter("Framing", framing), ffgl::kSuccess);
      EXPECT_EQ(instance->SetParameter("View", view), ffgl::kSuccess);
      return instance->Process(target, input);
    };
  });
}

// The effect object itself, set up and then its matte stage released (what
// Clean does): an instance without a matte on any machine, the same as one
// whose matte failed to start.
class MatteOffEffect {
 public:
  explicit MatteOffEffect(const ffgl::FFGLViewportStruct& viewport) : viewport_(viewport) {
    ready_ = effect_.InitGL(&viewport_) == ffgl::kSuccess;
    if (ready_) effect_.Clean();
  }
  ~MatteOffEffect() {
    if (ready_) effect_.DeInitGL();
  }
  MatteOffEffect(const MatteOffEffect&) = delete;
  MatteOffEffect& operator=(const MatteOffEffect&) = delete;

  bool Ready() const { return ready_ && !effect_.Matte().Available(); }

  ffgl::FFResult Frame(float framing, float view, const HostFramebuffer& target, const InputTexture& input) {
    EXPECT_EQ(effect_.SetFloatParameter(0, framing), ffgl::kSuccess);
    EXPECT_EQ(effect_.SetFloatParameter(1, view), ffgl::kSuccess);
    target.Bind();
    glViewport(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.width), GLsizei(viewport_.height));
    ffgl::FFGLTextureStruct texture = *input.Record();
    ffgl::FFGLTextureStruct* list[1] = {&texture};
    ffgl::ProcessOpenGLStruct record{1, list, target.Name()};
    return effect_.ProcessOpenGL(&record);
  }

 private:
  ffgl::FFGLViewportStruct viewport_;
  KyxMatteEffect effect_;
  bool ready_ = false;
};

TEST_F(MattePluginTest, AnEffectWhoseMatteIsOffPassesTheInputThroughExactly) {
  ExpectTheInputPassedThrough([](const ffgl::FFGLViewportStruct& viewport) -> FrameWith {
    auto effect = std::make_shared<MatteOffEffect>(viewport);
    if (!effect->Ready()) return {};
    return [effect](float framing, float view, const HostFramebuffer& target, const InputTexture& input) {
      return effect->Frame(framing, view, target, input);
    };
  });
}

// The Matte view is the matte alone: an opaque grey picture.
TEST_F(MattePluginTest, TheMatteViewIsOpaqueGreyWhenTheMatteRuns) {
  if (!matteOn_) GTEST_SKIP() << "no matte in this context: the input passes through";
  auto instance = Instantiate({0, 0, kW, kH});
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(instance->SetParameter("View", 1.0f), ffgl::kSuccess);
  InputTexture input(kyxtest::Pattern(kW, kH));
  HostFramebuffer target(kW, kH);
  ASSERT_EQ(instance->Process(target, input), ffgl::kSuccess);
  const Image out = target.ReadImage();
  int notGrey = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint8_t* p = out.Pixel(x, y);
      if (p[3] != 255 || std::abs(p[0] - p[1]) > 1 || std::abs(p[1] - p[2]) > 1) ++notGrey;
    }
  EXPECT_EQ(notGrey, 0);
}

TEST_F(MattePluginTest, FramesWithoutAnInputFailAndLeaveTheTargetUntouched) {
  auto instance = Instantiate({0, 0, kW, kH});
  ASSERT_NE(instance, nullptr);
  HostFramebuffer target(kW, kH);
  InputTexture input(kyxtest::Pattern(kW, kH));
  ffgl::ProcessOpenGLStruct zeroInputs{0, nullptr, target.Name()};
  ffgl::FFGLTextureStruct* nullEntry[1] = {nullptr};
  ffgl::ProcessOpenGLStruct withNullEntry{1, nullEntry, target.Name()};
  ffgl::ProcessOpenGLStruct nullList{1, nullptr, target.Name()};
  const ffgl::ProcessOpenGLStruct* records[] = {nullptr, &zeroInputs, &withNullEntry, &nullList};
  const Image cleared = kyxtest::Uniform(kW, kH, kCleared[0], kCleared[1], kCleared[2], kCleared[3]);
  for (const auto* record : records) {
    target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(instance->Process(target, record), ffgl::kFail);
    EXPECT_LE(kyxtest::MaxChannelDifference(target.ReadImage(), cleared, 0, 0, kW, kH), 1);
    ExpectHostStateBack(instance->ExpectedHostState(target), "a frame without an input");
  }
  // And the instance still renders afterwards.
  EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
}

TEST_F(MattePluginTest, ContextStateIsHandedBackAfterEveryCall) {
  const kyxhost::HostGlState host = kyxhost::CaptureHostState();
  auto instance = Instantiate({0, 0, kW, kH});
  ASSERT_NE(instance, nullptr);
  ExpectHostStateBack(host, "instantiate");
  HostFramebuffer target(kW, kH);
  InputTexture input(kyxtest::Pattern(kW, kH), kW + 8, kH + 8);
  int frame = 0;
  for (const auto& [framing, view] : kSettings) {
    EXPECT_EQ(instance->SetParameter("Framing", framing), ffgl::kSuccess);
    EXPECT_EQ(instance->SetParameter("View", view), ffgl::kSuccess);
    for (int i = 0; i < 2; ++i) {
      instance->SetTime(frame++ / 60.0);
      EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
      ExpectHostStateBack(instance->ExpectedHostState(target), "process");
    }
  }
  const kyxhost::HostGlState beforeTearDown = kyxhost::CaptureHostState();
  instance.reset();
  ExpectHostStateBack(beforeTearDown, "de-instantiate");
}

TEST_F(MattePluginTest, DeinstantiateReleasesEveryObjectTheInstanceMade) {
  const auto before = kyxtest::GlObjectCensus::Take();
  {
    auto instance = Instantiate({0, 0, kW, kH});
    ASSERT_NE(instance, nullptr);
    HostFramebuffer target(kW, kH);
    InputTexture input(kyxtest::Pattern(kW, kH));
    for (const auto& [framing, view] : kSettings) {
      EXPECT_EQ(instance->SetParameter("Framing", framing), ffgl::kSuccess);
      EXPECT_EQ(instance->SetParameter("View", view), ffgl::kSuccess);
      EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
    }
  }
  const auto after = kyxtest::GlObjectCensus::Take();
  EXPECT_TRUE(before == after) << "before: " << before.Describe() << "\nafter: " << after.Describe();
}

}  // namespace
