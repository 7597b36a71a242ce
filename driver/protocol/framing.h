// Cutting a byte stream into frames of the card service protocol, and building frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::proto {

struct Frame {
  FrameHeader header{};
  std::vector<std::uint8_t> payload;
};

// Collects received bytes and hands out complete frames. A header with a wrong magic or a size
// above kMaxPayload makes the stream bad for good: the peer is not speaking this protocol.
class FrameDecoder {
 public:
  enum class Result { kNeedMore, kFrame, kBad };

  void Append(const std::uint8_t* data, std::size_t size);
  Result Next(Frame& frame);
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  bool bad_ = false;
};

std::vector<std::uint8_t> EncodeFrame(Op op, std::uint32_t seq, const void* payload,
                                      std::size_t size);

// Reads a fixed-layout record out of a payload; false unless the size is exact.
template <typename T>
bool DecodeRecord(const std::vector<std::uint8_t>& payload, T& out);

}  // namespace tarn::proto

#include <cstring>

template <typename T>
bool tarn::proto::DecodeRecord(const std::vector<std::uint8_t>& payload, T& out) {
  if (payload.size() != sizeof(T)) return false;
  std::memcpy(&out, payload.data(), sizeof(T));
  return true;
}
