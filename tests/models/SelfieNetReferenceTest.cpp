// The whole network evaluated from its file: on a photograph of a man it must
// find the man, and on graphs that go wrong it must refuse rather than guess.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "models/NetKernels.h"
#include "models/SelfieNetReference.h"

namespace {

using namespace kyxmodel;

constexpr int kSize = kSelfieNetSize;

const std::vector<uint8_t>& NetworkBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> read;
    ReadFileBytes(KYX_SELFIE_MODEL_PATH, read);
    return read;
  }();
  return bytes;
}

// cameraman64.pgm: scikit-image's "camera" photograph of a man at a tripod
// camera (CC0, by Lav Varshney), reduced to 64x64 grey levels by averaging
// 8x8 blocks; brought to the network's 256x256 with half-pixel bilinear.
std::vector<float> CameramanRgb() {
  std::ifstream file(std::string(KYX_SOURCE_DIR) + "/tests/models/cameraman64.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  file >> magic >> width >> height >> maximum;
  file.get();
  EXPECT_TRUE(file && magic == "P5" && width == 64 && height == 64 && maximum == 255);
  std::vector<uint8_t> grey(64 * 64);
  file.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  FeatureMap small(64, 64, 3);
  for (int i = 0; i < 64 * 64; ++i)
    for (int c = 0; c < 3; ++c) small.values[3 * i + c] = grey[i] / 255.0f;
  FeatureMap large;
  std::string error;
  EXPECT_TRUE(ResizeBilinear(small, kSize, kSize, false, true, large, error)) << error;
  return large.values;
}

// Mean of the matte over the box [x0, x1) x [y0, y1), row 0 at the top.
double MeanOver(const std::vector<float>& matte, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += matte[y * kSize + x];
  return sum / ((x1 - x0) * (y1 - y0));
}

TEST(SelfieNetReference, FindsTheManInThePhotograph) {
  std::vector<float> matte;
  std::string error;
  ASSERT_TRUE(RunSelfieReference(NetworkBytes(), CameramanRgb(), matte, error)) << error;
  ASSERT_EQ(matte.size(), std::size_t(kSize) * kSize);
  for (float value : matte) ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << value;

  // The man stands left of centre, head near the top, coat down to the bottom
  // edge; the sky and the field are on the right and at the top.
  const struct {
    const char* what;
    int x0, y0, x1, y1;
    bool person;
  } regions[] = {
      {"head", 95, 45, 120, 70, true},
      {"coat", 40, 110, 90, 180, true},
      {"sky", 170, 5, 250, 70, false},
      {"field right of the tripod", 200, 180, 250, 250, false},
      {"top left corner", 0, 0, 40, 30, false},
  };
  for (const auto& r : regions) {
    const double mean = MeanOver(matte, r.x0, r.y0, r.x1, r.y1);
    if (r.person)
      EXPECT_GT(mean, 0.9) << r.what;
    else
      EXPECT_LT(mean, 0.1) << r.what;
  }
}

TEST(SelfieNetReference, HandsBackEveryTensorWithItsDeclaredShape) {
  std::vector<NetTensor> tensors;
  std::string error;
  ASSERT_TRUE(RunSelfieReferenceTensors(NetworkBytes(), CameramanRgb(), tensors, error)) << error;
  ASSERT_EQ(tensors.size(), 360u);
  int computed = 0;
  for (const NetTensor& tensor : tensors) {
    if (tensor.values.empty()) continue;  // fp16 weights and int32 sizes stay in their own type
    std::size_t count = 1;
    for (int32_t dim : tensor.shape) count *= static_cast<std::size_t>(dim);
    EXPECT_EQ(tensor.values.size(), count) << tensor.name;
    ++computed;
  }
  EXPECT_EQ(computed, 360 - 110 - 3);  // all but the stored weights and the three resize sizes

  // The matte is the logistic of the transpose convolution's output.
  const int segment = FindNetTensor(tensors, "segment");
  const int matte = FindNetTensor(tensors, "activation_10");
  ASSERT_GE(segment, 0);
  ASSERT_GE(matte, 0);
  EXPECT_EQ(tensors[segment].shape, std::vector<int32_t>({1, 256, 256, 1}));
  for (std::size_t i = 0; i < tensors[matte].values.size(); i += 97)
    EXPECT_NEAR(tensors[matte].values[i], 1.0 / (1.0 + std::exp(-double(tensors[segment].values[i]))), 1e-6);
  EXPECT_EQ(FindNetTensor(tensors, "no such tensor"), -1);
}

TfliteModel ReadNetwork() {
  TfliteModel model;
  std::string error;
  EXPECT_TRUE(ReadTfliteFile(NetworkBytes(), model, error)) << error;
  return model;
}

// Conv2DOptions with only padding and the fused activation set.
TfliteTable ConvOptions(int8_t padding, int8_t activation) {
  // soffset (4 bytes), padding at 4, activation at 5, strides at 8 and 12.
  std::vector<uint8_t> bytes(16, 0);
  bytes[4] = static_cast<uint8_t>(padding);
  bytes[5] = static_cast<uint8_t>(activation);
  bytes[8] = 2;
  bytes[12] = 2;
  return TfliteTable(bytes, {4, 8, 12, 5});
}

TEST(SelfieNetReference, RefusesGraphsItCannotEvaluateFaithfully) {
  const struct {
    const char* what;
    void (*change)(TfliteModel&);
  } cases[] = {
      {"an unknown builtin operator",
       [](TfliteModel& m) {
         TfliteOperatorCode& code = m.operatorCodes[m.operators[2].opcodeIndex];
         code.deprecatedBuiltinCode = code.builtinCode = 2;
       }},
      {"an unknown custom operator",
       [](TfliteModel& m) { m.operatorCodes[m.operators[244].opcodeIndex].customCode = "Convolution2DTranspose"; }},
      {"a fused tanh", [](TfliteModel& m) { m.operators[2].builtinOptions = ConvOptions(0, 4); }},
      {"an unknown padding", [](TfliteModel& m) { m.operators[2].builtinOptions = ConvOptions(2, 0); }},
      {"options of another operator", [](TfliteModel& m) { m.operators[2].builtinOptionsType = 2; }},
      {"a shape the kernels disagree with", [](TfliteModel& m) { m.tensors[3].shape = {1, 129, 129, 16}; }},
      {"a tensor read before it is computed", [](TfliteModel& m) { std::swap(m.operators[2], m.operators[3]); }},
      {"a tensor written twice", [](TfliteModel& m) { m.operators[3].outputs = {3}; }},
      {"transpose options cut short", [](TfliteModel& m) { m.operators[244].customOptions.resize(8); }},
  };
  const std::vector<float> rgb(std::size_t(kSize) * kSize * 3, 0.5f);
  for (const auto& c : cases) {
    TfliteModel model = ReadNetwork();
    c.change(model);
    std::vector<NetTensor> tensors;
    std::string error;
    EXPECT_FALSE(EvaluateTfliteGraph(model, rgb, tensors, error)) << c.what;
    EXPECT_NE(error.find("operator"), std::string::npos) << c.what << ": " << error;
  }
}

TEST(SelfieNetReference, RefusesBadInputsWithoutRunning) {
  std::vector<float> matte;
  std::string error;
  EXPECT_FALSE(RunSelfieReference(NetworkBytes(), std::vector<float>(kSize * kSize * 4, 0.5f), matte, error));
  EXPECT_FALSE(error.empty());

  const std::vector<uint8_t> cut(NetworkBytes().begin(), NetworkBytes().begin() + 200000);
  error.clear();
  EXPECT_FALSE(RunSelfieReference(cut, std::vector<float>(kSize * kSize * 3, 0.5f), matte, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
