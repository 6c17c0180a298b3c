// GPU time of each stage of the frame pipeline, switched on for the whole
// process by the environment variable FX_PASS_TIMES (any value) at load.
// Every 30 timed frames one line with the average milliseconds per frame of
// each stage goes to standard error. Shared by all effect objects; render
// thread only.
#pragma once

namespace kyx {

// Stage indices, in frame order.
enum PassStage : int {
  kPassStab = 0,
  kPassFields = 1,
  kPassHist = 2,
  kPassPre = 3,
  kPassState = 4,
  kPassMain = 5,
  kPassBlit = 6,
  kPassDebris = 7,
  kPassStageCount = 8,
};

// Ends the running stage's query and starts the one of `index`, so a stage
// covers all GL work up to the next stage that begins. The query names are
// made in the context current at the first timed stage.
void BeginPassTimer(int index);

// Once at the end of every drawn frame: ends the running query, reads every
// stage begun since the last report (waiting for the GPU) and prints the
// averages after every 30th timed frame.
void ReportPassTimes();

}  // namespace kyx
