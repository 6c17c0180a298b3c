// The DebrisFrame block as the driver lays it out in each debris program
// matches the C++ record the stage uploads, member for member: a field added
// or moved on one side only fails here.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "DebrisGlTest.h"
#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisPrograms.h"

namespace kyxtest {
namespace {

// Material members live inside the block's material member. Their block offset is that member's
// offset plus their offset within DebrisMaterial.
constexpr std::size_t Field(std::size_t offsetInMaterial) {
  return offsetof(kyx::DebrisFrameBlock, material) + offsetInMaterial;
}

// A member's name as the shader block declares it, and the byte offset the C++ record gives it.
struct Member {
  const char* name;
  std::size_t offset;
};

using kyx::DebrisMaterial;
using kyx::DebrisFrameBlock;

// Lists every member name with its record offset. The list's length is also compared with the
// driver's active-member count, so a member the shader adds without an entry here fails that
// check.
const Member kMembers[] = {
    {"mG", Field(offsetof(DebrisMaterial, mG))},
    {"mTau", Field(offsetof(DebrisMaterial, mTau))},
    {"mInherit", Field(offsetof(DebrisMaterial, mInherit))},
    {"mPop", Field(offsetof(DebrisMaterial, mPop))},
    {"mSpin", Field(offsetof(DebrisMaterial, mSpin))},
    {"mFlutA", Field(offsetof(DebrisMaterial, mFlutA))},
    {"mFlutW", Field(offsetof(DebrisMaterial, mFlutW))},
    {"mStretch", Field(offsetof(DebrisMaterial, mStretch))},
    {"mExpand", Field(offsetof(DebrisMaterial, mExpand))},
    {"mTwinkle", Field(offsetof(DebrisMaterial, mTwinkle))},
    {"mAdditive", Field(offsetof(DebrisMaterial, mAdditive))},
    {"mLife", Field(offsetof(DebrisMaterial, mLife))},
    {"mSizeMin", Field(offsetof(DebrisMaterial, mSizeMin))},
    {"mSizeMax", Field(offsetof(DebrisMaterial, mSizeMax))},
    {"mSpawn", Field(offsetof(DebrisMaterial, mSpawn))},
    {"mDrip", Field(offsetof(DebrisMaterial, mDrip))},
    {"mQuant", Field(offsetof(DebrisMaterial, mQuant))},
    {"mTurb", Field(offsetof(DebrisMaterial, mTurb))},
    {"mShape", Field(offsetof(DebrisMaterial, mShape))},
    {"mSizeBy", Field(offsetof(DebrisMaterial, mSizeBy))},
    {"mRest", Field(offsetof(DebrisMaterial, mRest))},
    {"mFric", Field(offsetof(DebrisMaterial, mFric))},
    {"collideScale", Field(offsetof(DebrisMaterial, collideScale))},
    {"dt", offsetof(DebrisFrameBlock, dt)},
    {"viewSize", offsetof(DebrisFrameBlock, viewSize)},
    {"amount", offsetof(DebrisFrameBlock, amount)},
    {"inertia", offsetof(DebrisFrameBlock, inertia)},
    {"seed", offsetof(DebrisFrameBlock, seed)},
    {"aspect", offsetof(DebrisFrameBlock, aspect)},
    {"mCollide", offsetof(DebrisFrameBlock, mCollide)},
    {"mFloor", offsetof(DebrisFrameBlock, mFloor)},
    {"ptime", offsetof(DebrisFrameBlock, ptime)},
    {"useMotion", offsetof(DebrisFrameBlock, useMotion)},
    {"useReach", offsetof(DebrisFrameBlock, useReach)},
};

// A program file with the define text it is linked with.
struct Program {
  const char* file;
  std::string defines;
};

using DebrisFrameBlockLayout = DebrisGlTest;

TEST_F(DebrisFrameBlockLayout, EveryDebrisProgramReadsTheBlockAtTheRecordsOffsets) {
  // Four programs link with the common debris defines. The render program is linked once per
  // shape, since each shape gets its own composite defines.
  std::vector<Program> programs = {{"debris_simulation.glsl", kyx::DebrisProgramDefines()},
                                   {"debris_atlas.glsl", kyx::DebrisProgramDefines()},
                                   {"debris_reach.glsl", kyx::DebrisProgramDefines()},
                                   {"debris_pieces.glsl", kyx::DebrisProgramDefines()}};
  for (int shape = 0; shape < kyx::kDebrisShapes; ++shape)
    programs.push_back({"debris_render.glsl", kyx::DebrisCompositeDefines(shape)});
  for (const Program& p : programs) {
    // The trace shows the file and the first line of its defines, so a failure names the program
    // variant.
    SCOPED_TRACE(std::string(p.file) + " " + p.defines.substr(0, p.defines.find('\n')));
    std::string log;
    // A link failure stops this program's checks and prints the log.
    const GlProgram program = LinkPassProgram(p.file, &log, p.defines.c_str());
    ASSERT_TRUE(program.get()) << log;
    // Every program must expose the block under the shared name, or its offsets cannot be queried.
    const GLuint block = glGetUniformBlockIndex(program.get(), kyx::kDebrisFrameBlockName);
    ASSERT_NE(block, GL_INVALID_INDEX);
    GLint size = 0;
    glGetActiveUniformBlockiv(program.get(), block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // The driver's data size must equal sizeof the record, so padding or a trailing member added
    // on one side only shows up here.
    EXPECT_EQ(static_cast<std::size_t>(size), sizeof(DebrisFrameBlock));
    GLint members = 0;
    glGetActiveUniformBlockiv(program.get(), block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &members);
    // Fewer active members than listed entries is also caught, though a missing name asserts first
    // in the loop below.
    EXPECT_EQ(static_cast<std::size_t>(members), std::size(kMembers)) << "a member the record does not have";
    for (const Member& m : kMembers) {
      GLuint index = GL_INVALID_INDEX;
      // Each name is resolved to a uniform index on its own, then queried for GL_UNIFORM_OFFSET,
      // its byte offset within the block.
      glGetUniformIndices(program.get(), 1, &m.name, &index);
      ASSERT_NE(index, GL_INVALID_INDEX) << m.name;
      GLint offset = -1;
      glGetActiveUniformsiv(program.get(), 1, &index, GL_UNIFORM_OFFSET, &offset);
      // Comparing against offsetof means any reordering or retyping of a record field that shifts
      // later members fails here for every program.
      EXPECT_EQ(static_cast<std::size_t>(offset), m.offset) << m.name;
    }
  }
}

}  // namespace
}  // namespace kyxtest
