// The person-segmentation network evaluated on the processor, operator by
// operator in float, straight from its TFLite file: the independent reading
// the GPU passes are compared with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/TfliteFile.h"

namespace kyxmodel {

constexpr int kSelfieNetSize = 256;  // the network's input and output are square, this many pixels a side

// A tensor of the graph after a run: float values, NHWC for activations.
// `values` stays empty for tensors held only in another type (the fp16
// weights before their DEQUANTIZE, the int32 resize sizes).
struct NetTensor {
  std::string name;
  std::vector<int32_t> shape;
  std::vector<float> values;
};

// Runs the network on one image. rgb256: 256 * 256 * 3 values in 0..1, RGB
// interleaved, row 0 at the top. out256: 256 * 256 person probabilities, same
// row order. False with a message for a file that cannot be read, a graph of a
// different shape, or an operator this evaluator does not know.
bool RunSelfieReference(const std::vector<uint8_t>& file, const std::vector<float>& rgb256, std::vector<float>& out256,
                        std::string& error);

// The same run, handing back every tensor, indexed as in the file.
bool RunSelfieReferenceTensors(const std::vector<uint8_t>& file, const std::vector<float>& rgb256,
                               std::vector<NetTensor>& tensors, std::string& error);

// Evaluates subgraph 0 of an already-read model on its single input.
bool EvaluateTfliteGraph(const TfliteModel& model, const std::vector<float>& input, std::vector<NetTensor>& tensors,
                         std::string& error);

// The index of the tensor named `name`, or -1.
int FindNetTensor(const std::vector<NetTensor>& tensors, const std::string& name);

}  // namespace kyxmodel
