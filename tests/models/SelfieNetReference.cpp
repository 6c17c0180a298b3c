/*
 * Evaluates a TFLite graph in float, one operator at a time in file order. Evaluator keeps
 * references to the model, the caller's tensor vector and the caller's error string, plus a ready
 * flag for each tensor. Prepare decodes the stored float32 constants and installs the single
 * input. RunGraph then sends each operator through Run to a handler that reads options and inputs,
 * calls a kernel, and stores the result through StoreValues, which rejects wrong shapes and second
 * writes. Any failure writes a message prefixed with the operator's index and stops the run.
 * ReadSelfieModel also checks the input and output shapes before evaluation.
 */
#include "SelfieNetReference.h"

#include <cstring>

#include "models/NetKernels.h"

namespace kyxmodel {

namespace {

// Builtin options union tags.
constexpr int32_t kConv2DOptions = 1, kDepthwiseConv2DOptions = 2, kPool2DOptions = 5, kAddOptions = 11,
                  kResizeBilinearOptions = 15, kMulOptions = 21;

// Upper bound on the elements of any tensor or resize output. ElementCount checks it after each
// dimension, so an oversized shape fails before the full product is formed.
constexpr std::size_t kMaxTensorElements = std::size_t(1) << 26;
// Custom operator name handled by TransposeConvBias; Run refuses every other custom code.
const char* const kTransposeConvBias = "Convolution2DTransposeBias";

// State of one run. tensors and ready are indexed like model.tensors, and ready[i] becomes true
// once tensor i holds float values, whether they come from the file, the input or an operator. The
// model, tensors and error are references, so results go straight into the caller's objects.
struct Evaluator {
  const TfliteModel& model;
  std::vector<NetTensor>& tensors;
  std::vector<bool> ready;
  std::string& error;
  std::string where;  // the operator being run, for messages

  // Always returns false, so handlers can end with return Fail(...). The message takes the where
  // prefix that RunGraph sets for each operator.
  bool Fail(const std::string& message) {
    error = where + message;
    return false;
  }

  // --- Tensors -------------------------------------------------------------

  static bool ElementCount(const std::vector<int32_t>& shape, std::size_t& count) {
    // Rejects any dimension below 1, so zero and negative dimensions fail, and an empty shape
    // yields a count of 1. For example, {1, 128, 128, 16} gives 262144.
    count = 1;
    for (int32_t dim : shape) {
      if (dim < 1) return false;
      count *= static_cast<std::size_t>(dim);
      if (count > kMaxTensorElements) return false;
    }
    return true;
  }

  // Raw bytes of the buffer the tensor points at. An empty result means the tensor has no constant
  // data and must be produced during the run.
  const std::vector<uint8_t>& Stored(int index) const { return model.buffers[model.tensors[index].buffer]; }

  bool Prepare(const std::vector<float>& input) {
    // Both vectors are reset first, so a reused tensors vector carries nothing over from an
    // earlier run. Every tensor gets its name and shape even when its values stay empty.
    tensors.assign(model.tensors.size(), NetTensor());
    ready.assign(model.tensors.size(), false);
    for (std::size_t t = 0; t < model.tensors.size(); ++t) {
      const TfliteTensor& info = model.tensors[t];
      tensors[t].name = info.name;
      tensors[t].shape = info.shape;
      std::size_t count = 0;
      if (!ElementCount(info.shape, count)) return Fail("tensor " + info.name + " has an unusable shape");
      const std::vector<uint8_t>& data = Stored(static_cast<int>(t));
      // Tensors without stored bytes stay unready until the input or an operator fills them.
      if (data.empty()) continue;
      // Float16 elements take 2 bytes and float32 and int32 elements take 4. The size check below
      // uses this width for all three accepted types.
      const std::size_t width = info.type == kTfliteFloat16 ? 2 : 4;
      if (info.type != kTfliteFloat32 && info.type != kTfliteFloat16 && info.type != kTfliteInt32)
        return Fail("tensor " + info.name + " is stored in an unsupported type");
      if (data.size() != count * width) return Fail("tensor " + info.name + "'s buffer does not match its shape");
      // Only float32 constants are decoded here. Float16 weights wait for a DEQUANTIZE, and int32
      // data is read raw by Resize, so both stay unready.
      if (info.type == kTfliteFloat32) {
        tensors[t].values.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          // The bytes are assembled little-endian whatever the host's byte order, then copied bit
          // for bit into a float.
          const uint32_t bits = uint32_t(data[4 * i]) | (uint32_t(data[4 * i + 1]) << 8) |
                                (uint32_t(data[4 * i + 2]) << 16) | (uint32_t(data[4 * i + 3]) << 24);
          float value;
          static_assert(sizeof value == sizeof bits, "float is 32 bits");
          std::memcpy(&value, &bits, sizeof value);
          tensors[t].values[i] = value;
        }
        ready[t] = true;
      }
    }
    // This runs after the tensor loop, so a bad shape or buffer is reported before a wrong input
    // or output count.
    if (model.inputs.size() != 1 || model.outputs.size() != 1)
      return Fail("the graph does not have exactly one input and one output");
    const int in = model.inputs[0];
    // The input must be float32 and have no stored data, because its values come from the caller
    // rather than the file.
    if (model.tensors[in].type != kTfliteFloat32 || !Stored(in).empty()) return Fail("the graph input is not float");
    // Example: a 1x256x256x3 input needs 196608 values, so an RGBA buffer of 262144 values fails
    // here.
    if (input.size() != Count(in))
      return Fail("the input holds " + std::to_string(input.size()) + " values, the graph wants " +
                  std::to_string(Count(in)));
    tensors[in].values = input;
    ready[in] = true;
    return true;
  }

  // Count is called only after Prepare's loop has accepted every shape, so the result of
  // ElementCount needs no check here.
  std::size_t Count(int index) const {
    std::size_t count = 0;
    ElementCount(model.tensors[index].shape, count);
    return count;
  }

  bool Input(const TfliteOperator& op, std::size_t slot, int& index) {
    // A negative index marks an absent input slot; here that counts as missing, unlike in
    // BiasInput.
    if (slot >= op.inputs.size() || op.inputs[slot] < 0) return Fail("input " + std::to_string(slot) + " is missing");
    index = op.inputs[slot];
    return true;
  }

  // A float input that an earlier operator (or the file) has provided.
  bool FloatInput(const TfliteOperator& op, std::size_t slot, const NetTensor*& tensor) {
    int index = 0;
    if (!Input(op, slot, index)) return false;
    // The ready check enforces file order: an operator may read only tensors set by Prepare or by
    // an earlier operator.
    if (!ready[index]) return Fail("reads tensor " + model.tensors[index].name + " before it has a value");
    tensor = &tensors[index];
    return true;
  }

  bool MapInput(const TfliteOperator& op, std::size_t slot, FeatureMap& map) {
    const NetTensor* tensor = nullptr;
    if (!FloatInput(op, slot, tensor)) return false;
    // Only batch size 1 is accepted. H, W and C map directly onto the FeatureMap, and the values
    // are copied into it.
    if (tensor->shape.size() != 4 || tensor->shape[0] != 1)
      return Fail("tensor " + tensor->name + " is not a single NHWC image");
    map.height = tensor->shape[1];
    map.width = tensor->shape[2];
    map.channels = tensor->shape[3];
    map.values = tensor->values;
    return true;
  }

  bool FilterInput(const TfliteOperator& op, std::size_t slot, Filter& filter) {
    const NetTensor* tensor = nullptr;
    if (!FloatInput(op, slot, tensor)) return false;
    if (tensor->shape.size() != 4) return Fail("weights " + tensor->name + " are not four-dimensional");
    // The four dimensions are taken in file order as outer, height, width and inner, with no
    // interpretation here.
    filter.outer = tensor->shape[0];
    filter.height = tensor->shape[1];
    filter.width = tensor->shape[2];
    filter.inner = tensor->shape[3];
    filter.values = tensor->values;
    return true;
  }

  // An optional bias: absent reads as none.
  bool BiasInput(const TfliteOperator& op, std::size_t slot, std::vector<float>& bias) {
    bias.clear();
    // A slot past the end or a negative index means no bias, and the call succeeds with an empty
    // vector. A bias that is present must be ready and one-dimensional.
    if (slot >= op.inputs.size() || op.inputs[slot] < 0) return true;
    const NetTensor* tensor = nullptr;
    if (!FloatInput(op, slot, tensor)) return false;
    if (tensor->shape.size() != 1) return Fail("bias " + tensor->name + " is not a vector");
    bias = tensor->values;
    return true;
  }

  bool OutputIndex(const TfliteOperator& op, int& index) {
    if (op.outputs.size() != 1) return Fail("does not have exactly one output");
    index = op.outputs[0];
    // The output must be float32 and must be neither ready nor backed by stored bytes. This gives
    // each tensor at most one writer and catches both duplicate writes and writes onto constants.
    if (model.tensors[index].type != kTfliteFloat32) return Fail("writes a tensor that is not float");
    if (ready[index] || !Stored(index).empty()) return Fail("writes a tensor that already has a value");
    return true;
  }

  bool StoreValues(const TfliteOperator& op, const std::vector<int32_t>& shape, std::vector<float> values) {
    int index = 0;
    if (!OutputIndex(op, index)) return false;
    // The computed shape must match the declared one exactly, rank included. values is taken by
    // value, so callers can move a result in, or pass a copy as Dequantize does for an input that
    // is already float.
    if (shape != model.tensors[index].shape) {
      std::string text;
      for (int32_t dim : shape) text += " " + std::to_string(dim);
      return Fail("computes shape [" + text + " ] where the file declares another for " + model.tensors[index].name);
    }
    tensors[index].values = std::move(values);
    ready[index] = true;
    return true;
  }

  bool StoreMap(const TfliteOperator& op, FeatureMap& map) {
    return StoreValues(op, {1, map.height, map.width, map.channels}, std::move(map.values));
  }

  // --- Options -------------------------------------------------------------

  bool OptionsOfType(const TfliteOperator& op, int32_t expected) {
    if (op.builtinOptionsType == expected) return true;
    // An operator with no options at all, type 0 and an empty table, is accepted, so every field
    // falls back to its default.
    if (op.builtinOptionsType == 0 && op.builtinOptions.empty()) return true;  // all defaults
    return Fail("carries options of another operator");
  }

  bool ActivationOption(const TfliteTable& options, int field, Activation& activation) {
    int8_t code = 0;
    // 0 is passed as the fallback, and this switch reads 0 as kNone. Any code other than 0, 1 and
    // 3 is refused rather than approximated.
    if (!options.ReadInt8(field, 0, code)) return Fail("options are truncated");
    switch (code) {
      case 0:
        activation = Activation::kNone;
        return true;
      case 1:
        activation = Activation::kRelu;
        return true;
      case 3:
        activation = Activation::kRelu6;
        return true;
      default:
        return Fail("fused activation " + std::to_string(code) + " is not supported");
    }
  }

  bool PaddingOption(const TfliteTable& options, int field, Padding& padding) {
    int8_t code = 0;
    if (!options.ReadInt8(field, 0, code)) return Fail("options are truncated");
    if (code != 0 && code != 1) return Fail("padding " + std::to_string(code) + " is not supported");
    // In these builtin options, 0 means same padding and 1 means valid. The custom transpose
    // options use 1 and 2 instead.
    padding = code == 0 ? Padding::kSame : Padding::kValid;
    return true;
  }

  bool IntOption(const TfliteTable& options, int field, int32_t fallback, int& value) {
    int32_t raw = 0;
    if (!options.ReadInt32(field, fallback, raw)) return Fail("options are truncated");
    value = raw;
    return true;
  }

  // --- Operators -----------------------------------------------------------

  bool Dequantize(const TfliteOperator& op) {
    int in = 0;
    if (!Input(op, 0, in)) return false;
    const TfliteTensor& info = model.tensors[in];
    // An input that already has float values is passed through as a copy, so this operator acts as
    // an identity on float data.
    if (ready[in]) return StoreValues(op, info.shape, tensors[in].values);
    if (info.type != kTfliteFloat16 || Stored(in).empty()) return Fail("dequantizes something other than fp16 weights");
    const std::vector<uint8_t>& data = Stored(in);
    // Two bytes per element, little-endian. The element count comes from the buffer length, which
    // Prepare already matched against the shape.
    std::vector<float> values(data.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = HalfToFloat(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    return StoreValues(op, info.shape, std::move(values));
  }

  bool Conv(const TfliteOperator& op) {
    // Conv2DOptions{padding, stride_w, stride_h, fused_activation_function, dilation_w, dilation_h}
    const TfliteTable& o = op.builtinOptions;
    Window window;
    Activation activation = Activation::kNone;
    FeatureMap in, out;
    Filter filter;
    std::vector<float> bias;
    std::string kernelError;
    // The chain stops at the first failing read, so the error names the earliest problem. The
    // fallbacks passed are 0 for the strides and 1 for the dilations, and Conv2D judges the
    // resulting window.
    if (!OptionsOfType(op, kConv2DOptions) || !PaddingOption(o, 0, window.padding) ||
        !IntOption(o, 1, 0, window.strideW) || !IntOption(o, 2, 0, window.strideH) ||
        !ActivationOption(o, 3, activation) || !IntOption(o, 4, 1, window.dilationW) ||
        !IntOption(o, 5, 1, window.dilationH) || !MapInput(op, 0, in) || !FilterInput(op, 1, filter) ||
        !BiasInput(op, 2, bias))
      return false;
    if (!Conv2D(in, filter, bias, window, activation, out, kernelError)) return Fail(kernelError);
    return StoreMap(op, out);
  }

  bool DepthwiseConv(const TfliteOperator& op) {
    // DepthwiseConv2DOptions{padding, stride_w, stride_h, depth_multiplier, fused_activation_function,
    //                        dilation_w, dilation_h}
    const TfliteTable& o = op.builtinOptions;
    Window window;
    int multiplier = 0;
    Activation activation = Activation::kNone;
    FeatureMap in, out;
    Filter filter;
    std::vector<float> bias;
    std::string kernelError;
    if (!OptionsOfType(op, kDepthwiseConv2DOptions) || !PaddingOption(o, 0, window.padding) ||
        !IntOption(o, 1, 0, window.strideW) || !IntOption(o, 2, 0, window.strideH) || !IntOption(o, 3, 0, multiplier) ||
        !ActivationOption(o, 4, activation) || !IntOption(o, 5, 1, window.dilationW) ||
        !IntOption(o, 6, 1, window.dilationH) || !MapInput(op, 0, in) || !FilterInput(op, 1, filter) ||
        !BiasInput(op, 2, bias))
      return false;
    // Older writers leave the multiplier out; the filter's depth decides it.
    if (multiplier == 0 && in.channels > 0 && filter.inner % in.channels == 0) multiplier = filter.inner / in.channels;
    // With 8 input channels and a filter depth of 16 the inferred multiplier is 2. When the depth
    // is not a multiple of the channel count, 0 reaches the kernel unchanged.
    if (!DepthwiseConv2D(in, filter, multiplier, bias, window, activation, out, kernelError)) return Fail(kernelError);
    return StoreMap(op, out);
  }

  bool AveragePool(const TfliteOperator& op) {
    // Pool2DOptions{padding, stride_w, stride_h, filter_width, filter_height, fused_activation_function}
    const TfliteTable& o = op.builtinOptions;
    Window window;
    int filterW = 0, filterH = 0;
    Activation activation = Activation::kNone;
    FeatureMap in, out;
    std::string kernelError;
    if (!OptionsOfType(op, kPool2DOptions) || !PaddingOption(o, 0, window.padding) ||
        !IntOption(o, 1, 0, window.strideW) || !IntOption(o, 2, 0, window.strideH) || !IntOption(o, 3, 0, filterW) ||
        !IntOption(o, 4, 0, filterH) || !ActivationOption(o, 5, activation) || !MapInput(op, 0, in))
      return false;
    // The kernel takes the filter height before the width, while the options store the width
    // first.
    if (!AveragePool2D(in, filterH, filterW, window, activation, out, kernelError)) return Fail(kernelError);
    return StoreMap(op, out);
  }

  bool Arithmetic(const TfliteOperator& op, Elementwise kind) {
    // AddOptions / MulOptions{fused_activation_function}
    Activation activation = Activation::kNone;
    FeatureMap a, b, out;
    std::string kernelError;
    // Exactly two inputs are required before the options are read. Broadcast decides which pairs
    // of shapes it accepts.
    if (op.inputs.size() != 2) return Fail("does not have two inputs");
    if (!OptionsOfType(op, kind == Elementwise::kAdd ? kAddOptions : kMulOptions) ||
        !ActivationOption(op.builtinOptions, 0, activation) || !MapInput(op, 0, a) || !MapInput(op, 1, b))
      return false;
    if (!Broadcast(a, b, kind, activation, out, kernelError)) return Fail(kernelError);
    return StoreMap(op, out);
  }

  // Applies a scalar function to each element of any float tensor and keeps the shape, so tensors
  // of any rank are accepted.
  bool Pointwise(const TfliteOperator& op, float (*function)(float)) {
    const NetTensor* in = nullptr;
    if (op.inputs.size() != 1) return Fail("does not have one input");
    if (!FloatInput(op, 0, in)) return false;
    std::vector<float> values(in->values.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = function(in->values[i]);
    return StoreValues(op, in->shape, std::move(values));
  }

  bool Resize(const TfliteOperator& op) {
    // ResizeBilinearOptions{new_height, new_width (both unused), align_corners, half_pixel_centers}
    int8_t alignCorners = 0, halfPixelCenters = 0;
    if (!OptionsOfType(op, kResizeBilinearOptions)) return false;
    // Fields 0 and 1 are not read here; the output size comes from the second input tensor.
    if (!op.builtinOptions.ReadInt8(2, 0, alignCorners) || !op.builtinOptions.ReadInt8(3, 0, halfPixelCenters))
      return Fail("options are truncated");
    int sizeIndex = 0;
    FeatureMap in, out;
    std::string kernelError;
    if (!MapInput(op, 0, in) || !Input(op, 1, sizeIndex)) return false;
    // The size must be exactly two int32 values stored in the file, read little-endian as height
    // and then width. A size produced by another operator has no stored bytes and is refused.
    const std::vector<uint8_t>& size = Stored(sizeIndex);
    if (model.tensors[sizeIndex].type != kTfliteInt32 || size.size() != 8)
      return Fail("the output size is not two stored int32 values");
    const auto int32At = [&](std::size_t at) {
      return static_cast<int32_t>(uint32_t(size[at]) | (uint32_t(size[at + 1]) << 8) | (uint32_t(size[at + 2]) << 16) |
                                  (uint32_t(size[at + 3]) << 24));
    };
    const int32_t height = int32At(0), width = int32At(4);
    // The product is formed in size_t from positive values. For example, 256 x 256 with 16
    // channels is 1048576 elements, well under the cap.
    if (height < 1 || width < 1 ||
        std::size_t(height) * std::size_t(width) * std::size_t(in.channels) > kMaxTensorElements)
      return Fail("the output size is unusable");
    if (!ResizeBilinear(in, height, width, alignCorners != 0, halfPixelCenters != 0, out, kernelError))
      return Fail(kernelError);
    return StoreMap(op, out);
  }

  bool TransposeConvBias(const TfliteOperator& op) {
    // custom_options: int32 padding (1 same, 2 valid), int32 stride_w, int32 stride_h.
    const std::vector<uint8_t>& raw = op.customOptions;
    // The three int32 fields take 12 bytes, and any bytes beyond them are ignored.
    if (raw.size() < 12) return Fail("custom options hold fewer than three int32 values");
    const auto int32At = [&](std::size_t at) {
      return static_cast<int32_t>(uint32_t(raw[at]) | (uint32_t(raw[at + 1]) << 8) | (uint32_t(raw[at + 2]) << 16) |
                                  (uint32_t(raw[at + 3]) << 24));
    };
    const int32_t paddingCode = int32At(0), strideW = int32At(4), strideH = int32At(8);
    // Padding code 1 maps to same and 2 to valid. Strides outside 1 to 64 are refused before any
    // input is read.
    if (paddingCode != 1 && paddingCode != 2)
      return Fail("padding " + std::to_string(paddingCode) + " is not supported");
    if (strideW < 1 || strideH < 1 || strideW > 64 || strideH > 64) return Fail("the stride is unusable");
    FeatureMap in, out;
    Filter filter;
    std::vector<float> bias;
    std::string kernelError;
    if (!MapInput(op, 0, in) || !FilterInput(op, 1, filter) || !BiasInput(op, 2, bias)) return false;
    if (!TransposeConv2DBias(in, filter, bias, strideH, strideW, paddingCode == 1 ? Padding::kSame : Padding::kValid,
                             out, kernelError))
      return Fail(kernelError);
    return StoreMap(op, out);
  }

  // Wraps the kernels' activation so that RELU fits the plain function pointer Pointwise takes.
  static float Relu(float value) { return Activate(value, Activation::kRelu); }

  bool Run(const TfliteOperator& op) {
    // The operator kind comes from EffectiveBuiltinCode on the code entry. Any kind not listed
    // fails and reports its number.
    const TfliteOperatorCode& code = model.operatorCodes[op.opcodeIndex];
    switch (EffectiveBuiltinCode(code)) {
      case kTfliteDequantize:
        return Dequantize(op);
      case kTfliteConv2D:
        return Conv(op);
      case kTfliteDepthwiseConv2D:
        return DepthwiseConv(op);
      case kTfliteAveragePool2D:
        return AveragePool(op);
      case kTfliteAdd:
        return Arithmetic(op, Elementwise::kAdd);
      case kTfliteMul:
        return Arithmetic(op, Elementwise::kMul);
      case kTfliteHardSwish:
        return Pointwise(op, &HardSwish);
      case kTfliteRelu:
        return Pointwise(op, &Relu);
      case kTfliteLogistic:
        return Pointwise(op, &Logistic);
      case kTfliteResizeBilinear:
        return Resize(op);
      case kTfliteCustom:
        // Custom operators are matched by exact name, and only the transpose convolution with bias
        // is known.
        if (code.customCode == kTransposeConvBias) return TransposeConvBias(op);
        return Fail("custom operator \"" + code.customCode + "\" is not supported");
      default:
        return Fail("builtin operator " + std::to_string(EffectiveBuiltinCode(code)) + " is not supported");
    }
  }

  // Operators run strictly in file order with no scheduling, so producers must come before
  // consumers. The first failure stops the run and leaves partial results in tensors.
  bool RunGraph(const std::vector<float>& input) {
    if (!Prepare(input)) return false;
    for (std::size_t i = 0; i < model.operators.size(); ++i) {
      where = "operator " + std::to_string(i) + ": ";
      if (!Run(model.operators[i])) return false;
    }
    where.clear();
    // where is cleared so this message carries no operator prefix. A graph whose output no
    // operator writes fails here even though every operator succeeded.
    if (!ready[model.outputs[0]]) return Fail("no operator computes the graph output");
    return true;
  }
};

bool HasShape(const TfliteModel& model, int index, const std::vector<int32_t>& shape) {
  // Exact vector comparison, so a shape of a different rank also fails.
  return model.tensors[index].shape == shape;
}

bool ReadSelfieModel(const std::vector<uint8_t>& file, TfliteModel& model, std::string& error) {
  if (!ReadTfliteFile(file, model, error)) return false;
  // Only a graph with one input of 1x256x256x3 and one output of 1x256x256x1 passes; everything
  // else is refused before evaluation.
  if (model.inputs.size() != 1 || model.outputs.size() != 1 ||
      !HasShape(model, model.inputs[0], {1, kSelfieNetSize, kSelfieNetSize, 3}) ||
      !HasShape(model, model.outputs[0], {1, kSelfieNetSize, kSelfieNetSize, 1})) {
    error = "the graph does not map a 256x256 RGB image to a 256x256 matte";
    return false;
  }
  return true;
}

}  // namespace

bool EvaluateTfliteGraph(const TfliteModel& model, const std::vector<float>& input, std::vector<NetTensor>& tensors,
                         std::string& error) {
  // The evaluator writes straight into the caller's tensors and error, so after a failure they
  // hold whatever the run reached.
  Evaluator evaluator{model, tensors, {}, error, {}};
  return evaluator.RunGraph(input);
}

bool RunSelfieReferenceTensors(const std::vector<uint8_t>& file, const std::vector<float>& rgb256,
                               std::vector<NetTensor>& tensors, std::string& error) {
  TfliteModel model;
  // The && keeps evaluation from running on a model that failed to read or has the wrong shape.
  return ReadSelfieModel(file, model, error) && EvaluateTfliteGraph(model, rgb256, tensors, error);
}

bool RunSelfieReference(const std::vector<uint8_t>& file, const std::vector<float>& rgb256, std::vector<float>& out256,
                        std::string& error) {
  TfliteModel model;
  std::vector<NetTensor> tensors;
  if (!ReadSelfieModel(file, model, error) || !EvaluateTfliteGraph(model, rgb256, tensors, error)) return false;
  // The output values are moved out, which leaves that entry of the local tensor vector empty
  // before the vector is discarded.
  out256 = std::move(tensors[model.outputs[0]].values);
  return true;
}

int FindNetTensor(const std::vector<NetTensor>& tensors, const std::string& name) {
  // Linear search that returns the first matching index, so when names repeat the earliest tensor
  // wins.
  for (std::size_t i = 0; i < tensors.size(); ++i)
    if (tensors[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace kyxmodel
