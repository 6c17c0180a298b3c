/*
 * Parses a TFLite flatbuffer held in memory into a TfliteModel, checking every byte it touches
 * before it uses it. Reader borrows the byte vector and turns each little-endian read, offset,
 * table, vector and field lookup into a bounds-checked call. Each call returns false and keeps the
 * first failure message. The Read* helpers use it to fill operator codes, tensors, operators and
 * buffers field by field. ReadTfliteFile walks the root table, operator codes, buffers, then
 * subgraph 0's inputs, outputs, tensors and operators, and only then has CheckIndices confirm
 * every cross-reference. TfliteTable keeps a copied options table so its fields can be read after
 * the file bytes are gone.
 */
#include "TfliteFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kyxmodel {

namespace {

// Field indices of the schema's tables.
namespace model_field {
// Each value is the field's position in its table's vtable, so it must follow the schema's
// declaration order; FieldOffset turns index i into the entry at vtable + 4 + 2 * i.
constexpr int kVersion = 0, kOperatorCodes = 1, kSubgraphs = 2, kDescription = 3, kBuffers = 4;
}
namespace code_field {
constexpr int kDeprecatedBuiltinCode = 0, kCustomCode = 1, kVersion = 2, kBuiltinCode = 3;
}
namespace subgraph_field {
constexpr int kTensors = 0, kInputs = 1, kOutputs = 2, kOperators = 3;
}
namespace tensor_field {
constexpr int kShape = 0, kType = 1, kBuffer = 2, kName = 3;
}
namespace operator_field {
constexpr int kOpcodeIndex = 0, kInputs = 1, kOutputs = 2, kBuiltinOptionsType = 3, kBuiltinOptions = 4,
              kCustomOptions = 5;
}
namespace buffer_field {
constexpr int kData = 0, kOffset = 1;
}

// A table located in the file: where its inline part starts, its vtable, and
// how many bytes its inline part spans.
struct Table {
  // Absolute offset of the table's soffset word, which starts its inline part.
  std::size_t at = 0;
  // Absolute offset of the vtable, already checked to lie in the file.
  std::size_t vtable = 0;
  // Number of vtable entries; a field index at or past it reads as absent.
  std::size_t fieldCount = 0;
  // Bytes from `at` that the table declares as its own, at least 4; every field slot must end
  // inside them.
  std::size_t inlineSize = 0;
};

// A vector's elements: where the first one is and how many there are.
struct Span {
  // Absolute offset just past the vector's 32-bit length word.
  std::size_t at = 0;
  // Element count, already checked to fit between `at` and the end of the file.
  std::size_t count = 0;
};

// Bounds-checked reads over a borrowed byte vector: every method returns false on bad input and
// leaves the reason in error(), so callers chain calls with && and stop at the first failure. The
// vector must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  const std::string& error() const { return error_; }

  // Keeps only the first message, so the error names the earliest failure even though each caller
  // up the chain returns false again.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

  // Subtracting from the size instead of adding to `at` keeps a huge `at` or width from wrapping
  // around; e.g. size 10, at 8, width 4 gives 4 <= 2, so false.
  bool Fits(std::size_t at, std::size_t width) const { return at <= bytes_.size() && width <= bytes_.size() - at; }

  bool U8(std::size_t at, uint8_t& value) {
    if (!Fits(at, 1)) return Fail("read past the end of the file");
    value = bytes_[at];
    return true;
  }

  bool U16(std::size_t at, uint16_t& value) {
    if (!Fits(at, 2)) return Fail("read past the end of the file");
    // Little-endian: the low byte comes first in the file.
    value = static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    return true;
  }

  bool U32(std::size_t at, uint32_t& value) {
    if (!Fits(at, 4)) return Fail("read past the end of the file");
    value = static_cast<uint32_t>(bytes_[at]) | (static_cast<uint32_t>(bytes_[at + 1]) << 8) |
            (static_cast<uint32_t>(bytes_[at + 2]) << 16) | (static_cast<uint32_t>(bytes_[at + 3]) << 24);
    return true;
  }

  bool U64(std::size_t at, uint64_t& value) {
    uint32_t low = 0, high = 0;
    // Low word first, as the file is little-endian throughout; U32 reports the overrun if either
    // half is cut off.
    if (!U32(at, low) || !U32(at + 4, high)) return false;
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
  }

  // Follows the unsigned offset stored at `at` (relative to `at` itself).
  bool Follow(std::size_t at, std::size_t& target) {
    uint32_t offset = 0;
    if (!U32(at, offset)) return false;
    // A zero offset would point at the offset word itself, and the + 1 requires the target byte to
    // lie inside the file, so target < size; e.g. at 0, offset 16, size 16 fails.
    if (offset == 0 || !Fits(at, static_cast<std::size_t>(offset) + 1))
      return Fail("an offset points outside the file");
    target = at + offset;
    return true;
  }

  bool ReadTable(std::size_t at, Table& table) {
    uint32_t raw = 0;
    if (!U32(at, raw)) return false;
    // The vtable sits at `at - soffset`; soffset is signed.
    const int64_t vtable = static_cast<int64_t>(at) - static_cast<int64_t>(static_cast<int32_t>(raw));
    // Only the vtable start is bounded here; the two U16 reads below refuse a start within 4 bytes
    // of the end. Example: at 100 with soffset -8 puts the vtable at 108.
    if (vtable < 0 || vtable > static_cast<int64_t>(bytes_.size()))
      return Fail("a table's vtable lies outside the file");
    // A vtable begins with its own byte size and then the table's inline size, each a 16-bit word,
    // before the per-field entries.
    uint16_t vtableSize = 0, inlineSize = 0;
    if (!U16(static_cast<std::size_t>(vtable), vtableSize) || !U16(static_cast<std::size_t>(vtable) + 2, inlineSize))
      return false;
    // The vtable needs its two header words and whole 16-bit entries, and must lie wholly in the
    // file so every later FieldOffset read lands inside it.
    if (vtableSize < 4 || vtableSize % 2 != 0 || !Fits(static_cast<std::size_t>(vtable), vtableSize))
      return Fail("a vtable has an impossible size");
    // Four bytes is the smallest inline part: the soffset word itself.
    if (inlineSize < 4 || !Fits(at, inlineSize)) return Fail("a table runs past the end of the file");
    table.at = at;
    table.vtable = static_cast<std::size_t>(vtable);
    // Example: a 12-byte vtable holds 4 entries, for fields 0 to 3.
    table.fieldCount = (vtableSize - 4) / 2;
    table.inlineSize = inlineSize;
    return true;
  }

  // The field's slot offset inside the table, 0 when the field is absent.
  bool FieldOffset(const Table& table, int field, uint16_t& offset) {
    offset = 0;
    // A field past the vtable's entries is absent rather than an error, since a vtable may stop
    // before trailing fields left at their defaults.
    if (field < 0 || static_cast<std::size_t>(field) >= table.fieldCount) return true;
    if (!U16(table.vtable + 4 + 2 * static_cast<std::size_t>(field), offset)) return false;
    // Offsets 1 to 3 would overlap the soffset word at the table's start.
    if (offset != 0 && offset < 4) return Fail("a field overlaps its table's vtable offset");
    if (offset >= table.inlineSize) return Fail("a field lies outside its table");
    return true;
  }

  // Scalar fields; `width` bytes must fit inside the table.
  bool ScalarAt(const Table& table, int field, std::size_t width, std::size_t& at, bool& present) {
    uint16_t offset = 0;
    if (!FieldOffset(table, field, offset)) return false;
    present = offset != 0;
    if (!present) return true;
    // The slot must end inside the inline part, not just start there; e.g. a 4-byte field at
    // offset 6 of an 8-byte table is refused.
    if (offset + width > table.inlineSize) return Fail("a field runs past the end of its table");
    at = table.at + offset;
    return true;
  }

  bool FieldU8(const Table& table, int field, uint8_t fallback, uint8_t& value) {
    std::size_t at = 0;
    bool present = false;
    if (!ScalarAt(table, field, 1, at, present)) return false;
    // Set after ScalarAt so an absent field yields the caller's fallback; U8 overwrites it only
    // when the field is present.
    value = fallback;
    return !present || U8(at, value);
  }

  bool FieldU32(const Table& table, int field, uint32_t fallback, uint32_t& value) {
    std::size_t at = 0;
    bool present = false;
    if (!ScalarAt(table, field, 4, at, present)) return false;
    value = fallback;
    return !present || U32(at, value);
  }

  bool FieldI32(const Table& table, int field, int32_t fallback, int32_t& value) {
    uint32_t raw = 0;
    // The signed fallback passes through as its bit pattern and comes back unchanged, e.g. -1 as
    // 0xFFFFFFFF.
    if (!FieldU32(table, field, static_cast<uint32_t>(fallback), raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
  }

  bool FieldU64(const Table& table, int field, uint64_t fallback, uint64_t& value) {
    std::size_t at = 0;
    bool present = false;
    if (!ScalarAt(table, field, 8, at, present)) return false;
    value = fallback;
    return !present || U64(at, value);
  }

  // A vector field of `elementWidth`-byte elements; absent reads as empty.
  bool FieldVector(const Table& table, int field, std::size_t elementWidth, Span& span) {
    span = {};
    std::size_t at = 0;
    bool present = false;
    // The field's slot holds a 4-byte offset to the vector, whose first word is its element count.
    if (!ScalarAt(table, field, 4, at, present)) return false;
    if (!present) return true;
    std::size_t vector = 0;
    uint32_t count = 0;
    if (!Follow(at, vector) || !U32(vector, count)) return false;
    // U32 succeeded, so vector + 4 is within the file and the subtraction cannot wrap; dividing
    // rather than multiplying count avoids overflow. Example: size 1000, vector 900, width 4
    // allows at most 24 elements.
    if (count > (bytes_.size() - vector - 4) / elementWidth) return Fail("a vector runs past the end of the file");
    span.at = vector + 4;
    span.count = count;
    return true;
  }

  bool FieldTable(const Table& table, int field, Table& child, bool& present) {
    std::size_t at = 0;
    if (!ScalarAt(table, field, 4, at, present)) return false;
    if (!present) return true;
    std::size_t target = 0;
    // The child's soffset lives at the followed offset, and ReadTable then checks its vtable and
    // inline size.
    return Follow(at, target) && ReadTable(target, child);
  }

  bool FieldString(const Table& table, int field, std::string& text) {
    Span span;
    if (!FieldVector(table, field, 1, span)) return false;
    // Copies exactly count bytes; the terminating zero flatbuffers writes after a string lies
    // outside count and is not copied.
    text.assign(reinterpret_cast<const char*>(bytes_.data()) + span.at, span.count);
    return true;
  }

  bool FieldBytes(const Table& table, int field, std::vector<uint8_t>& data) {
    Span span;
    if (!FieldVector(table, field, 1, span)) return false;
    data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(span.at),
                bytes_.begin() + static_cast<std::ptrdiff_t>(span.at + span.count));
    return true;
  }

  bool FieldInts(const Table& table, int field, std::vector<int32_t>& values) {
    Span span;
    if (!FieldVector(table, field, 4, span)) return false;
    // Sized from the already checked count; each element read is still bounds-checked by U32.
    values.resize(span.count);
    for (std::size_t i = 0; i < span.count; ++i) {
      uint32_t raw = 0;
      if (!U32(span.at + 4 * i, raw)) return false;
      values[i] = static_cast<int32_t>(raw);
    }
    return true;
  }

  // The tables of a vector-of-tables field.
  bool FieldTables(const Table& table, int field, std::vector<Table>& tables) {
    Span span;
    if (!FieldVector(table, field, 4, span)) return false;
    tables.resize(span.count);
    for (std::size_t i = 0; i < span.count; ++i) {
      std::size_t target = 0;
      // Each element is an offset relative to its own slot, so slot i at span.at + 4 * i is
      // followed on its own.
      if (!Follow(span.at + 4 * i, target) || !ReadTable(target, tables[i])) return false;
    }
    return true;
  }

  // The inline bytes of `table`, for reading its fields later.
  bool Capture(const Table& table, TfliteTable& captured) {
    // One entry per vtable slot, 0 for absent fields, each checked by FieldOffset to lie inside
    // the inline part, which TfliteTable::Slot relies on.
    std::vector<uint16_t> offsets(table.fieldCount);
    for (std::size_t i = 0; i < table.fieldCount; ++i)
      if (!FieldOffset(table, static_cast<int>(i), offsets[i])) return false;
    // The copy runs from the soffset to the inline end, so the captured offsets stay relative to
    // its first byte.
    captured =
        TfliteTable(std::vector<uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(table.at),
                                         bytes_.begin() + static_cast<std::ptrdiff_t>(table.at + table.inlineSize)),
                    std::move(offsets));
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::string error_;
};

// The byte is widened through int8_t so it is stored signed; an absent version reads as 1, an
// absent builtin code as 0.
bool ReadOperatorCode(Reader& reader, const Table& table, TfliteOperatorCode& code) {
  uint8_t deprecated = 0;
  if (!reader.FieldU8(table, code_field::kDeprecatedBuiltinCode, 0, deprecated)) return false;
  code.deprecatedBuiltinCode = static_cast<int8_t>(deprecated);
  return reader.FieldString(table, code_field::kCustomCode, code.customCode) &&
         reader.FieldI32(table, code_field::kVersion, 1, code.version) &&
         reader.FieldI32(table, code_field::kBuiltinCode, 0, code.builtinCode);
}

// An absent type or buffer reads as 0; the type byte is stored signed only after every read has
// succeeded.
bool ReadTensor(Reader& reader, const Table& table, TfliteTensor& tensor) {
  uint8_t type = 0;
  if (!reader.FieldInts(table, tensor_field::kShape, tensor.shape) ||
      !reader.FieldU8(table, tensor_field::kType, 0, type) ||
      !reader.FieldU32(table, tensor_field::kBuffer, 0, tensor.buffer) ||
      !reader.FieldString(table, tensor_field::kName, tensor.name))
    return false;
  tensor.type = static_cast<int8_t>(type);
  return true;
}

// Reads the operator's indices, options type and custom bytes, then copies its builtin options
// table when one is present; otherwise builtinOptions stays an empty TfliteTable.
bool ReadOperator(Reader& reader, const Table& table, TfliteOperator& op) {
  uint8_t optionsType = 0;
  if (!reader.FieldU32(table, operator_field::kOpcodeIndex, 0, op.opcodeIndex) ||
      !reader.FieldInts(table, operator_field::kInputs, op.inputs) ||
      !reader.FieldInts(table, operator_field::kOutputs, op.outputs) ||
      !reader.FieldU8(table, operator_field::kBuiltinOptionsType, 0, optionsType) ||
      !reader.FieldBytes(table, operator_field::kCustomOptions, op.customOptions))
    return false;
  op.builtinOptionsType = optionsType;
  Table options;
  bool present = false;
  if (!reader.FieldTable(table, operator_field::kBuiltinOptions, options, present)) return false;
  if (present && !reader.Capture(options, op.builtinOptions)) return false;
  return true;
}

// Copies the buffer's inline bytes into data, or leaves it empty when the field is absent.
bool ReadBuffer(Reader& reader, const Table& table, std::vector<uint8_t>& data) {
  uint64_t offset = 0;
  if (!reader.FieldBytes(table, buffer_field::kData, data) || !reader.FieldU64(table, buffer_field::kOffset, 0, offset))
    return false;
  // Large files keep buffers after the flatbuffer, found by offset; 1 is the
  // writer's placeholder for "no data".
  if (offset > 1) return reader.Fail("a buffer stored outside the flatbuffer is not supported");
  return true;
}

// Whether index names one of count entries; -1 passes only where optional and any other negative
// value fails. Example: with 360 tensors, 359 passes and 360 fails.
bool IndexIn(int32_t index, std::size_t count, bool optional) {
  if (index == -1) return optional;
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Checks each tensor's buffer, the graph's inputs and outputs, and every operator's code and
// tensor indices, writing the first problem into error; only operator inputs may be -1.
bool CheckIndices(const TfliteModel& model, std::string& error) {
  const std::size_t tensorCount = model.tensors.size();
  for (std::size_t t = 0; t < tensorCount; ++t) {
    // Buffer indices are unsigned, so one upper bound covers them.
    if (model.tensors[t].buffer >= model.buffers.size()) {
      error = "tensor " + std::to_string(t) + " names a buffer that does not exist";
      return false;
    }
  }
  for (int32_t index : model.inputs)
    if (!IndexIn(index, tensorCount, false)) return error = "a graph input names no tensor", false;
  for (int32_t index : model.outputs)
    if (!IndexIn(index, tensorCount, false)) return error = "a graph output names no tensor", false;
  for (std::size_t o = 0; o < model.operators.size(); ++o) {
    const TfliteOperator& op = model.operators[o];
    const std::string which = "operator " + std::to_string(o);
    if (op.opcodeIndex >= model.operatorCodes.size()) return error = which + " names no operator code", false;
    for (int32_t index : op.inputs)
      if (!IndexIn(index, tensorCount, true)) return error = which + " reads a tensor that does not exist", false;
    for (int32_t index : op.outputs)
      if (!IndexIn(index, tensorCount, false)) return error = which + " writes a tensor that does not exist", false;
  }
  return true;
}

}  // namespace

// Takes the larger of the two fields: a byte of 127 with builtinCode 140 gives 140, and an older
// file with byte 3 and builtinCode 0 gives 3.
int32_t EffectiveBuiltinCode(const TfliteOperatorCode& code) {
  return std::max(code.deprecatedBuiltinCode, code.builtinCode);
}

TfliteTable::TfliteTable(std::vector<uint8_t> inlineBytes, std::vector<uint16_t> fieldOffsets)
    : bytes_(std::move(inlineBytes)), fieldOffsets_(std::move(fieldOffsets)) {}

// Absent when the index is outside the captured vtable entries or its slot is 0.
bool TfliteTable::Has(int field) const {
  return field >= 0 && static_cast<std::size_t>(field) < fieldOffsets_.size() && fieldOffsets_[field] != 0;
}

// field indexes fieldOffsets_ unchecked, so callers check Has first; the offset is relative to the
// start of bytes_, and the slot must end inside it.
bool TfliteTable::Slot(int field, std::size_t width, std::size_t& at) const {
  at = fieldOffsets_[field];
  return at + width <= bytes_.size();
}

bool TfliteTable::ReadInt32(int field, int32_t fallback, int32_t& value) const {
  value = fallback;
  if (!Has(field)) return true;
  std::size_t at = 0;
  if (!Slot(field, 4, at)) return false;
  // Little-endian, as in Reader::U32.
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes_[at]) | (static_cast<uint32_t>(bytes_[at + 1]) << 8) |
                               (static_cast<uint32_t>(bytes_[at + 2]) << 16) |
                               (static_cast<uint32_t>(bytes_[at + 3]) << 24));
  return true;
}

bool TfliteTable::ReadInt8(int field, int8_t fallback, int8_t& value) const {
  value = fallback;
  if (!Has(field)) return true;
  std::size_t at = 0;
  if (!Slot(field, 1, at)) return false;
  value = static_cast<int8_t>(bytes_[at]);
  return true;
}

// Starts from an empty model; on failure the fields read so far stay filled, so only a true result
// means the model is complete.
bool ReadTfliteFile(const std::vector<uint8_t>& bytes, TfliteModel& model, std::string& error) {
  model = TfliteModel();
  Reader reader(bytes);
  // Wraps the Reader's first failure in one message for every structural error.
  const auto failed = [&] {
    error = "not a readable TFLite file: " + reader.error();
    return false;
  };
  // Bytes 0 to 3 hold the root table offset and bytes 4 to 7 the file identifier.
  if (bytes.size() < 8) {
    error = "not a readable TFLite file: shorter than a flatbuffer header";
    return false;
  }
  if (bytes[4] != 'T' || bytes[5] != 'F' || bytes[6] != 'L' || bytes[7] != '3') {
    error = "not a TFLite file: the identifier is not TFL3";
    return false;
  }

  std::size_t root = 0;
  Table modelTable;
  // Byte 0 holds the root offset, relative to byte 0 itself.
  if (!reader.Follow(0, root) || !reader.ReadTable(root, modelTable)) return failed();
  if (!reader.FieldU32(modelTable, model_field::kVersion, 0, model.version) ||
      !reader.FieldString(modelTable, model_field::kDescription, model.description))
    return failed();

  // Reused for operator codes, buffers, tensors and operators; FieldTables resizes it each time.
  std::vector<Table> tables;
  if (!reader.FieldTables(modelTable, model_field::kOperatorCodes, tables)) return failed();
  model.operatorCodes.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i)
    if (!ReadOperatorCode(reader, tables[i], model.operatorCodes[i])) return failed();

  if (!reader.FieldTables(modelTable, model_field::kBuffers, tables)) return failed();
  model.buffers.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i)
    if (!ReadBuffer(reader, tables[i], model.buffers[i])) return failed();

  std::vector<Table> subgraphs;
  if (!reader.FieldTables(modelTable, model_field::kSubgraphs, subgraphs)) return failed();
  // Every subgraph is counted, but only subgraph 0 is read.
  model.subgraphCount = subgraphs.size();
  if (subgraphs.empty()) {
    error = "not a usable TFLite file: it has no subgraph";
    return false;
  }
  const Table& graph = subgraphs[0];
  if (!reader.FieldInts(graph, subgraph_field::kInputs, model.inputs) ||
      !reader.FieldInts(graph, subgraph_field::kOutputs, model.outputs))
    return failed();

  if (!reader.FieldTables(graph, subgraph_field::kTensors, tables)) return failed();
  model.tensors.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i)
    if (!ReadTensor(reader, tables[i], model.tensors[i])) return failed();

  if (!reader.FieldTables(graph, subgraph_field::kOperators, tables)) return failed();
  model.operators.resize(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i)
    if (!ReadOperator(reader, tables[i], model.operators[i])) return failed();

  // Runs after every table is read, because it compares indices against the final sizes.
  if (!CheckIndices(model, error)) {
    error = "not a consistent TFLite file: " + error;
    return false;
  }
  return true;
}

// Opens in binary mode and copies through istreambuf_iterator; a file that cannot be opened
// returns false with bytes untouched, and reaching the end is not counted as a read error.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace kyxmodel
