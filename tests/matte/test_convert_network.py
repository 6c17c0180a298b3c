"""The network converter refuses a file that fails its checksum or cannot be
read as the network, and writes nothing then; the real file converts."""
import hashlib
import os
import subprocess
import sys
import tempfile

converter, model = sys.argv[1], sys.argv[2]
data = open(model, "rb").read()
failures = []


def run(model_bytes, digest, name):
    with tempfile.TemporaryDirectory() as folder:
        model_path = os.path.join(folder, "model.tflite")
        sha_path = os.path.join(folder, "model.sha256")
        out_path = os.path.join(folder, "out.cpp")
        open(model_path, "wb").write(model_bytes)
        open(sha_path, "w").write(digest + "\n")
        result = subprocess.run([sys.executable, converter, model_path, sha_path, out_path],
                                capture_output=True, text=True)
        return result.returncode, os.path.exists(out_path), result.stdout + result.stderr


cases = [
    ("a wrong checksum", data, "0" * 64, 1),
    ("one byte changed, checksum of the original", data[:100] + bytes([data[100] ^ 1]) + data[101:],
     hashlib.sha256(data).hexdigest(), 1),
    ("cut short, its own checksum", data[:5000], hashlib.sha256(data[:5000]).hexdigest(), 1),
    ("not a network file, its own checksum", b"\0" * 64, hashlib.sha256(b"\0" * 64).hexdigest(), 1),
    ("the real file", data, hashlib.sha256(data).hexdigest(), 0),
]
for name, model_bytes, digest, expected in cases:
    code, wrote, text = run(model_bytes, digest, name)
    if code != expected or wrote != (expected == 0):
        failures.append("%s: exit %d, output %s\n%s" % (name, code, "written" if wrote else "absent", text))
    elif expected == 0 and "network: 56 passes" not in text:
        failures.append("%s: unexpected summary: %s" % (name, text))

for f in failures:
    print("FAIL", f)
print("%d passed, %d failed" % (len(cases) - len(failures), len(failures)))
sys.exit(1 if failures else 0)
