// A hand-written reader of the TFLite flatbuffer: the operator codes, the
// first subgraph's tensors, inputs, outputs and operators, and the buffers.
// Every offset is checked against the file before it is followed, so a
// truncated or corrupted file is refused with a message, never read past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kyxmodel {

// Tensor element types, as numbered by the schema.
enum TfliteTensorType : int32_t {
  kTfliteFloat32 = 0,
  kTfliteFloat16 = 1,
  kTfliteInt32 = 2,
};

// Builtin operator codes used by the networks these tests read.
enum TfliteBuiltin : int32_t {
  kTfliteAdd = 0,
  kTfliteAveragePool2D = 1,
  kTfliteConv2D = 3,
  kTfliteDepthwiseConv2D = 4,
  kTfliteDequantize = 6,
  kTfliteLogistic = 14,
  kTfliteMul = 18,
  kTfliteRelu = 19,
  kTfliteResizeBilinear = 23,
  kTfliteCustom = 32,
  kTfliteHardSwish = 117,
};

struct TfliteOperatorCode {
  int32_t deprecatedBuiltinCode = 0;  // a byte; 127 stands for "look at builtinCode"
  int32_t builtinCode = 0;
  std::string customCode;
  int32_t version = 1;
};

// The code an operator runs: files written before builtinCode existed carry
// only the byte, newer ones carry both, and codes past 127 live only in the int.
int32_t EffectiveBuiltinCode(const TfliteOperatorCode& code);

// The inline part of a flatbuffer table (an operator's builtin options), with
// its field slots. Fields are read by their index in the schema's table; an
// absent field reads as the schema's default, passed in by the caller.
class TfliteTable {
 public:
  TfliteTable() = default;
  TfliteTable(std::vector<uint8_t> inlineBytes, std::vector<uint16_t> fieldOffsets);

  bool Has(int field) const;
  // False when the field's slot runs past the table's inline bytes.
  bool ReadInt32(int field, int32_t fallback, int32_t& value) const;
  bool ReadInt8(int field, int8_t fallback, int8_t& value) const;  // byte, bool and byte enums
  bool empty() const { return fieldOffsets_.empty(); }

 private:
  bool Slot(int field, std::size_t width, std::size_t& at) const;

  std::vector<uint8_t> bytes_;  // from the table's vtable offset to its inline end
  std::vector<uint16_t> fieldOffsets_;
};

struct TfliteTensor {
  std::vector<int32_t> shape;
  int32_t type = kTfliteFloat32;
  uint32_t buffer = 0;  // 0 is the empty buffer: the tensor is computed, not stored
  std::string name;
};

struct TfliteOperator {
  uint32_t opcodeIndex = 0;
  std::vector<int32_t> inputs;  // tensor indices; -1 marks an omitted optional input
  std::vector<int32_t> outputs;
  int32_t builtinOptionsType = 0;  // the union's type tag
  TfliteTable builtinOptions;
  std::vector<uint8_t> customOptions;
};

struct TfliteModel {
  uint32_t version = 0;
  std::string description;
  std::vector<TfliteOperatorCode> operatorCodes;
  std::size_t subgraphCount = 0;
  // Subgraph 0.
  std::vector<TfliteTensor> tensors;
  std::vector<int32_t> inputs;
  std::vector<int32_t> outputs;
  std::vector<TfliteOperator> operators;
  std::vector<std::vector<uint8_t>> buffers;
};

// Reads `bytes` into `model`. Besides the flatbuffer's own structure it checks
// that every index the graph holds (opcode, tensor, buffer) names something
// that exists, so a caller can follow them without further checks.
bool ReadTfliteFile(const std::vector<uint8_t>& bytes, TfliteModel& model, std::string& error);

// The whole file at `path`; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace kyxmodel
