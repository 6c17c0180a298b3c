// Video files, cameras and clips. Built on FFmpeg's libraries where they were
// found at configure time; otherwise every opener answers that this build
// reads and writes no video (NoMedia.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/FrameSink.h"
#include "tools/kyxhost/lib/InputSource.h"

namespace kyxhost {

struct ClipRequest {
  std::string path;      // FILE.mov, .mp4 or .mkv
  std::string codec;     // empty: the container's default
  bool flatten = false;  // allowed to lay a transparent picture over black
  bool inputHasAlpha = false;
  int width = 0;
  int height = 0;
  Rational frameRate;    // frames per second written in the clip
  Rational timeBase;     // the unit of its timestamps
  std::string audioFile; // copy this file's audio stream, when it has one
};

// A video file, decoded on its own thread a few frames ahead; a still
// picture (a JPEG, say), repeated without end.
std::unique_ptr<InputSource> OpenVideoInput(const std::string& path, std::string* error,
                                            const InputOptions& options = {});
// A camera; `device` empty means /dev/video0. `format` names the FFmpeg
// input format (empty: video4linux2); tests use a file's.
std::unique_ptr<InputSource> OpenCameraInput(const std::string& device, std::string* error,
                                             const std::string& format = "");
// A clip written under a temporary name beside the final one and renamed
// when finished. A size the codec cannot take is padded at the right and the
// bottom to the next it can (transparent, or black without alpha); `notes`
// (optional) then gets a line saying so, and one when the codec carries no
// alpha for an opaque input or --flatten has nothing to do.
std::unique_ptr<FrameSink> OpenClipSink(const ClipRequest& request, std::string* error,
                                        std::vector<std::string>* notes = nullptr);

// Whether FFmpeg takes `path`'s extension for a media file: one a muxer
// writes, or one a demuxer reads for a format that a muxer also writes (.mj2
// is read as a .mov). Names ending in a slash have no extension.
bool IsMediaFileName(const std::string& path);

// What `kyxhost --help` says of video: empty where it is built.
const char* VideoSupportNote();

}  // namespace kyxhost
