/*
 * Decides how the input's audio reaches a clip. There is no stream when there is no file or no
 * audio. The packets are copied when the muxer takes the stream as it is, and otherwise they are
 * re-encoded with the muxer's audio encoder. Notes say when the input has several audio streams,
 * or when the sound is re-encoded or dropped.
 */
#include "tools/kyxhost/media/ClipAudio.h"

#include <string>

#include "tools/kyxhost/media/AudioCopy.h"
#include "tools/kyxhost/media/AudioReencoder.h"
#include "tools/kyxhost/media/ClipEncoders.h"

namespace kyxhost {

std::unique_ptr<ClipAudio> OpenClipAudio(const std::string& file, const ClipMuxer& muxer, AVFormatContext* output,
                                         std::vector<std::string>* notes, std::string* error) {
  if (file.empty()) return nullptr;
  auto source = std::make_unique<AudioSource>();
  // A file that cannot be read returns null with *error set; one without audio returns null and no
  // error.
  if (!source->Open(file, error) || !source->Stream()) return nullptr;
  const AVStream* stream = source->Stream();
  if (notes && source->AudioStreams() > 1)
    notes->push_back("the input has " + std::to_string(source->AudioStreams()) +
                     " audio streams: the clip carries one, stream " + std::to_string(stream->index) + " (" +
                     avcodec_get_name(stream->codecpar->codec_id) + ")");
  const std::string named = std::string("the input's audio (") + avcodec_get_name(stream->codecpar->codec_id) +
                            ") cannot go into a " + muxer.extension + " file as it is";
  if (MuxerTakesAudio(output, stream->codecpar, stream->time_base)) {
    auto copy = std::make_unique<AudioCopy>(std::move(source));
    if (!copy->Open(output, error)) return nullptr;
    return copy;
  }
  auto reencoder = std::make_unique<AudioReencoder>(std::move(source));
  // The re-encoder's error goes into a note, not *error: sound that cannot be re-encoded leaves
  // the clip silent instead of failing it.
  std::string why;
  if (reencoder->Open(muxer.audioEncoder, output, &why)) {
    if (notes) notes->push_back(named + ": it is re-encoded as " + muxer.audioEncoder);
    return reencoder;
  }
  if (notes) notes->push_back(named + " nor be re-encoded (" + why + "): the clip has no sound");
  return nullptr;
}

}  // namespace kyxhost
