// GPU time of each pass of the analysis fields, the debris stage and the matte,
// switched on for the whole process by the environment variable
// FX_PASS_DETAIL (any value) at load, so that no stage of the pass-time report
// hides where its time goes. Every 30 timed frames one line with the average
// milliseconds per frame of each pass goes to standard error. Timestamp
// queries, so it runs beside the stage timer. Shared by all effect objects;
// render thread only.
#pragma once

namespace kyx {

// Pass indices, in frame order.
enum PassDetailIndex : int {
  kDetailMask = 0,   // the mask pass alone (an effect without the motion field)
  kDetailMaskMotion,  // the one pass that writes the raw mask and the motion field
  kDetailBlurH,
  kDetailBlurV,
  kDetailFieldStabiliser,
  kDetailPhysicsPrep,
  kDetailPhysics,
  kDetailInertia,
  kDetailSimulation,
  kDetailAtlas,
  kDetailReachList,
  kDetailComposite,
  kDetailMatteInput,
  kDetailMatteNetwork,
  kDetailMatteCutOut,
  kDetailCount,
};

// Ends the running pass, if any, and starts timing `index`.
void BeginPassDetail(int index);
// Ends the running pass.
void EndPassDetail();
// Once at the end of every drawn frame: reads the passes timed since the last
// report (waiting for the GPU) and prints the averages after every 30th frame.
void ReportPassDetail();

}  // namespace kyx
