/*
 * Turns a byte stream into frames and builds frames for sending. Append adds received bytes to the
 * end of one buffer and Next cuts frames from start_ onward, so a caller repeats Next until it
 * returns kNeedMore. Once a header is refused, bad_ makes both ignore whatever follows.
 */
#include "driver/protocol/framing.h"

#include <bit>
#include <cstring>

namespace tarn::proto {

static_assert(std::endian::native == std::endian::little,
              "the card service records are little-endian and copied as they are");

void FrameDecoder::Append(const std::uint8_t* data, std::size_t size) {
  if (bad_) return;
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

FrameDecoder::Result FrameDecoder::Next(Frame& frame) {
  if (bad_) return Result::kBad;
  if (buffered() < sizeof(FrameHeader)) return Result::kNeedMore;
  FrameHeader header;
  // Copied out because start_ can fall on an offset where a FrameHeader would not be aligned.
  std::memcpy(&header, buffer_.data() + start_, sizeof header);
  if (header.magic != kMagic || header.size > kMaxPayload) {
    bad_ = true;
    buffer_.clear();
    start_ = 0;
    return Result::kBad;
  }
  // start_ stays put, so the same header is read again when more bytes arrive.
  if (buffered() < sizeof header + header.size) return Result::kNeedMore;
  const auto* body = buffer_.data() + start_ + sizeof header;
  frame.header = header;
  frame.payload.assign(body, body + header.size);
  start_ += sizeof header + header.size;
  // Keep the buffer from growing without bound while frames keep arriving.
  if (start_ > 65536) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  return Result::kFrame;
}

std::vector<std::uint8_t> EncodeFrame(Op op, std::uint32_t seq, const void* payload,
                                      std::size_t size) {
  FrameHeader header{kMagic, kVersion, static_cast<std::uint16_t>(op), seq,
                     static_cast<std::uint32_t>(size)};
  std::vector<std::uint8_t> out(sizeof header + size);
  std::memcpy(out.data(), &header, sizeof header);
  // payload may be null when size is 0, and memcpy must not get a null pointer even then.
  if (size > 0) std::memcpy(out.data() + sizeof header, payload, size);
  return out;
}

}  // namespace tarn::proto
