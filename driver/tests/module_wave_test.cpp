// The driver module as programs reach it: through the wave API of the platform.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "driver/client/cardclient.h"
#include "driver/protocol/meter_map.h"
#include "driver/tests/service_install.h"
#include "platform/drivers/tarndrv.h"
#include "platform/registry/registry.h"
#include "platform/user/user.h"
#include "platform/winmm/wave.h"
#include "platform/wow32/wow32.h"
#include "testsupport/installed_machine.h"
#include "testsupport/wait.h"

namespace {

#pragma pack(push, 1)
// Drives the driver module through the platform's wave calls and checks device lists, driver
// messages, meters, notifications and playback. Each test builds an InstalledMachine before its
// first wave call. A format with cbSize 4 followed directly by the bytes CTRL opens a control
// handle for driver messages, which is why this struct is packed; plain PCM opens an audio stream.
// Replies land in a Block whose address went with the message, and notifications reach an Inbox as
// window messages. Where a test runs tarnctl, the card is changed or read from another process.
struct ControlFormat {
  WAVEFORMATEX wfx{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
  char tag[4] = {'C', 'T', 'R', 'L'};
  char terminator = 0;
};
#pragma pack(pop)

// Sixteen zeroed bytes of global memory, freed with the object. Messages carry the address and the
// test reads through as(), so T must fit in 16 bytes. Do not copy a Block: both copies would free
// the same address.
struct Block {
  DWORD address = WOWGlobalAllocLock16(GMEM_ZEROINIT, 16, nullptr);
  template <typename T>
  T* as() { return static_cast<T*>(WOWGetVDMPointer(address, sizeof(T), 1)); }
  ~Block() { WOWGlobalUnlockFree16(address); }
};

struct Inbox {
  std::vector<MSG> got;
  // The callback captures this, so an Inbox must stay where it was built. The vector is declared
  // first so that it exists before the window can deliver a message, and the destructor removes
  // the window while the vector is still alive.
  HWND hwnd = CreateWindowHandle([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    got.push_back(MSG{h, m, w, l});
    return 0;
  }, false);
  ~Inbox() { DestroyWindow(hwnd); }
  // The bits of wMask must be set in wParam, and other bits may be set too; a mask of 0 accepts
  // any wParam. The message and lParam must match exactly.
  bool Has(UINT message, WPARAM wMask, LPARAM lParam) const {
    for (const auto& m : got) {
      if (m.message == message && (m.wParam & wMask) == wMask && m.lParam == lParam) return true;
    }
    return false;
  }
};

TEST(DriverModule, PresentsEightDevicesPerCardWithTheFamilyIdentity) {
  testsupport::InstalledMachine machine(2);
  ASSERT_EQ(waveInGetNumDevs(), 8u);
  ASSERT_EQ(waveOutGetNumDevs(), 8u);
  // Two cards of four pairs make eight ids in each direction, and the channel numbers run on
  // across the cards: id 4, the first pair of card 2, is "9-10".
  const char* channels[] = {"1-2", "3-4", "5-6", "7-8", "9-10", "11-12", "13-14", "15-16"};
  for (UINT id = 0; id < 8; ++id) {
    WAVEINCAPSA in{};
    WAVEOUTCAPSA out{};
    ASSERT_EQ(waveInGetDevCapsA(id, &in, sizeof in), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetDevCapsA(id, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_EQ(in.wMid, 23150);
    EXPECT_EQ(in.wPid, 19);
    EXPECT_EQ(out.wMid, 23150);
    EXPECT_EQ(out.wPid, 20);
    EXPECT_EQ(std::string(in.szPname), std::string("Tarn8-M Record ") + channels[id]);
    EXPECT_EQ(std::string(out.szPname), std::string("Tarn8-M Playback ") + channels[id]);
  }
  WAVEOUTCAPSA none{};
  // Ids count from 0, so 8 is the first one past the end.
  EXPECT_EQ(waveOutGetDevCapsA(8, &none, sizeof none), MMSYSERR_BADDEVICEID);
}

TEST(DriverModule, AForeignDeviceCanBeSwitchedOn) {
  testsupport::InstalledMachine machine(1, {"ForeignDevice=2"});
  ASSERT_EQ(waveInGetNumDevs(), 5u);
  WAVEINCAPSA caps{};
  // The extra device comes after the card's four pairs, at id 4. With the value 2 it has the same
  // manufacturer id as the card's devices and a product id of its own; with the value 1, in the
  // listing test below, it shows manufacturer 1 and product 100.
  ASSERT_EQ(waveInGetDevCapsA(4, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wMid, 23150);
  EXPECT_EQ(caps.wPid, 21);
}

TEST(DriverModule, TarnctlListsTheDevicesAsTheWaveApiSeesThem) {
  testsupport::InstalledMachine machine(2, {"ForeignDevice=1"});
  const auto listed = machine.Tarnctl({"devices"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::vector<std::string> lines;
  std::istringstream out(listed.out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  // Eight card inputs and one foreign input, then the same for outputs: 2 * 9 = 18. Outputs
  // therefore begin at index 9, with their ids starting from 0 again.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "in 0 23150 19 Tarn8-M Record 1-2");
  EXPECT_EQ(lines[7], "in 7 23150 19 Tarn8-M Record 15-16");
  EXPECT_EQ(lines[8], "in 8 1 100 Line In 1-2");
  EXPECT_EQ(lines[9], "out 0 23150 20 Tarn8-M Playback 1-2");
  EXPECT_EQ(lines[17], "out 8 1 100 Speakers 1-2");

  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\Wave"),
            ERROR_SUCCESS);
  // An empty list is a success with no output, not an error. tarnctl looks at the registry from
  // its own process, so this one needs no reset first.
  const auto none = machine.Tarnctl({"devices"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "");
}

TEST(DriverModule, WithoutMediaResourcesEntriesThereAreNoDevices) {
  testsupport::InstalledMachine machine(2);
  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\MediaResources\\Wave"),
            ERROR_SUCCESS);
  // Makes this process drop the drivers it has loaded, so that the counts below come from the
  // registry as it is now.
  winmm::ResetDrivers();
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  winmm::ResetDrivers();  // the next machine's entries are read again
}

TEST(DriverModule, ControlHandlesCarryDriverMessagesAndReplyIntoTheBlock) {
  testsupport::InstalledMachine machine(2);
  ControlFormat fmt;
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 4, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);  // card 2
  Block block;
  ASSERT_EQ(waveOutMessage(out, DM_OUT_GET_DEVNODE, block.address, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(*block.as<DWORD>(), 0x5A02u);
  // An address that belongs to no allocated block is refused with an error instead of being
  // written to.
  EXPECT_EQ(waveOutMessage(out, DM_OUT_GET_DEVNODE, 0x12340000, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // The block is still good here, so the closed handle alone causes the error.
  EXPECT_EQ(waveOutMessage(out, DM_OUT_GET_DEVNODE, block.address, 0), MMSYSERR_INVALHANDLE);

  HWAVEIN in = 0;
  ASSERT_EQ(waveInOpen(&in, 0, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(machine.Tarnctl({"set", "in-gain", "1", "1-2", "0xA4001F00"}).exitCode, 0);
  ASSERT_EQ(waveInMessage(in, DM_IN_GET_GAIN, block.address, 0), MMSYSERR_NOERROR);
  // The gain was set by another process for card 1, channels 1-2, which is input device 0 here:
  // both address the same value.
  EXPECT_EQ(*block.as<DWORD>(), 0xA4001F00u);
  waveInClose(in);
}

// Where the card service shares the card's meters, each read takes them from there; where it
// does not (an older service, a file gone), the reads of one poll are fetched together. Either
// way each handle must get its own peaks, each once.
class MeterReads : public testing::TestWithParam<bool> {
 protected:
  static bool Shared() { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(DriverModule, MeterReads, testing::Bool(),
                         [](const auto& info) { return info.param ? "FromTheSharedMeters" : "ByRequest"; });

TEST_P(MeterReads, KeepEachHandlesPeaksSinceItsLastRead) {
  testsupport::InstalledMachine machine(1);
  ControlFormat fmt;
  HWAVEIN pairs[2] = {};
  Block blocks[2];
  for (UINT pair = 0; pair < 2; ++pair) {
    ASSERT_EQ(waveInOpen(&pairs[pair], pair, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  }
  // The service has laid down its maps by now; a module only maps one when metering starts.
  ASSERT_EQ(std::filesystem::exists(tarn::proto::MeterMapPath(0)), true);
  if (!Shared()) std::filesystem::remove(tarn::proto::MeterMapPath(0));
  for (HWAVEIN pair : pairs) ASSERT_EQ(waveInMessage(pair, DM_IN_METER_START, 0, 0), MMSYSERR_NOERROR);
  // Returns nothing because ASSERT_EQ leaves with a plain return; read below returns a value and
  // so has to use EXPECT_EQ.
  auto source = [&](const char* pair, const char* kind) {
    std::vector<std::string> args{"source", "1", pair, "in", kind};
    // Only a tone takes a frequency and a level, here 1000 Hz at -6 dB; silence is sent without
    // them.
    if (std::string(kind) == "tone") args.insert(args.end(), {"1000", "-6"});
    ASSERT_EQ(machine.Tarnctl(args).exitCode, 0);
  };
  // Each successful read takes the pair's peaks, so calling this has an effect even where the
  // result is ignored. After a failed read it returns whatever the block held before.
  auto read = [&](int pair) {
    EXPECT_EQ(waveInMessage(pairs[pair], DM_IN_METER_READ, blocks[pair].address, 0), MMSYSERR_NOERROR);
    return blocks[pair].as<DWORD>()[0];
  };
  // 40 ms holds 40 periods of the 1000 Hz tone, enough for its peak to be reached.
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
  // Full scale 32767 times 10^(-6/20), about 0.5012, is 16422; the limit used is 16222.
  const DWORD tonePeak = 16422 - 200;  // -6 dBFS, a little below for the stretch's phase

  source("1-2", "tone");
  source("3-4", "silence");
  // The first two reads throw away peaks gathered before the sources were switched, so that what
  // is read after the pause belongs to the new sources.
  read(0), read(1), settle();
  EXPECT_GT(read(0), tonePeak);
  EXPECT_EQ(read(1), 0u) << "the second pair's reading came with the first's, and is its own";

  source("1-2", "silence");
  source("3-4", "tone");
  // The order is turned round, so that this time the second pair is read first and the first pair
  // must not receive its peaks.
  read(1), read(0), settle();
  EXPECT_GT(read(1), tonePeak);
  EXPECT_EQ(read(0), 0u);

  // A reading fetched but not taken is kept, and a later fetch adds to it: nothing is lost.
  settle();
  read(0);
  // From here the second pair is silent, so the peak expected from read(1) must date from before
  // the switch. If the fetch made by the next read(0) replaced the waiting reading instead of
  // merging with it, the result would fall below the limit.
  source("3-4", "silence");
  settle();
  read(0);
  EXPECT_GT(read(1), tonePeak);

  ASSERT_EQ(waveInMessage(pairs[1], DM_IN_METER_STOP, 0, 0), MMSYSERR_NOERROR);
  // Reading a handle that no longer meters is an error, not a peak of zero.
  EXPECT_EQ(waveInMessage(pairs[1], DM_IN_METER_READ, blocks[1].address, 0), MMSYSERR_ERROR);
  for (HWAVEIN pair : pairs) waveInClose(pair);
}

// The card's meter map stays in the program only while one of its handles meters: a program
// whose meter windows have closed keeps none of its pages, and the next start maps it again.
TEST(DriverModule, TheMeterMapIsMappedOnlyWhileAHandleMeters) {
  testsupport::InstalledMachine machine(1);
  const std::string map = tarn::proto::MeterMapPath(0).string();
  // Searches the memory map Linux keeps for this process. That works because the wave calls load
  // the module into the test process itself, not into a child.
  auto mapped = [&] {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.find(map) != std::string::npos) return true;
    }
    return false;
  };
  ControlFormat fmt;
  HWAVEIN pairs[2] = {};
  for (UINT pair = 0; pair < 2; ++pair) {
    ASSERT_EQ(waveInOpen(&pairs[pair], pair, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  }
  for (HWAVEIN pair : pairs) ASSERT_EQ(waveInMessage(pair, DM_IN_METER_START, 0, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(mapped());
  // Both handles use one card and so one map: the first stop must leave it in place for the other
  // handle, and the last stop must release it.
  ASSERT_EQ(waveInMessage(pairs[0], DM_IN_METER_STOP, 0, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(mapped()) << "the second pair still meters";
  ASSERT_EQ(waveInMessage(pairs[1], DM_IN_METER_STOP, 0, 0), MMSYSERR_NOERROR);
  EXPECT_FALSE(mapped());

  ASSERT_EQ(machine.Tarnctl({"source", "1", "1-2", "in", "tone", "1000", "-6"}).exitCode, 0);
  ASSERT_EQ(waveInMessage(pairs[0], DM_IN_METER_START, 0, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(mapped());
  Block block;
  // A read takes the peak it returns, so a low value from before the tone arrived is dropped and
  // the next try sees newer samples. The block is looked at only after a successful read.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return waveInMessage(pairs[0], DM_IN_METER_READ, block.address, 0) == MMSYSERR_NOERROR &&
           block.as<DWORD>()[0] > 16422 - 200;
  }, std::chrono::seconds(5))) << "the map taken again gives the pair's peaks";
  for (HWAVEIN pair : pairs) waveInClose(pair);
}

// A read that is to fail (an injected fault) or a card that is gone reaches the service, shared
// meters or not; what the failed read did not take comes with the next one.
TEST_P(MeterReads, FaultsAndARemovedCardReachTheReader) {
  testsupport::InstalledMachine machine(1);
  ControlFormat fmt;
  HWAVEIN in = 0;
  Block block;
  ASSERT_EQ(waveInOpen(&in, 0, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  if (!Shared()) std::filesystem::remove(tarn::proto::MeterMapPath(0));
  ASSERT_EQ(waveInMessage(in, DM_IN_METER_START, 0, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(machine.Tarnctl({"source", "1", "1-2", "in", "tone", "1000", "-6"}).exitCode, 0);
  ASSERT_EQ(machine.Tarnctl({"fail", "403A", "1", "1-2", "1", "11"}).exitCode, 0);
  // The last argument of the fail command is the result to return, and it reaches the caller
  // unchanged as 11.
  EXPECT_EQ(waveInMessage(in, DM_IN_METER_READ, block.address, 0), 11u);
  ASSERT_EQ(machine.Tarnctl({"source", "1", "1-2", "in", "silence"}).exitCode, 0);
  ASSERT_EQ(waveInMessage(in, DM_IN_METER_READ, block.address, 0), MMSYSERR_NOERROR);
  // The source has been silent since the failed read, so a value this high shows that the failure
  // did not use up the tone's peak. The limit lies a little under the tone's 16422.
  EXPECT_GT(block.as<DWORD>()[0], 16000u) << "the tone before the failed read is still there";
  ASSERT_EQ(machine.Tarnctl({"remove", "1"}).exitCode, 0);
  // The handle is still open, and where the meters are shared the map was in use until now, yet
  // the read must report the missing card and not old peaks.
  EXPECT_EQ(waveInMessage(in, DM_IN_METER_READ, block.address, 0), MMSYSERR_NODRIVER);
  waveInClose(in);
}

TEST(DriverModule, BadFormatsAndIdsAreRefused) {
  testsupport::InstalledMachine machine(1);
  ControlFormat ctrl;
  WAVEFORMATEX odd{WAVE_FORMAT_PCM, 7, 1, 1, 1, 3, 0};
  HWAVEOUT h = 0;
  EXPECT_EQ(waveOutOpen(&h, 0, &odd, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  // One card has ids 0 to 3. The control format is accepted on those, so the id is what is refused
  // here.
  EXPECT_EQ(waveOutOpen(&h, 4, &ctrl.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
}

TEST(DriverModule, RegisteredRecordsArriveAsPostedMessages) {
  testsupport::InstalledMachine machine(2);
  // Declared before the handle is opened, as its window receives the messages; the record names
  // that window by its 16-bit handle.
  Inbox inbox;
  ControlFormat fmt;
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 1, &fmt.wfx, inbox.hwnd, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Block record;
  *record.as<NotifyRecord>() = NotifyRecord{NOTIFY_OUT_LEVEL, WOWHandle16(inbox.hwnd), 0x0468, (0u << 16) | 1u, {}};
  ASSERT_EQ(waveOutMessage(out, DM_OUT_NOTIFY_ADD, record.address, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(machine.Tarnctl({"set", "out-level", "1", "3-4", "0x80008000"}).exitCode, 0);
  // Expects the record's own message number, and its lParam: (0 << 16) | 1 is 1. The wParam is not
  // checked.
  EXPECT_TRUE(testsupport::WaitFor([&] { return inbox.Has(0x0468, 0, 1); }));

  // A record is removed by the address it was added with. The inbox is then emptied so that the
  // earlier message cannot count, and a different level is set, since setting the same one again
  // would prove nothing.
  ASSERT_EQ(waveOutMessage(out, DM_OUT_NOTIFY_REMOVE, record.address, 0), MMSYSERR_NOERROR);
  inbox.got.clear();
  ASSERT_EQ(machine.Tarnctl({"set", "out-level", "1", "3-4", "0x90009000"}).exitCode, 0);
  ProcessPendingMessages();
  EXPECT_FALSE(inbox.Has(0x0468, 0, 1));
  waveOutClose(out);
}

// A driver keeps its handles: when its card service is killed, the next request starts a new one
// and every open handle goes on there, with its metering and its notification records.
TEST(DriverModule, HandlesMeteringAndRecordsOutliveAKilledService) {
  testsupport::InstalledMachine machine(1);
  Inbox inbox;
  ControlFormat fmt;
  HWAVEIN in = 0;
  HWAVEOUT out = 0;
  ASSERT_EQ(waveInOpen(&in, 0, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutOpen(&out, 1, &fmt.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInMessage(in, DM_IN_METER_START, 0, 0), MMSYSERR_NOERROR);
  Block record, meter;
  *record.as<NotifyRecord>() = NotifyRecord{NOTIFY_OUT_LEVEL, WOWHandle16(inbox.hwnd), 0x0468, 7, {}};
  ASSERT_EQ(waveOutMessage(out, DM_OUT_NOTIFY_ADD, record.address, 0), MMSYSERR_NOERROR);
  // A successful read before the kill shows that metering was running on the old service.
  ASSERT_EQ(waveInMessage(in, DM_IN_METER_READ, meter.address, 0), MMSYSERR_NOERROR);

  // This connection serves to learn the process id of the running service.
  const auto service = tarn::cardclient::CardClient::Connect({false});
  ASSERT_TRUE(service);
  const auto pid = static_cast<pid_t>(service->servicePid());
  // SIGKILL cannot be caught, so the service has no chance to save or hand over anything; what the
  // next one knows of these handles has to come from the driver.
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Waits until the old process is gone, so that the time measured below covers the change to a
  // new service and not the end of the old one.
  ASSERT_TRUE(testsupport::WaitFor([&] { return !tarn::test::ProcessAlive(static_cast<std::uint32_t>(pid)); }));

  const auto killed = std::chrono::steady_clock::now();
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return waveInMessage(in, DM_IN_METER_READ, meter.address, 0) == MMSYSERR_NOERROR; },
      std::chrono::seconds(1)))
      << "metering goes on on the new service";
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(1));
  ASSERT_EQ(machine.Tarnctl({"source", "1", "1-2", "in", "tone", "1000", "-6"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return waveInMessage(in, DM_IN_METER_READ, meter.address, 0) == MMSYSERR_NOERROR && meter.as<DWORD>()[0] > 0;
  }));
  // Uses the handle opened before the kill and then asks through tarnctl, which shows that the old
  // handle really commands the new service.
  EXPECT_EQ(waveInMessage(in, DM_IN_SET_MUTE, 0xFFFF0000, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(machine.Tarnctl({"get", "in-mute", "1", "1-2"}).out, "0xFFFF0000\n");
  ASSERT_EQ(machine.Tarnctl({"set", "out-level", "1", "3-4", "0x80008000"}).exitCode, 0);
  // The lParam 7 identifies the record, which was added before the kill and is not added again by
  // this test.
  EXPECT_TRUE(testsupport::WaitFor([&] { return inbox.Has(0x0468, 0, 7); })) << "the record was registered again";
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST(DriverModule, RecordingFromAnInputSetsItsStateAndNotifies) {
  testsupport::InstalledMachine machine(1);
  Inbox inbox;
  ControlFormat ctrl;
  HWAVEIN control = 0;
  ASSERT_EQ(waveInOpen(&control, 0, &ctrl.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  Block record;
  *record.as<NotifyRecord>() = NotifyRecord{NOTIFY_INPUT_STATE, WOWHandle16(inbox.hwnd), 0x0467, 0x00C0FFEE, {}};
  ASSERT_EQ(waveInMessage(control, DM_IN_NOTIFY_ADD, record.address, 0), MMSYSERR_NOERROR);

  // With cbSize 0 this opens an audio stream, on the same device that the control handle already
  // has open. 48000 frames of 4 bytes give 192000 bytes a second.
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  HWAVEIN stream = 0;
  ASSERT_EQ(waveInOpen(&stream, 0, &pcm, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // Opening the stream is enough to send the notification, without any buffer being added. Bit
  // 0x0004 must be set in wParam; other bits are ignored.
  EXPECT_TRUE(testsupport::WaitFor([&] { return inbox.Has(0x0467, 0x0004, 0x00C0FFEE); }));
  waveInClose(stream);
  waveInClose(control);
}

}  // namespace

namespace {

// 50 ms of 16-bit stereo at 48000 Hz.
struct Buffer {
  // 2400 frames at 48000 Hz last 50 ms, and two channels make 4800 samples.
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(2 * 2400, 8000);
  // Points into the vector above, which must therefore be declared first. The length is in bytes:
  // 4800 * 2 = 9600. A copied Buffer would still point at the original's samples.
  WAVEHDR header{reinterpret_cast<char*>(samples.data()), static_cast<DWORD>(samples.size() * 2), 0, 0, 0, 0,
                 nullptr, 0};
  // The flag may be set from another thread while a test polls it, hence the atomic load.
  bool done() { return std::atomic_ref(header.dwFlags).load() & WHDR_DONE; }
};

}  // namespace

TEST(DriverModule, PlayedBuffersBecomeDoneInTurnAndTheStreamEndsOnlyWhenNothingIsQueued) {
  testsupport::InstalledMachine machine(1);
  Inbox inbox;
  const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 0, &pcm, inbox.hwnd, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Buffer first, second;
  EXPECT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  for (Buffer* b : {&first, &second}) ASSERT_EQ(waveOutPrepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &second.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // While a buffer is queued it can be neither written again nor unprepared, and the stream cannot
  // be closed. These checks must run within the buffers' 100 ms of playing time.
  EXPECT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_FALSE(first.done());
  EXPECT_EQ(waveOutUnprepareHeader(out, &first.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  // The second buffer plays after the first: done about 100 ms after both were written.
  ASSERT_TRUE(testsupport::WaitFor([&] { return second.done(); }));
  // Two buffers last 100 ms; 10 ms are allowed for inexact timing. Buffers played at the same time
  // would be done after about 50 ms and fail here.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_TRUE(first.done());
  // The done flag and the window message are separate signals, so the messages are waited for on
  // their own. Their lParam is the address of the finished header.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return inbox.Has(MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&first.header)) &&
           inbox.Has(MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&second.header));
  }));
  // A reset makes what is queued done at once.
  ASSERT_EQ(waveOutWrite(out, &first.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_FALSE(first.done());
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  // Checked without waiting: the buffer must already be done when the reset returns.
  EXPECT_TRUE(first.done());
  for (Buffer* b : {&first, &second}) {
    EXPECT_EQ(waveOutUnprepareHeader(out, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(b->header.dwFlags & WHDR_PREPARED, 0u);
  }
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST(DriverModule, AStreamTakesAFewSecondsOfAudioAndRefusesMoreWithNoMemory) {
  testsupport::InstalledMachine machine(1);
  const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 0, &pcm, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // One second more than the stream accepts, so the loop should end at a refusal and not by
  // running out of buffers.
  std::vector<Buffer> buffers(100);  // 5 s
  MMRESULT last = MMSYSERR_NOERROR;
  std::size_t written = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto& b : buffers) {
    ASSERT_EQ(waveOutPrepareHeader(out, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    last = waveOutWrite(out, &b.header, sizeof(WAVEHDR));
    if (last != MMSYSERR_NOERROR) break;
    ++written;
  }
  EXPECT_EQ(last, MMSYSERR_NOMEM);
  // Four seconds of 50 ms buffers, and what played while they were written.
  const auto played = (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(50);
  EXPECT_GE(written, 80u);
  // Each 50 ms that pass while writing may free room for one more buffer. If the loop takes 130
  // ms, played is 2 and up to 83 buffers are allowed.
  EXPECT_LE(written, 81u + static_cast<std::size_t>(played));
  // A single buffer longer than the queue is refused before anything of it is sent.
  std::vector<std::int16_t> long_(2 * 48000 * 5);
  WAVEHDR header{reinterpret_cast<char*>(long_.data()), static_cast<DWORD>(long_.size() * 2), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveOutPrepareHeader(out, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, &header, sizeof(WAVEHDR)), MMSYSERR_NOMEM);
  // The accepted buffers are still queued, and closing would be refused with WAVERR_STILLPLAYING
  // without this reset.
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST(DriverModule, AControlHandleTakesNoSamples) {
  testsupport::InstalledMachine machine(1);
  ControlFormat ctrl;
  HWAVEOUT out = 0;
  ASSERT_EQ(waveOutOpen(&out, 0, &ctrl.wfx, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  Buffer buffer;
  ASSERT_EQ(waveOutPrepareHeader(out, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOTSUPPORTED);
  // The refused write must not leave the buffer queued, or unpreparing it would fail as still
  // playing.
  EXPECT_EQ(waveOutUnprepareHeader(out, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}
