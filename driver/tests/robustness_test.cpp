// Bad input on the wire: the request decoder under random and cut frames, the request handler
// under random payloads, and the running service after garbage.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "driver/protocol/framing.h"
#include "driver/protocol/paths.h"
#include "driver/service/card_service.h"
#include "driver/tests/card_service_fixture.h"
#include "platform/kit/unix_address.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using proto::FrameDecoder;

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

TEST(FrameDecoderFuzz, FramesCutAnywhereComeOutWhole) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::uint8_t> stream;
    for (int f = 0; f < 5; ++f) {
      payloads.push_back(RandomBytes(rng, rng() % 1200));
      const auto frame = proto::EncodeFrame(proto::Op::Message, static_cast<std::uint32_t>(f),
                                            payloads.back().data(), payloads.back().size());
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    FrameDecoder decoder;
    std::vector<proto::Frame> frames;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(1 + rng() % 300, stream.size() - at);
      decoder.Append(stream.data() + at, n);
      at += n;
      proto::Frame frame;
      while (decoder.Next(frame) == FrameDecoder::Result::kFrame) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), payloads.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].header.seq, i);
      EXPECT_EQ(frames[i].payload, payloads[i]);
    }
    EXPECT_EQ(decoder.buffered(), 0u);
  }
}

TEST(FrameDecoderFuzz, GarbageIsRefusedForGoodAndOversizeNeverBuffers) {
  std::mt19937 rng(99);
  for (int round = 0; round < 500; ++round) {
    FrameDecoder decoder;
    const auto junk = RandomBytes(rng, 1 + rng() % 4096);
    decoder.Append(junk.data(), junk.size());
    proto::Frame frame;
    FrameDecoder::Result result;
    while ((result = decoder.Next(frame)) == FrameDecoder::Result::kFrame) {
      EXPECT_LE(frame.payload.size(), proto::kMaxPayload);
    }
    if (result == FrameDecoder::Result::kBad) {
      decoder.Append(junk.data(), junk.size());
      EXPECT_EQ(decoder.Next(frame), FrameDecoder::Result::kBad);
      EXPECT_EQ(decoder.buffered(), 0u);
    }
  }
  FrameDecoder decoder;
  proto::FrameHeader huge{proto::kMagic, proto::kVersion, 1, 0, proto::kMaxPayload + 1};
  decoder.Append(reinterpret_cast<const std::uint8_t*>(&huge), sizeof huge);
  proto::Frame frame;
  EXPECT_EQ(decoder.Next(frame), FrameDecoder::Result::kBad);
}

// Every request kind with random contents, of its exact size and of wrong sizes, straight into the
// handler: it answers each with at least a status and never crashes.
TEST(RequestHandlerFuzz, RandomRequestsGetAnAnswer) {
  testsupport::TempMachineRoot root;
  std::ostringstream errors;
  service::CardService card(service::HardwareConfig{}, errors);
  int notifications = 0;
  card.SetNotifySink([&](service::ClientId, const proto::NotifyFrame&) { ++notifications; });
  const std::size_t sizes[] = {0, 4, 8, 16, 20, 32, 272, 888};
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    proto::Frame frame;
    frame.header = {proto::kMagic, proto::kVersion, static_cast<std::uint16_t>(rng() % 20),
                    static_cast<std::uint32_t>(i), 0};
    if (frame.header.op == static_cast<std::uint16_t>(proto::Op::Stop)) continue;
    std::size_t size = sizes[rng() % std::size(sizes)];
    if (rng() % 10 == 0) size += 1 + rng() % 3;
    frame.payload = RandomBytes(rng, size);
    // Small values for card, pair and handle fields now and then, so that requests get far in.
    if (size >= 4 && rng() % 2) {
      frame.payload[0] = static_cast<std::uint8_t>(rng() % 3);
      frame.payload[1] = static_cast<std::uint8_t>(rng() % 5);
      frame.payload[2] = static_cast<std::uint8_t>(rng() % 2);
      frame.payload[3] = 0;
    }
    const auto reply = card.Handle(1 + rng() % 3, frame);
    ASSERT_GE(reply.size(), sizeof(std::int32_t));
    if (rng() % 500 == 0) card.ClientGone(1 + rng() % 3);
  }
}

int RawConnection() {
  const auto address = kit::UnixAddress::For(proto::ServiceSocketPath());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_TRUE(address && address->ConnectTo(fd));
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Sends bytes and returns what comes back until the service closes the connection (or 5 s pass).
std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& bytes, bool closeAfter) {
  const int fd = RawConnection();
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (closeAfter) shutdown(fd, SHUT_WR);
  std::vector<std::uint8_t> got;
  std::uint8_t buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) got.insert(got.end(), buf, buf + n);
  close(fd);
  return got;
}

using ServiceRobustnessTest = CardServiceTest;

TEST_F(ServiceRobustnessTest, KeepsAnsweringAfterGarbage) {
  auto client = Connect();
  std::mt19937 rng(5);
  // Wrong magic, oversized, and random bytes: the connection is closed without an answer.
  EXPECT_TRUE(Exchange(RandomBytes(rng, 100000), false).empty());
  proto::FrameHeader huge{proto::kMagic, proto::kVersion, 1, 0, 0x7FFFFFFF};
  const auto* h = reinterpret_cast<const std::uint8_t*>(&huge);
  EXPECT_TRUE(Exchange({h, h + sizeof huge}, false).empty());
  // A frame cut short by a client that goes away leaves nothing behind.
  auto open = proto::EncodeFrame(proto::Op::Open, 1, "\x01\x00\x00\x01", 4);
  open.resize(open.size() - 2);
  EXPECT_TRUE(Exchange(open, true).empty());
  // Well-formed frames with bad contents get error replies, in order.
  auto bytes = proto::EncodeFrame(static_cast<proto::Op>(0x7777), 5, nullptr, 0);
  const auto wrongSize = proto::EncodeFrame(proto::Op::Open, 6, "\x01", 1);
  bytes.insert(bytes.end(), wrongSize.begin(), wrongSize.end());
  auto badVersion = proto::EncodeFrame(proto::Op::GetHardware, 7, nullptr, 0);
  badVersion[4] = 99;
  bytes.insert(bytes.end(), badVersion.begin(), badVersion.end());
  const auto replies = Exchange(bytes, true);
  proto::FrameDecoder decoder;
  decoder.Append(replies.data(), replies.size());
  const std::int32_t expected[] = {proto::kUnknownOp, proto::kBadRequest, proto::kBadVersion};
  for (std::uint32_t seq = 5; seq <= 7; ++seq) {
    proto::Frame frame;
    ASSERT_EQ(decoder.Next(frame), FrameDecoder::Result::kFrame);
    EXPECT_EQ(frame.header.seq, seq);
    std::int32_t status;
    std::memcpy(&status, frame.payload.data(), sizeof status);
    EXPECT_EQ(status, expected[seq - 5]);
  }
  // Nothing of the above stays open, and the service still answers.
  proto::SnapshotReply snapshot{};
  ASSERT_EQ(client->Snapshot(snapshot), proto::kOk);
  EXPECT_EQ(snapshot.clients, 1u);
  EXPECT_EQ(snapshot.pairs[0][0].audioOut, 0);
  EXPECT_TRUE(client->connected());
}

rlim_t OpenDescriptors(std::uint32_t pid) {
  const std::filesystem::directory_iterator fds("/proc/" + std::to_string(pid) + "/fd");
  return static_cast<rlim_t>(std::distance(begin(fds), end(fds)));
}

void LimitDescriptors(std::uint32_t pid, rlim_t soft) {
  rlimit limit{};
  ASSERT_EQ(prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, nullptr, &limit), 0);
  limit.rlim_cur = soft;
  ASSERT_EQ(prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &limit, nullptr), 0);
}

// Out of descriptors, a waiting connection cannot be taken and the listening socket stays
// readable: the service waits between tries instead of spinning, keeps serving the connections it
// has, and takes the waiting ones once descriptors are free again.
TEST_F(ServiceRobustnessTest, OutOfDescriptorsItWaitsAndKeepsServing) {
  auto client = Connect();
  const std::uint32_t pid = client->servicePid();
  LimitDescriptors(pid, OpenDescriptors(pid));
  // More than the gaps among its descriptors, so that some connections must wait.
  std::vector<int> waiting;
  const auto request = proto::EncodeFrame(proto::Op::GetHardware, 1, nullptr, 0);
  for (int i = 0; i < 8; ++i) {
    waiting.push_back(RawConnection());
    send(waiting.back(), request.data(), request.size(), MSG_NOSIGNAL);
  }
  const double cpuBefore = ProcessCpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(ProcessCpuSeconds(pid) - cpuBefore, 0.2) << "the service spins";
  proto::HardwareReply hw{};
  EXPECT_EQ(client->GetHardware(hw), proto::kOk);

  LimitDescriptors(pid, 1024);
  for (int fd : waiting) {
    std::uint8_t reply[64];
    EXPECT_GT(recv(fd, reply, sizeof reply, 0), 0) << "a waiting connection was never taken";
    close(fd);
  }
}

}  // namespace
}  // namespace tarn::test
