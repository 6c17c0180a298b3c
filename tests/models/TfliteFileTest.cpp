// The TFLite reader on the committed segmentation network, whose structure is
// known, and on copies of it damaged the ways a bad file is: cut short,
// offsets and lengths pointing outside the file, indices naming nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "models/TfliteFile.h"

namespace {

using namespace kyxmodel;

// Reads the network once and shares the bytes; a failed read is not reported here and leaves the
// vector empty, which the size assertion in the first test catches.
const std::vector<uint8_t>& NetworkBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> read;
    ReadFileBytes(KYX_SELFIE_MODEL_PATH, read);
    return read;
  }();
  return bytes;
}

// EXPECT rather than ASSERT, since gtest's ASSERT only works in functions returning void; a failed
// read still returns the partly filled model.
TfliteModel ReadNetwork() {
  TfliteModel model;
  std::string error;
  EXPECT_TRUE(ReadTfliteFile(NetworkBytes(), model, error)) << error;
  return model;
}

TEST(TfliteFile, ReadsTheGraphsInputOutputAndSizes) {
  // An exact size pins the file, since every count and index checked below is specific to it; the
  // path is printed when it differs.
  ASSERT_EQ(NetworkBytes().size(), 249024u) << KYX_SELFIE_MODEL_PATH;
  const TfliteModel model = ReadNetwork();
  EXPECT_EQ(model.version, 3u);
  EXPECT_EQ(model.subgraphCount, 1u);
  EXPECT_EQ(model.operators.size(), 246u);
  EXPECT_EQ(model.tensors.size(), 360u);
  EXPECT_EQ(model.buffers.size(), 116u);
  ASSERT_EQ(model.inputs, std::vector<int32_t>({0}));
  ASSERT_EQ(model.outputs, std::vector<int32_t>({249}));
  const TfliteTensor& input = model.tensors[0];
  EXPECT_EQ(input.name, "input_1");
  EXPECT_EQ(input.shape, std::vector<int32_t>({1, 256, 256, 3}));
  EXPECT_EQ(input.type, kTfliteFloat32);
  // The input is computed at run time, so its buffer holds no bytes.
  EXPECT_TRUE(model.buffers[input.buffer].empty());
  const TfliteTensor& output = model.tensors[249];
  EXPECT_EQ(output.name, "activation_10");
  EXPECT_EQ(output.shape, std::vector<int32_t>({1, 256, 256, 1}));
  EXPECT_EQ(output.type, kTfliteFloat32);
}

TEST(TfliteFile, CountsEachKindOfOperator) {
  const TfliteModel model = ReadNetwork();
  std::map<int32_t, int> counts;
  // Indexes operatorCodes without a check, relying on ReadTfliteFile's index check.
  for (const TfliteOperator& op : model.operators) ++counts[EffectiveBuiltinCode(model.operatorCodes[op.opcodeIndex])];
  const std::map<int32_t, int> expected = {
      {kTfliteDequantize, 110}, {kTfliteConv2D, 43},          {kTfliteRelu, 22},     {kTfliteAdd, 14},
      {kTfliteHardSwish, 11},   {kTfliteDepthwiseConv2D, 11}, {kTfliteLogistic, 11}, {kTfliteAveragePool2D, 10},
      {kTfliteMul, 10},         {kTfliteResizeBilinear, 3},   {kTfliteCustom, 1},
  };
  EXPECT_EQ(counts, expected);
}

// Decodes a little-endian int32 from raw bytes, for weights and options the reader leaves
// undecoded.
int32_t LittleInt32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<int32_t>(uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
                              (uint32_t(bytes[at + 3]) << 24));
}

TEST(TfliteFile, ReadsOperatorsTheirOptionsAndStoredWeights) {
  const TfliteModel model = ReadNetwork();

  // Operator 0 turns the first convolution's fp16 kernel into float.
  const TfliteOperator& dequantize = model.operators[0];
  const TfliteOperatorCode& dequantizeCode = model.operatorCodes[dequantize.opcodeIndex];
  EXPECT_EQ(EffectiveBuiltinCode(dequantizeCode), kTfliteDequantize);
  EXPECT_EQ(dequantizeCode.version, 2);
  ASSERT_EQ(dequantize.inputs, std::vector<int32_t>({1}));
  const TfliteTensor& kernel = model.tensors[1];
  EXPECT_EQ(kernel.name, "conv2d/Kernel");
  EXPECT_EQ(kernel.type, kTfliteFloat16);
  EXPECT_EQ(kernel.shape, std::vector<int32_t>({16, 3, 3, 3}));
  // Two bytes per float16 element: 16 * 3 * 3 * 3 * 2 = 864.
  EXPECT_EQ(model.buffers[kernel.buffer].size(), 16u * 3 * 3 * 3 * 2);

  // Operator 2, the first convolution: stride 2, padding left at its default (SAME).
  const TfliteOperator& conv = model.operators[2];
  EXPECT_EQ(EffectiveBuiltinCode(model.operatorCodes[conv.opcodeIndex]), kTfliteConv2D);
  EXPECT_EQ(conv.inputs, std::vector<int32_t>({0, 318, 340}));
  EXPECT_EQ(conv.outputs, std::vector<int32_t>({3}));
  EXPECT_EQ(conv.builtinOptionsType, 1);
  int32_t strideW = 0, strideH = 0;
  // Field 0 absent is how the file leaves padding at its default; fields 1 and 2 hold the strides.
  EXPECT_FALSE(conv.builtinOptions.Has(0));
  ASSERT_TRUE(conv.builtinOptions.ReadInt32(1, 0, strideW));
  ASSERT_TRUE(conv.builtinOptions.ReadInt32(2, 0, strideH));
  EXPECT_EQ(strideW, 2);
  EXPECT_EQ(strideH, 2);

  // Operator 12, a global average pool: VALID, a 64x64 window.
  const TfliteOperator& pool = model.operators[12];
  EXPECT_EQ(EffectiveBuiltinCode(model.operatorCodes[pool.opcodeIndex]), kTfliteAveragePool2D);
  int8_t padding = -1;
  int32_t filterW = 0, filterH = 0;
  // Present here, unlike in the convolution, so the fallback 0 is overwritten.
  ASSERT_TRUE(pool.builtinOptions.ReadInt8(0, 0, padding));
  ASSERT_TRUE(pool.builtinOptions.ReadInt32(3, 0, filterW));
  ASSERT_TRUE(pool.builtinOptions.ReadInt32(4, 0, filterH));
  EXPECT_EQ(padding, 1);
  EXPECT_EQ(filterW, 64);
  EXPECT_EQ(filterH, 64);

  // Operator 167, the first upsampling: half-pixel centres, to 32x32 held in an int32 tensor.
  const TfliteOperator& resize = model.operators[167];
  EXPECT_EQ(EffectiveBuiltinCode(model.operatorCodes[resize.opcodeIndex]), kTfliteResizeBilinear);
  int8_t alignCorners = -1, halfPixel = -1;
  ASSERT_TRUE(resize.builtinOptions.ReadInt8(2, 0, alignCorners));
  ASSERT_TRUE(resize.builtinOptions.ReadInt8(3, 0, halfPixel));
  EXPECT_EQ(alignCorners, 0);
  EXPECT_EQ(halfPixel, 1);
  // Input 1 of the resize holds the output size as stored int32 values, read straight from its
  // buffer.
  const TfliteTensor& size = model.tensors[resize.inputs.at(1)];
  EXPECT_EQ(size.type, kTfliteInt32);
  const std::vector<uint8_t>& sizeBytes = model.buffers[size.buffer];
  ASSERT_EQ(sizeBytes.size(), 8u);
  EXPECT_EQ(LittleInt32(sizeBytes, 0), 32);
  EXPECT_EQ(LittleInt32(sizeBytes, 4), 32);

  // Operator 244, the custom transpose convolution: SAME, stride 2 both ways.
  const TfliteOperator& custom = model.operators[244];
  const TfliteOperatorCode& customCode = model.operatorCodes[custom.opcodeIndex];
  EXPECT_EQ(EffectiveBuiltinCode(customCode), kTfliteCustom);
  EXPECT_EQ(customCode.customCode, "Convolution2DTransposeBias");
  // Three little-endian int32 values, which the test reads as padding and the two strides.
  ASSERT_EQ(custom.customOptions.size(), 12u);
  EXPECT_EQ(LittleInt32(custom.customOptions, 0), 1);
  EXPECT_EQ(LittleInt32(custom.customOptions, 4), 2);
  EXPECT_EQ(LittleInt32(custom.customOptions, 8), 2);
  EXPECT_EQ(model.tensors[custom.inputs.at(1)].shape, std::vector<int32_t>({1, 2, 2, 16}));
}

TEST(TfliteFile, CodesPastTheByteLiveInTheIntField) {
  TfliteOperatorCode code;
  code.deprecatedBuiltinCode = 127;  // what writers put in the byte for codes past it
  code.builtinCode = 140;
  EXPECT_EQ(EffectiveBuiltinCode(code), 140);
  code.deprecatedBuiltinCode = kTfliteConv2D;  // an older file: only the byte is set
  code.builtinCode = 0;
  EXPECT_EQ(EffectiveBuiltinCode(code), kTfliteConv2D);
}

TEST(TfliteFile, RefusesTheFileCutShortAnywhere) {
  const std::vector<uint8_t>& whole = NetworkBytes();
  // Lengths below 8 fail the header check, 8 leaves only the header, and whole.size() - 1 drops
  // just the last byte.
  std::vector<std::size_t> lengths = {0, 3, 4, 7, 8, 27, 64, whole.size() - 1};
  // Adds a cut every 1009 bytes from 101, so cuts land at varied positions through the tables and
  // weights.
  for (std::size_t length = 101; length < whole.size(); length += 1009) lengths.push_back(length);
  for (std::size_t length : lengths) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    TfliteModel model;
    std::string error;
    EXPECT_FALSE(ReadTfliteFile(cut, model, error)) << "cut to " << length << " bytes";
    EXPECT_FALSE(error.empty()) << "cut to " << length << " bytes";
  }
}

// Finds places in the file the way the format lays them out, to damage them.
struct Locator {
  // Borrows the copy being damaged; none of its reads is bounds-checked, so it only reads the
  // intact layout before a damage writes.
  std::vector<uint8_t>& bytes;

  uint32_t U32(std::size_t at) const { return static_cast<uint32_t>(LittleInt32(bytes, at)); }
  // Writes value little-endian over four bytes.
  void Put(std::size_t at, uint32_t value) const {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  std::size_t Follow(std::size_t at) const { return at + U32(at); }
  std::size_t Root() const { return U32(0); }
  // Same signed soffset rule as Reader::ReadTable.
  std::size_t Vtable(std::size_t table) const { return table - static_cast<int32_t>(U32(table)); }
  // Where a field's vtable entry is, and where its value is.
  std::size_t Entry(std::size_t table, int field) const { return Vtable(table) + 4 + 2 * field; }
  // Fails the test on an absent field, since a 0 offset would return the table's own start.
  std::size_t Field(std::size_t table, int field) const {
    const std::size_t entry = Entry(table, field);
    const std::size_t offset = bytes[entry] | (bytes[entry + 1] << 8);
    EXPECT_NE(offset, 0u) << "field " << field << " is absent";
    return table + offset;
  }
  std::size_t Vector(std::size_t table, int field) const { return Follow(Field(table, field)); }
  // Skips the vector's length word and follows the offset in element index's slot.
  std::size_t Element(std::size_t vector, int index) const { return Follow(vector + 4 + 4 * index); }

  // Model field 2 is the subgraph vector; subgraph fields 3 and 0 are operators and tensors, the
  // same indices TfliteFile.cpp uses.
  std::size_t Subgraph0() const { return Element(Vector(Root(), 2), 0); }
  std::size_t Operator(int index) const { return Element(Vector(Subgraph0(), 3), index); }
  std::size_t Tensor(int index) const { return Element(Vector(Subgraph0(), 0), index); }
};

TEST(TfliteFile, RefusesDamagedStructure) {
  // Some damages trip Reader's structural checks and others only CheckIndices: soffset root + 64
  // puts the vtable at -64, soffset -size puts it at root + size, and 360 and 116 equal the tensor
  // and buffer counts the first test checks, one past each last index.
  const std::vector<std::pair<const char*, std::function<void(Locator&)>>> damages = {
      {"another identifier", [](Locator& l) { l.bytes[5] = 'X'; }},
      {"root offset past the end", [](Locator& l) { l.Put(0, static_cast<uint32_t>(l.bytes.size()) + 16); }},
      {"root offset of zero", [](Locator& l) { l.Put(0, 0); }},
      {"root vtable before the file", [](Locator& l) { l.Put(l.Root(), static_cast<uint32_t>(l.Root()) + 64); }},
      {"root vtable past the end",
       [](Locator& l) { l.Put(l.Root(), static_cast<uint32_t>(-static_cast<int32_t>(l.bytes.size()))); }},
      {"a field outside its table", [](Locator& l) { l.bytes[l.Entry(l.Root(), 2)] = 0xF0; }},
      {"operators vector longer than the file", [](Locator& l) { l.Put(l.Vector(l.Subgraph0(), 3), 0x7FFFFFFF); }},
      {"tensor name longer than the file", [](Locator& l) { l.Put(l.Vector(l.Tensor(5), 3), 0xFFFFFFF0); }},
      {"tensor name offset past the end", [](Locator& l) { l.Put(l.Field(l.Tensor(5), 3), 0x40000000); }},
      {"operator naming no operator code", [](Locator& l) { l.Put(l.Field(l.Operator(0), 0), 11); }},
      {"operator reading no tensor", [](Locator& l) { l.Put(l.Vector(l.Operator(2), 1) + 4, 360); }},
      {"operator writing tensor -1", [](Locator& l) { l.Put(l.Vector(l.Operator(2), 2) + 4, 0xFFFFFFFF); }},
      {"tensor naming no buffer", [](Locator& l) { l.Put(l.Field(l.Tensor(1), 2), 116); }},
      {"graph output naming no tensor", [](Locator& l) { l.Put(l.Vector(l.Subgraph0(), 2) + 4, 1000); }},
  };
  // Each damage starts from a fresh copy of the intact bytes, so Locator reads a valid layout.
  for (const auto& [what, damage] : damages) {
    std::vector<uint8_t> bytes = NetworkBytes();
    Locator locator{bytes};
    damage(locator);
    TfliteModel model;
    std::string error;
    EXPECT_FALSE(ReadTfliteFile(bytes, model, error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
}

// Random bytes written over the flatbuffer's structure (the first bytes, and
// the tables after the weights): each copy is read or refused, never read past.
TEST(TfliteFile, SurvivesRandomDamageToItsTables) {
  const std::vector<uint8_t>& whole = NetworkBytes();
  const std::size_t tablesStart = 215800;  // the subgraph, operator codes and description follow the weights
  uint32_t state = 12345;
  // A fixed-seed linear congruential generator makes every run damage the same places; the shift
  // drops the low bits, which cycle with short periods in such a generator.
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int refused = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<uint8_t> bytes = whole;
    for (int hit = 0; hit < 4; ++hit) {
      // One hit in eight lands in the first 64 bytes, which hold the header, and the rest
      // somewhere from tablesStart to the end.
      const std::size_t at = next() % 8 == 0 ? next() % 64 : tablesStart + next() % (whole.size() - tablesStart);
      bytes[at] = static_cast<uint8_t>(next());
    }
    TfliteModel model;
    std::string error;
    if (!ReadTfliteFile(bytes, model, error)) {
      ++refused;
      // A refusal must carry a message; a copy that still reads is allowed.
      EXPECT_FALSE(error.empty());
    }
  }
  // Ensures at least one damaged copy is refused, so the loop exercises the refusal path.
  EXPECT_GT(refused, 0);
}

}  // namespace
