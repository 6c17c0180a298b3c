// The text of one performance-log line, from a window's figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "ScratchEnvironment.h"
#include "ffgl/FFGLPluginInfo.h"
#include "instrumentation/PerfWindow.h"

namespace {

// 2023-11-14 22:13:20 UTC
constexpr std::time_t kWallTime = 1700000000;
constexpr const char* kStamp = "2023-11-14 22:13:20";
// Width of the "YYYY-MM-DD HH:MM:SS" stamp. The line then continues with two spaces and the
// 16-character plugin name field.
constexpr size_t kStampWidth = 19;
constexpr size_t kNameField = kStampWidth + 2;
// First offset past the name field; from here on the whole line is compared as one string.
constexpr size_t kAfterName = kNameField + 16;

class PerfLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With TZ set to UTC and tzset called, kWallTime formats to the same stamp on any machine.
    env_.Set("TZ", "UTC");
    tzset();
  }
  // Writes one line into a temporary file and reads it back whole, so the exact bytes WriteLine
  // produces, trailing newline included, are compared.
  static std::string Line(const kyx::PerfWindow& window, double now, int width, int height, float scale) {
    std::FILE* file = std::tmpfile();
    window.WriteLine(file, kWallTime, now, width, height, scale);
    std::fflush(file);
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
  }

  kyxtest::EnvironmentGuard env_;
};

// A window opened at start whose first CPU and first GPU samples are the given maxima, with all
// later samples equal to the "each" values. This keeps averages and maxima apart.
kyx::PerfWindow Window(double start, int frames, double cpuEach, double cpuMax, int gpuSamples,
                       double gpuEach, double gpuMax) {
  kyx::PerfWindow w;
  w.Reset(start);
  for (int i = 0; i < frames; ++i) w.AddCpu(i == 0 ? cpuMax : cpuEach);
  for (int i = 0; i < gpuSamples; ++i) w.AddGpu(i == 0 ? gpuMax : gpuEach);
  return w;
}

// Everything after the plugin name: the name is checked on its own below.
struct LineCase {
  const char* what;
  kyx::PerfWindow window;
  double now;
  int width, height;
  float scale;
  const char* tail;
};

TEST_F(PerfLineTest, FieldsAreFormattedAsInTheLogFormat) {
  // Worked figures for the second case: CPU (6 + 2 + 2 + 2) / 4 = 3.00 ms, GPU (3.5 + 1.5) / 2 =
  // 2.50 ms, and 4 calls in 5 s give 0.8 fps. In the zero-length case, 1 call over a 1 ms window
  // gives 1000.0 fps.
  const LineCase cases[] = {
      {"300 calls in 5 s at full size", Window(100.0, 300, 1.0, 1.0, 300, 2.0, 2.0), 105.0, 640, 360, 1.0f,
       "  640x360   scale 100%   60.0 fps  gpu   2.00 ms (max   2.00)  cpu  1.00 ms (max  1.00)\n"},
      {"half scale, averages below the maxima", Window(0.0, 4, 2.0, 6.0, 2, 1.5, 3.5), 5.0, 1920, 1080, 0.5f,
       " 1920x1080  scale  50%    0.8 fps  gpu   2.50 ms (max   3.50)  cpu  3.00 ms (max  6.00)\n"},
      {"no GPU sample shows -1.00", Window(0.0, 1, 0.0, 5000.0, 0, 0.0, 0.0), 5.0, 16, 16, 0.25f,
       "   16x16    scale  25%    0.2 fps  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)\n"},
      {"scale rounds to whole percent", Window(0.0, 1, 1.0, 1.0, 1, 1.0, 1.0), 5.0, 12345, 6789, 0.3333f,
       "12345x6789  scale  33%    0.2 fps  gpu   1.00 ms (max   1.00)  cpu  1.00 ms (max  1.00)\n"},
      {"no frames: cpu divides by 1", Window(0.0, 0, 0.0, 0.0, 0, 0.0, 0.0), 5.0, 640, 360, 1.0f,
       "  640x360   scale 100%    0.0 fps  gpu  -1.00 ms (max   0.00)  cpu  0.00 ms (max  0.00)\n"},
      {"zero-length window counts as 1 ms", Window(7.0, 1, 0.0, 0.0, 0, 0.0, 0.0), 7.0, 640, 360, 1.0f,
       "  640x360   scale 100%  1000.0 fps  gpu  -1.00 ms (max   0.00)  cpu  0.00 ms (max  0.00)\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = Line(c.window, c.now, c.width, c.height, c.scale);
    // A line too short to reach past the name stops the test before substr is handed a position
    // past the end.
    ASSERT_GT(line.size(), kAfterName);
    EXPECT_EQ(line.substr(0, kStampWidth), kStamp);
    EXPECT_EQ(line.substr(kStampWidth, 2), "  ");
    EXPECT_EQ(line.substr(kAfterName), std::string("  ") + c.tail);
  }
}

TEST_F(PerfLineTest, PluginNameIsTheRegisteredSixteenCharacterField) {
  // One test, in this order: the registration is process-wide and cannot be
  // undone.
  kyx::PerfWindow window;
  window.Reset(0.0);
  // No plugin info is registered yet, so the name field is sixteen spaces followed by the two
  // separating spaces.
  ASSERT_EQ(RegisteredPluginInfo(), nullptr);
  EXPECT_EQ(Line(window, 5.0, 640, 360, 1.0f).substr(kNameField, 18), std::string(16, ' ') + "  ");

  static const CFFGLPluginInfo shortName(nullptr, "Q7ZP", "Kyx Moonpearl", 2, 1, 1, 0, 0, "", "");
  // Constructing a CFFGLPluginInfo registers its name; a shorter name is padded with spaces to
  // sixteen characters.
  EXPECT_EQ(Line(window, 5.0, 640, 360, 1.0f).substr(kNameField, 18), "Kyx Moonpearl     ");

  // A full 16-byte field has no terminator of its own.
  static const CFFGLPluginInfo fullName(nullptr, "Q7ZP", "ABCDEFGHIJKLMNOPQRSTU", 2, 1, 1, 0, 0, "", "");
  const std::string line = Line(window, 5.0, 640, 360, 1.0f);
  // Only the first sixteen characters appear, and the line continues straight into the separator
  // and the width field, with nothing between them.
  EXPECT_EQ(line.substr(kNameField, 23), "ABCDEFGHIJKLMNOP    640");
}

}  // namespace
