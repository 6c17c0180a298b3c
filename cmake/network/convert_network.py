"""Turns the segmentation network file into the passes our GLSL runs.

Reads the TFLite graph, fuses what one fragment pass can do at once
(activations, residual adds, squeeze-excite gates and the 2x upsampling into
the pass that reads them; a 1x1 convolution before an upsample instead of
after it), lays the weights out as RGBA texels in the order the passes fetch
them, and writes a C++ source with the plan and the texel bits.

Usage: convert_network.py MODEL EXPECTED_SHA256_FILE OUTPUT_CPP
"""
import hashlib
import struct
import sys

from tflite_reader import FormatError, Model

# Pass kinds and activations, numbered as in matte/NetworkPlan.h.
CONV_INPUT, POINTWISE, DEPTHWISE, ROW_SUM, GATE, TRANSPOSE_SIGMOID = range(6)
ACT_NONE, ACT_RELU, ACT_HARD_SWISH = range(3)
SAME, VALID = 0, 1


def slices(channels):
    return (channels + 3) // 4


class Form:
    """What a pass reads as its input: a * gate + up2(up), each part optional."""

    def __init__(self, a=None, gate=None, up=None):
        self.a, self.gate, self.up = a, gate, up

    def plus(self, other):
        if (self.a is not None and other.a is not None) or (self.up is not None and other.up is not None):
            raise FormatError("a sum the passes cannot read")
        return Form(self.a if self.a is not None else other.a,
                    self.gate if self.a is not None else other.gate,
                    self.up if self.up is not None else other.up)


class Converter:
    def __init__(self, model):
        self.model = model
        self.tensors = []        # (width, height, channels) of every tensor the passes write
        self.passes = []
        self.texels = []         # flat list of floats, 4 per texel
        self.value = {}          # graph tensor -> Form | ("pooled", ...) | ("fc", ...) | ("upsampled", Form)
        self.producer = {}       # our tensor -> index of the pass that wrote it
        self.consumers = {}
        for op in model.operators:
            for t in op.inputs:
                self.consumers[t] = self.consumers.get(t, 0) + 1

    # --- our tensors and weights -------------------------------------------------
    def new_tensor(self, width, height, channels):
        self.tensors.append((width, height, channels))
        return len(self.tensors) - 1

    def texel_offset(self):
        return len(self.texels) // 4

    def put_texel(self, values):
        values = list(values) + [0.0] * (4 - len(values))
        self.texels.extend(values)

    def put_bias(self, bias, channels):
        for s in range(slices(channels)):
            self.put_texel(bias[4 * s:4 * s + 4])

    def put_columns(self, os, out_channels, in_channels, at, ky=0, kx=0):
        """The four texels of output slice `os` against each input slice: texel j holds the weights
        of output channels 4·os … 4·os+3 for input channel 4·is+j (a column, so a pass runs a chain
        of multiply-adds). `at(o, i, ky, kx)` reads one weight."""
        for is_ in range(slices(in_channels)):
            for j in range(4):
                i = 4 * is_ + j
                self.put_texel([at(4 * os + k, i, ky, kx) if 4 * os + k < out_channels and i < in_channels else 0.0
                                for k in range(4)])

    def put_matrix(self, weight, out_channels, in_channels, at):
        """Four texels per (output slice, input slice): texel k holds the weights of output
        channel 4·os+k over input channels 4·is … 4·is+3. `at(o, i)` reads one weight."""
        for os in range(slices(out_channels)):
            for is_ in range(slices(in_channels)):
                for k in range(4):
                    o = 4 * os + k
                    row = []
                    for j in range(4):
                        i = 4 * is_ + j
                        row.append(at(o, i) if o < out_channels and i < in_channels else 0.0)
                    self.put_texel(row)

    # --- graph values ------------------------------------------------------------
    def form(self, tensor):
        value = self.value.get(tensor)
        if not isinstance(value, Form):
            raise FormatError("tensor %d is not a picture the passes can read" % tensor)
        return value

    def materialised(self, tensor):
        form = self.form(tensor)
        if form.gate is not None or form.up is not None or form.a is None:
            raise FormatError("tensor %d would need a pass of its own" % tensor)
        return form.a

    def add_pass(self, **fields):
        p = dict(kind=None, output=-1, a=-1, gate=-1, up=-1, residual=-1, act=ACT_NONE, kernel=1, stride=1,
                 pad_top=0, pad_left=0, weights=0, weights2=0, hidden=0, pool_scale=0.0, open=True)
        p.update(fields)
        self.passes.append(p)
        self.producer[p["output"]] = len(self.passes) - 1
        return p

    def set_form_inputs(self, p, form):
        p["a"] = form.a if form.a is not None else -1
        p["gate"] = form.gate if form.gate is not None else -1
        p["up"] = form.up if form.up is not None else -1

    def form_shape(self, form):
        if form.a is not None:
            return self.tensors[form.a]
        w, h, c = self.tensors[form.up]
        return (2 * w, 2 * h, c)

    # --- operators ---------------------------------------------------------------
    def run(self):
        m = self.model
        (inp,) = m.inputs
        n, h, w, c = m.shapes[inp]
        self.input = self.new_tensor(w, h, c)
        self.value[inp] = Form(a=self.input)
        for op in m.operators:
            handler = getattr(self, "op_" + op.name.lower(), None)
            if handler is None:
                raise FormatError("operator %s is not supported" % (op.custom or op.name))
            handler(op)
        (out,) = m.outputs
        self.output = self.materialised(out)
        last = self.passes[self.producer[self.output]]
        if last["kind"] != TRANSPOSE_SIGMOID or last["open"]:
            raise FormatError("the network does not end in a transposed convolution and a sigmoid")

    def op_dequantize(self, op):
        self.value[op.outputs[0]] = ("const", self.model.constant(op.inputs[0]))

    def const(self, tensor):
        value = self.value.get(tensor)
        if value is None and self.model.buffers[tensor]:
            return self.model.constant(tensor)
        if not (isinstance(value, tuple) and value[0] == "const"):
            raise FormatError("tensor %d is not a constant" % tensor)
        return value[1]

    @staticmethod
    def same_padding(size, kernel, stride):
        out = (size + stride - 1) // stride
        total = max((out - 1) * stride + kernel - size, 0)
        return out, total // 2

    def check_plain_options(self, options, activation_field):
        if options is not None and options.scalar(activation_field, "b") != 0:
            raise FormatError("fused activations are not expected here")

    def op_conv_2d(self, op):
        x, wt, bt = op.inputs
        out_shape = self.model.shapes[op.outputs[0]]
        o, kh, kw, i = self.model.shapes[wt]
        weight, bias = self.const(wt), self.const(bt)
        opts = op.options
        self.check_plain_options(opts, 3)
        stride = opts.scalar(1, "i", 1)
        source = self.value.get(x)
        at = lambda oo, ii, ky=0, kx=0: weight[((oo * kh + ky) * kw + kx) * i + ii]
        if isinstance(source, tuple) and source[0] in ("pooled", "fc_relu"):
            # A fully connected layer of a squeeze-excite gate.
            self.value[op.outputs[0]] = ("fc", source, (weight, bias, o, i))
            return
        if kh == 1 and kw == 1 and stride == 1:
            upsampled = isinstance(source, tuple) and source[0] == "upsampled"
            form = source[1] if upsampled else self.form(x)
            w, h, _ = self.form_shape(form)
            out = self.new_tensor(w, h, o)
            p = self.add_pass(kind=POINTWISE, output=out, weights=self.texel_offset())
            self.set_form_inputs(p, form)
            for os in range(slices(o)):
                self.put_texel(bias[4 * os:4 * os + 4])
                self.put_columns(os, o, i, at)
            # A 1x1 convolution commutes with the bilinear upsample (its weights sum to one).
            self.value[op.outputs[0]] = Form(up=out) if upsampled else Form(a=out)
            return
        src = self.materialised(x)
        w, h, _ = self.tensors[src]
        if opts.scalar(0, "b") != SAME:
            raise FormatError("VALID convolution not expected")
        ow, pad_left = self.same_padding(w, kw, stride)
        oh, pad_top = self.same_padding(h, kh, stride)
        if [1, oh, ow, o] != out_shape or kh != kw:
            raise FormatError("convolution shape")
        out = self.new_tensor(ow, oh, o)
        self.add_pass(kind=CONV_INPUT, output=out, a=src, kernel=kh, stride=stride, pad_top=pad_top,
                      pad_left=pad_left, weights=self.texel_offset())
        for os in range(slices(o)):
            self.put_texel(bias[4 * os:4 * os + 4])
            for ky in range(kh):
                for kx in range(kw):
                    self.put_columns(os, o, i, at, ky, kx)
        self.value[op.outputs[0]] = Form(a=out)

    def op_depthwise_conv_2d(self, op):
        x, wt, bt = op.inputs
        src = self.materialised(x)
        _, kh, kw, c = self.model.shapes[wt]
        weight, bias = self.const(wt), self.const(bt)
        opts = op.options
        self.check_plain_options(opts, 4)
        if opts.scalar(3, "i", 1) != 1 or opts.scalar(0, "b") != SAME or kh != kw:
            raise FormatError("depthwise convolution options")
        stride = opts.scalar(1, "i", 1)
        w, h, _ = self.tensors[src]
        ow, pad_left = self.same_padding(w, kw, stride)
        oh, pad_top = self.same_padding(h, kh, stride)
        out = self.new_tensor(ow, oh, c)
        self.add_pass(kind=DEPTHWISE, output=out, a=src, kernel=kh, stride=stride, pad_top=pad_top,
                      pad_left=pad_left, weights=self.texel_offset())
        for s in range(slices(c)):
            self.put_texel(bias[4 * s:4 * s + 4])
            for ky in range(kh):
                for kx in range(kw):
                    self.put_texel([weight[(ky * kw + kx) * c + 4 * s + j] if 4 * s + j < c else 0.0
                                    for j in range(4)])
        self.value[op.outputs[0]] = Form(a=out)

    def open_pass_of(self, tensor):
        """The pass whose output is this graph tensor, when nothing else reads that output."""
        value = self.value.get(tensor)
        if not isinstance(value, Form) or value.gate is not None or value.up is not None or value.a is None:
            return None
        index = self.producer.get(value.a)
        if index is None or self.consumers.get(tensor, 0) != 1:
            return None
        p = self.passes[index]
        return p if p["open"] and p["residual"] < 0 else None

    def activation(self, op, act):
        p = self.open_pass_of(op.inputs[0])
        if p is None or p["act"] != ACT_NONE or p["kind"] not in (POINTWISE, DEPTHWISE, CONV_INPUT):
            raise FormatError("an activation no pass can take")
        p["act"] = act
        self.value[op.outputs[0]] = self.value[op.inputs[0]]

    def op_relu(self, op):
        value = self.value.get(op.inputs[0])
        if isinstance(value, tuple) and value[0] == "fc":
            self.value[op.outputs[0]] = ("fc_relu", value)
            return
        self.activation(op, ACT_RELU)

    def op_hard_swish(self, op):
        self.activation(op, ACT_HARD_SWISH)

    def op_logistic(self, op):
        value = self.value.get(op.inputs[0])
        if isinstance(value, tuple) and value[0] == "fc":
            self.value[op.outputs[0]] = Form(a=self.gate_pass(value))
            return
        p = self.open_pass_of(op.inputs[0])
        if p is None or p["kind"] != TRANSPOSE_SIGMOID:
            raise FormatError("a sigmoid no pass can take")
        p["open"] = False
        self.value[op.outputs[0]] = self.value[op.inputs[0]]

    def gate_pass(self, fc):
        """pooled -> [fc1 -> relu ->] fc -> sigmoid, in one pass over the row sums."""
        _, source, (w2, b2, o2, i2) = fc
        if source[0] == "fc_relu":
            _, (_, pooled, (w1, b1, o1, i1)) = source
            if o1 != i2:
                raise FormatError("gate sizes")
        else:
            pooled, w1 = source, None
        _, rows, channels, scale = pooled
        out = self.new_tensor(1, 1, o2)
        p = self.add_pass(kind=GATE, output=out, a=rows, pool_scale=scale, weights=self.texel_offset())
        if w1 is not None:
            if i1 != channels:
                raise FormatError("gate sizes")
            p["hidden"] = o1
            self.put_bias(b1, o1)
            self.put_matrix(w1, o1, i1, lambda oo, ii: w1[oo * i1 + ii])
            p["weights2"] = self.texel_offset()
        elif i2 != channels:
            raise FormatError("gate sizes")
        self.put_bias(b2, o2)
        self.put_matrix(w2, o2, i2, lambda oo, ii: w2[oo * i2 + ii])
        return out

    def op_average_pool_2d(self, op):
        form = self.form(op.inputs[0])
        if form.gate is not None:
            raise FormatError("pooling a gated picture")
        w, h, c = self.form_shape(form)
        opts = op.options
        if opts.scalar(3, "i") != w or opts.scalar(4, "i") != h:
            raise FormatError("only a global average pool is supported")
        rows = self.new_tensor(1, h, c)
        p = self.add_pass(kind=ROW_SUM, output=rows)
        self.set_form_inputs(p, form)
        p["open"] = False
        self.value[op.outputs[0]] = ("pooled", rows, c, 1.0 / (w * h))

    def op_mul(self, op):
        x, g = op.inputs
        self.check_plain_options(op.options, 0)
        gate = self.form(g)
        if self.tensors[gate.a][0:2] != (1, 1):
            x, g = g, x
            gate = self.form(g)
        form = self.form(x)
        if form.gate is not None or form.up is not None or self.tensors[gate.a][0:2] != (1, 1):
            raise FormatError("a product the passes cannot read")
        self.value[op.outputs[0]] = Form(a=form.a, gate=gate.a)

    def op_add(self, op):
        x, y = op.inputs
        self.check_plain_options(op.options, 0)
        for first, second in ((x, y), (y, x)):
            p = self.open_pass_of(first)
            other = self.value.get(second)
            if p is not None and isinstance(other, Form) and other.gate is None and other.up is None \
                    and other.a is not None and self.tensors[other.a] == self.tensors[p["output"]]:
                p["residual"] = other.a
                p["open"] = False
                self.value[op.outputs[0]] = self.value[first]
                return
        self.value[op.outputs[0]] = self.form(x).plus(self.form(y))

    def op_resize_bilinear(self, op):
        form = self.form(op.inputs[0])
        opts = op.options
        w, h, _ = self.form_shape(form)
        if opts.scalar(2, "b") or not opts.scalar(3, "b"):
            raise FormatError("only half-pixel-centre resizing is supported")
        if self.model.shapes[op.outputs[0]][1:3] != [2 * h, 2 * w]:
            raise FormatError("only a 2x upsample is supported")
        self.value[op.outputs[0]] = ("upsampled", form)

    def op_custom(self, op):
        if op.custom != "Convolution2DTransposeBias":
            raise FormatError("custom operator %s is not supported" % op.custom)
        x, wt, bt = op.inputs
        src = self.materialised(x)
        o, kh, kw, i = self.model.shapes[wt]
        padding, stride_w, stride_h = struct.unpack("<3i", op.custom_options[:12])
        if (o, kh, kw, stride_w, stride_h) != (1, 2, 2, 2, 2):
            raise FormatError("only a 2x2, stride-2 transposed convolution to one channel is supported")
        weight, bias = self.const(wt), self.const(bt)
        w, h, _ = self.tensors[src]
        out = self.new_tensor(2 * w, 2 * h, 1)
        # 2x2 kernel at stride 2: no padding either way, each output pixel sees one input pixel.
        self.add_pass(kind=TRANSPOSE_SIGMOID, output=out, a=src, kernel=2, stride=2, weights=self.texel_offset())
        self.put_texel([bias[0]])
        for ky in range(kh):
            for kx in range(kw):
                for s in range(slices(i)):
                    self.put_texel([weight[(ky * kw + kx) * i + 4 * s + j] if 4 * s + j < i else 0.0
                                    for j in range(4)])
        self.value[op.outputs[0]] = Form(a=out)


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def write_source(conv, path, digest):
    lines = [
        "// Generated from the segmentation network file (sha256 %s) by" % digest,
        "// cmake/network/convert_network.py. Do not edit.",
        '#include "matte/NetworkPlan.h"',
        "",
        "namespace kyx::net {",
        "namespace {",
        "",
        "constexpr TensorShape kTensors[] = {",
    ]
    for w, h, c in conv.tensors:
        lines.append("    {%d, %d, %d}," % (w, h, c))
    lines += ["};", "", "constexpr PassPlan kPasses[] = {"]
    for p in conv.passes:
        lines.append(
            "    {PassKind(%d), %d, %d, %d, %d, %d, Activation(%d), %d, %d, %d, %d, %d, %d, %d, %.9ef}," % (
                p["kind"], p["output"], p["a"], p["gate"], p["up"], p["residual"], p["act"], p["kernel"],
                p["stride"], p["pad_top"], p["pad_left"], p["weights"], p["weights2"], p["hidden"],
                p["pool_scale"]))
    lines += ["};", "", "// IEEE 754 single-precision bits, four per texel.",
              "constexpr std::uint32_t kWeightBits[] = {"]
    bits = [float_bits(v) for v in conv.texels]
    for k in range(0, len(bits), 8):
        lines.append("    " + ", ".join("0x%08xu" % b for b in bits[k:k + 8]) + ",")
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "const NetworkPlan& SegmentationNetwork() {",
        "  static const NetworkPlan plan{kTensors, %d, kPasses, %d, kWeightBits, %d, %d, %d};" % (
            len(conv.tensors), len(conv.passes), len(bits), conv.input, conv.output),
        "  return plan;",
        "}",
        "",
        "}  // namespace kyx::net",
        "",
    ]
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines))
    import os
    os.replace(path + ".tmp", path)


def main(argv):
    model_path, sha_path, out_path = argv[1:4]
    data = open(model_path, "rb").read()
    digest = hashlib.sha256(data).hexdigest()
    expected = open(sha_path).read().split()[0].lower()
    if digest != expected:
        sys.stderr.write("%s: sha256 %s, expected %s: refusing to build with it\n" % (model_path, digest, expected))
        return 1
    try:
        conv = Converter(Model(data))
        conv.run()
    except (FormatError, struct.error, IndexError, KeyError, ValueError) as e:
        sys.stderr.write("%s: %s\n" % (model_path, e))
        return 1
    write_source(conv, out_path, digest)
    kinds = {}
    for p in conv.passes:
        kinds[p["kind"]] = kinds.get(p["kind"], 0) + 1
    print("network: %d passes, %d tensors, %d weight texels" % (len(conv.passes), len(conv.tensors),
                                                                   len(conv.texels) // 4))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
