/*
 * Builds a PNG in memory without compression. The signature comes first, then IHDR, then one IDAT
 * holding a zlib stream of stored deflate blocks over the filtered scan lines, then IEND. Every
 * chunk goes through PutChunk, which adds the big-endian length and a CRC-32 over type and data.
 * Scan lines are emitted top-down because the Image is bottom-up.
 */
#include "tools/kyxhost/lib/PngStoredWriter.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kyxhost {
namespace {

// A stored deflate block's length field is 16 bits, so no block can hold more than this.
constexpr std::size_t kMaxStoredBlock = 65535;

const std::array<std::uint32_t, 256>& CrcTable() {
  // Built on the first call only; C++11 makes this static initialisation thread-safe.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  const auto& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC starts after the length field, so it covers the 4 type bytes and the data only; the
// literal's terminating NUL is not written.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// The rows as PNG wants them: top-down, each after filter byte 0 (none).
std::vector<std::uint8_t> ScanLines(const Image& image) {
  // Each row is one filter byte plus width*4 pixel bytes; a 2-pixel-wide image gives 9 bytes per
  // row.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> lines;
  lines.reserve((rowBytes + 1) * image.height);
  for (int y = image.height - 1; y >= 0; --y) {
    lines.push_back(0);
    const std::uint8_t* row = image.Pixel(0, y);
    lines.insert(lines.end(), row, row + rowBytes);
  }
  return lines;
}

// A zlib stream (no compression) around `raw`.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out;
  // Room for 5 header bytes per stored block, plus the zlib header and the Adler-32 trailer.
  out.reserve(raw.size() + raw.size() / kMaxStoredBlock * 5 + 16);
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x01);  // no preset dictionary; 0x7801 is a multiple of 31
  std::size_t offset = 0;
  // The do-while writes one final empty block when `raw` is empty. For 140000 bytes it writes
  // blocks of 65535, 65535 and 4930, and only the last is marked final.
  do {
    const std::size_t length = std::min(kMaxStoredBlock, raw.size() - offset);
    const bool last = offset + length == raw.size();
    out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    // LEN is written little-endian, followed by NLEN, its ones' complement, as stored blocks
    // require.
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length & 0xFF));
    out.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
               raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
  } while (offset < raw.size());
  // The Adler-32 of the uncompressed bytes, which ends the zlib stream and is written big-endian.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeStoredPng(const Image& image) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> file(kSignature, kSignature + sizeof kSignature);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlib(ScanLines(image)));
  PutChunk(file, "IEND", {});
  return file;
}

}  // namespace kyxhost
