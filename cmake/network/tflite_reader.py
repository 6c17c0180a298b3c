"""A minimal reader of the TFLite flatbuffer: just the tables the converter needs."""
import struct

BUILTIN_NAMES = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE",
    14: "LOGISTIC", 18: "MUL", 19: "RELU", 23: "RESIZE_BILINEAR", 32: "CUSTOM", 117: "HARD_SWISH",
}
TYPE_FLOAT32, TYPE_FLOAT16 = 0, 1


class FormatError(Exception):
    pass


class Table:
    def __init__(self, data, offset):
        self.data = data
        self.offset = offset
        self._check(offset, 4)
        self.vtable = offset - struct.unpack_from("<i", data, offset)[0]
        self._check(self.vtable, 4)
        self.vtable_size = struct.unpack_from("<H", data, self.vtable)[0]

    def _check(self, offset, size):
        if offset < 0 or offset + size > len(self.data):
            raise FormatError("offset %d out of the file" % offset)

    def _field(self, index):
        entry = 4 + 2 * index
        if entry + 2 > self.vtable_size:
            return 0
        return struct.unpack_from("<H", self.data, self.vtable + entry)[0]

    def scalar(self, index, fmt, default=0):
        field = self._field(index)
        if not field:
            return default
        self._check(self.offset + field, struct.calcsize(fmt))
        return struct.unpack_from("<" + fmt, self.data, self.offset + field)[0]

    def _target(self, index):
        field = self._field(index)
        if not field:
            return None
        at = self.offset + field
        self._check(at, 4)
        return at + struct.unpack_from("<I", self.data, at)[0]

    def table(self, index):
        at = self._target(index)
        return Table(self.data, at) if at is not None else None

    def _vector(self, index):
        at = self._target(index)
        if at is None:
            return None, 0
        self._check(at, 4)
        count = struct.unpack_from("<I", self.data, at)[0]
        return at + 4, count

    def tables(self, index):
        at, count = self._vector(index)
        result = []
        for k in range(count):
            slot = at + 4 * k
            self._check(slot, 4)
            result.append(Table(self.data, slot + struct.unpack_from("<I", self.data, slot)[0]))
        return result

    def scalars(self, index, fmt):
        at, count = self._vector(index)
        if at is None:
            return []
        size = struct.calcsize(fmt)
        self._check(at, size * count)
        return list(struct.unpack_from("<%d%s" % (count, fmt), self.data, at))

    def raw(self, index):
        at, count = self._vector(index)
        if at is None:
            return b""
        self._check(at, count)
        return self.data[at:at + count]

    def string(self, index):
        return self.raw(index).decode("utf-8")


class Operator:
    def __init__(self, name, custom, inputs, outputs, options, custom_options):
        self.name = name
        self.custom = custom
        self.inputs = inputs
        self.outputs = outputs
        self.options = options
        self.custom_options = custom_options


class Model:
    """Subgraph 0 of a TFLite file: tensor shapes and constant data, operators."""

    def __init__(self, data):
        if len(data) < 8 or data[4:8] != b"TFL3":
            raise FormatError("not a TFLite file")
        root = Table(data, struct.unpack_from("<I", data, 0)[0])
        codes = []
        for code in root.tables(1):
            builtin = max(code.scalar(3, "i"), code.scalar(0, "b"))
            codes.append((BUILTIN_NAMES.get(builtin, "BUILTIN_%d" % builtin), code.string(1)))
        subgraphs = root.tables(2)
        if len(subgraphs) != 1:
            raise FormatError("expected one subgraph")
        graph = subgraphs[0]
        buffers = [b.raw(0) for b in root.tables(4)]
        self.shapes = []
        self.types = []
        self.buffers = []
        for tensor in graph.tables(0):
            self.shapes.append(tensor.scalars(0, "i"))
            self.types.append(tensor.scalar(1, "b"))
            self.buffers.append(buffers[tensor.scalar(2, "I")])
        self.inputs = graph.scalars(1, "i")
        self.outputs = graph.scalars(2, "i")
        self.operators = []
        for op in graph.tables(3):
            name, custom = codes[op.scalar(0, "I")]
            self.operators.append(Operator(name, custom, op.scalars(1, "i"), op.scalars(2, "i"),
                                           op.table(4), op.raw(5)))

    def constant(self, tensor):
        """The values of a constant tensor, as Python floats."""
        data = self.buffers[tensor]
        kind = self.types[tensor]
        if kind == TYPE_FLOAT16:
            return list(struct.unpack("<%de" % (len(data) // 2), data))
        if kind == TYPE_FLOAT32:
            return list(struct.unpack("<%df" % (len(data) // 4), data))
        raise FormatError("tensor %d: constant of type %d" % (tensor, kind))
