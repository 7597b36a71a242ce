// One service per machine root: starting, finding it, and the three ways it ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/protocol/paths.h"
#include "driver/tests/card_service_fixture.h"
#include "platform/files/machine.h"
#include "platform/kit/unix_address.h"
#include "platform/user/session.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using LifecycleTest = CardServiceTest;

TEST_F(LifecycleTest, ASecondStartLeavesQuietlyAndAKilledServiceIsReplaced) {
  const std::uint32_t first = Connect()->servicePid();
  ASSERT_GT(first, 0u);
  const auto again = testsupport::RunProgram("tarncard", {});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(Connect()->servicePid(), first);

  kill(static_cast<pid_t>(first), SIGKILL);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(first); }));
  ASSERT_TRUE(std::filesystem::exists(proto::ServiceSocketPath()));  // left behind
  auto client = Connect();
  ASSERT_TRUE(client);
  EXPECT_NE(client->servicePid(), first);
}

// Runs tarnctl as a program whose XDG_RUNTIME_DIR is runtimeDir.
testsupport::ChildResult TarnctlWithRuntime(const std::string& runtimeDir, const std::vector<std::string>& args) {
  const char* own = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  auto result = testsupport::RunProgram("tarnctl", args);
  if (saved) {
    setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  return result;
}

// The runtime folder follows XDG_RUNTIME_DIR, the machine does not: a start from another runtime
// folder finds the root served and says so, and may start once the first service has ended.
TEST_F(LifecycleTest, OneServicePerRootWhateverTheRuntimeFolder) {
  const std::uint32_t first = Connect()->servicePid();
  std::string other = (std::filesystem::temp_directory_path() / "tarn-runtime-XXXXXX").string();
  ASSERT_NE(mkdtemp(other.data()), nullptr);

  const auto second = TarnctlWithRuntime(other, {"status"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("another card service already serves the machine root " + root_.path().string()),
            std::string::npos)
      << second.err;
  EXPECT_EQ(Connect()->servicePid(), first);

  StopService();
  const auto afterwards = TarnctlWithRuntime(other, {"status"});
  EXPECT_EQ(afterwards.exitCode, 0) << afterwards.err;
  EXPECT_TRUE(testsupport::WaitFor([&] {
    return TarnctlWithRuntime(other, {"stop"}).out == "the card service is not running\n";
  }));
  std::filesystem::remove_all(other);
}

TEST_F(LifecycleTest, ConcurrentStartsMakeOneService) {
  std::vector<std::unique_ptr<cardclient::CardClient>> clients(4);
  std::vector<std::thread> threads;
  for (auto& c : clients) threads.emplace_back([&c] { c = cardclient::CardClient::Connect(); });
  for (auto& t : threads) t.join();
  for (auto& c : clients) {
    ASSERT_TRUE(c);
    pids_.push_back(c->servicePid());
    EXPECT_EQ(c->servicePid(), clients[0]->servicePid());
  }
}

TEST_F(LifecycleTest, EndsOnStopAtTheEndOfTheSessionAndWhenIdle) {
  std::uint32_t pid = Connect()->servicePid();
  auto stop = testsupport::RunProgram("tarnctl", {"stop"});
  EXPECT_EQ(stop.exitCode, 0) << stop.err;
  EXPECT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(pid); }));

  auto client = Connect();
  pid = client->servicePid();
  ASSERT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(pid); }));
  EXPECT_FALSE(std::filesystem::exists(proto::ServiceSocketPath()));
  client.reset();

  setenv("TARN_CARD_IDLE_MS", "300", 1);
  pid = Connect()->servicePid();  // the client leaves at once
  EXPECT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(pid); }, std::chrono::seconds(3)));
}

TEST_F(LifecycleTest, AClientKeepsTheIdleServiceAlive) {
  setenv("TARN_CARD_IDLE_MS", "200", 1);
  auto client = Connect();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  proto::HardwareReply hw{};
  EXPECT_EQ(client->GetHardware(hw), proto::kOk);
}

TEST_F(LifecycleTest, WithoutTheInstalledServiceClientsAndTarnctlSaySo) {
  std::filesystem::remove(machine::SystemDir() / proto::kServiceFile);
  std::string error;
  EXPECT_FALSE(cardclient::CardClient::Connect({}, &error));
  EXPECT_NE(error.find("Tarndrv.VXD"), std::string::npos) << error;
  const auto status = testsupport::RunProgram("tarnctl", {"status"});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_NE(status.err.find("no card service reachable"), std::string::npos) << status.err;
}

TEST_F(LifecycleTest, BadHardwareIniIsReportedAndDefaultsApply) {
  WriteHardwareIni(
      "[Hardware]\nCards=7\nDriverState=ready\nCard1Devnode=0x10\nIdleSeconds=-3\n"
      "[Sources]\nCard1In1-2=tone loud\nCard1In3-4=file /no/such.wav\n");
  const auto start = testsupport::RunProgram("tarncard", {});
  EXPECT_EQ(start.exitCode, 0);
  for (const char* word : {"Cards=7", "DriverState=ready", "IdleSeconds=-3", "tone loud"}) {
    EXPECT_NE(start.err.find(word), std::string::npos) << word << " in " << start.err;
  }
  auto client = Connect();
  proto::HardwareReply hw{};
  ASSERT_EQ(client->GetHardware(hw), proto::kOk);
  EXPECT_EQ(hw.numCards, 2u);
  EXPECT_EQ(hw.driverState, 1);
  EXPECT_EQ(hw.devnodes[0], 0x10u);
}

// A temp cleaner removes the service's runtime files while it runs. The service notices, saves
// what it holds and ends, so that the service the next client starts is the only one and has
// every change.
TEST_F(LifecycleTest, AServiceWhoseSocketOrLockIsRemovedSavesItsStateAndEnds) {
  const std::function<void()> removals[] = {
      [] {
        // The ending service may write into the folder meanwhile (saving its state takes the
        // profile lock there); its socket and lock file are gone all the same.
        std::error_code ignored;
        std::filesystem::remove_all(machine::RuntimeDir(), ignored);
      },
      [] { std::filesystem::remove(proto::ServiceSocketPath()); },
      [] { std::filesystem::remove(proto::ServiceLockPath()); },
  };
  std::uint32_t gain = 0x80008000;
  for (const auto& remove : removals) {
    auto client = Connect();
    const std::uint32_t pid = client->servicePid();
    gain += 0x100;
    ASSERT_EQ(client->SetValue(0, 1, proto::kInGain, gain), proto::kOk);  // saved only later
    remove();
    EXPECT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(pid); })) << "the service lives on";
    client.reset();
    auto next = Connect();
    ASSERT_TRUE(next);
    EXPECT_NE(next->servicePid(), pid);
    std::uint32_t value = 0;
    ASSERT_EQ(next->GetValue(0, 1, proto::kInGain, value), proto::kOk);
    EXPECT_EQ(value, gain);
  }
}

// A service that cannot look (stopped) after a cleaner removed its runtime folder still holds the
// machine root: a start meanwhile is refused with the reason. Once it has ended, the next start
// serves the machine, and nothing the ended one did takes the successor's socket.
TEST_F(LifecycleTest, AHungServiceWithoutItsRuntimeFolderHoldsTheRootUntilItEnds) {
  const std::uint32_t first = Connect()->servicePid();
  kill(static_cast<pid_t>(first), SIGSTOP);
  std::filesystem::remove_all(machine::RuntimeDir());
  const auto refused = testsupport::RunProgram("tarnctl", {"status"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("another card service already serves the machine root " + root_.path().string()),
            std::string::npos)
      << refused.err;
  kill(static_cast<pid_t>(first), SIGTERM);
  kill(static_cast<pid_t>(first), SIGCONT);
  ASSERT_TRUE(testsupport::WaitFor([&] { return !ProcessAlive(first); }));
  const std::uint32_t second = Connect()->servicePid();
  ASSERT_NE(second, first);
  cardclient::ConnectOptions options;
  options.startService = false;
  auto client = cardclient::CardClient::Connect(options);
  ASSERT_TRUE(client) << "the successor's socket is gone";
  EXPECT_EQ(client->servicePid(), second);
}

// Stands in for a service that hangs: it listens on the service's socket and takes nothing.
class SilentListener {
 public:
  explicit SilentListener(int backlog) {
    const auto address = kit::UnixAddress::For(proto::ServiceSocketPath());
    EXPECT_TRUE(address);
    if (!address) return;
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_TRUE(address->BindTo(fd_));
    EXPECT_EQ(listen(fd_, backlog), 0);
    if (backlog == 0) {  // one connection fills the queue: the next connect waits
      queued_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      EXPECT_TRUE(address->ConnectTo(queued_));
    }
  }
  ~SilentListener() {
    if (queued_ >= 0) close(queued_);
    close(fd_);
    unlink(proto::ServiceSocketPath().c_str());
  }

 private:
  int fd_ = -1;
  int queued_ = -1;
};

TEST_F(LifecycleTest, ClientsGiveUpOnAServiceThatDoesNotAnswer) {
  cardclient::ConnectOptions options;
  options.replyTime = std::chrono::milliseconds(300);
  auto client = cardclient::CardClient::Connect(options);
  ASSERT_TRUE(client);
  const auto pid = static_cast<pid_t>(client->servicePid());
  pids_.push_back(client->servicePid());
  kill(pid, SIGSTOP);
  proto::HardwareReply hw{};
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(client->GetHardware(hw), cardclient::kNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
  // Backing off: nothing more is sent until the service answers or the back-off passed, and
  // what is sent then waits only briefly.
  const auto again = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(client->GetHardware(hw), cardclient::kNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - again, cardclient::AnswerWatch::kFirstBackOff + cardclient::kProbeWait);
  EXPECT_FALSE(client->answering());
  kill(pid, SIGCONT);
  // The late reply brings the connection back by itself, and confuses nothing.
  ASSERT_TRUE(testsupport::WaitFor([&] { return client->GetHardware(hw) == proto::kOk; }));
  EXPECT_TRUE(client->answering());
  EXPECT_EQ(client->GetHardware(hw), proto::kOk);
}

// A meter read that a busy service answers late backs off the meter reads, not what the user
// does: a command still goes out, waits only briefly, and takes effect when the service catches up.
TEST_F(LifecycleTest, AnUnansweredMeterReadKeepsNoCommandFromTheService) {
  auto client = Connect();
  const std::uint32_t meter = OpenControl(*client, proto::kIn, 0, 0);
  ASSERT_EQ(Send(*client, meter, DM_IN_METER_START), proto::kOk);
  const auto pid = static_cast<pid_t>(client->servicePid());
  kill(pid, SIGSTOP);
  proto::MeterReading reading{};
  EXPECT_EQ(client->ReadMeters(&meter, 1, &reading, std::chrono::milliseconds(50)), cardclient::kNoAnswer);
  EXPECT_EQ(client->ReadMeters(&meter, 1, &reading, std::chrono::milliseconds(50)), cardclient::kNoAnswer)
      << "meter reads back off";

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(client->SetValue(0, 1, proto::kInMute, 0xFFFF0000), cardclient::kNoAnswer);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1)) << "the command waited only briefly";
  kill(pid, SIGCONT);
  std::uint32_t mute = 0;
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return client->GetValue(0, 1, proto::kInMute, mute) == proto::kOk && mute == 0xFFFF0000; }))
      << std::hex << mute;
}

TEST_F(LifecycleTest, ConnectingToAServiceThatTakesNothingFailsInTime) {
  for (int backlog : {0, 8}) {  // the queue full; the connection taken in but never answered
    SCOPED_TRACE(backlog);
    SilentListener silent(backlog);
    cardclient::ConnectOptions options;
    options.replyTime = std::chrono::milliseconds(300);
    std::string error;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(cardclient::CardClient::Connect(options, &error));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3));
    EXPECT_EQ(error, "the card service does not answer");
    const auto status = testsupport::RunProgram("tarnctl", {"status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.err.find("the card service does not answer"), std::string::npos) << status.err;
  }
}

TEST_F(LifecycleTest, TarnctlSaysWhatIsWrong) {
  auto client = Connect();
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"config", "show", "3"}, "no such card"},
      {{"get", "in-gain", "3", "1-2"}, "no such card"},
  };
  for (const auto& c : cases) {
    const auto run = testsupport::RunProgram("tarnctl", c.args);
    EXPECT_EQ(run.exitCode, 1) << testing::PrintToString(c.args);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// fail CODE COUNT ERROR, without a card: a negative error is no pair of channels.
TEST_F(LifecycleTest, TarnctlFailWithoutACardTakesCountAndError) {
  auto client = Connect();
  const auto run = testsupport::RunProgram("tarnctl", {"fail", "0x4033", "2", "-5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::uint32_t in = OpenControl(*client, proto::kIn, 1, 3);
  EXPECT_EQ(Send(*client, in, DM_IN_SET_GAIN, 0x80008000), -5);
  EXPECT_EQ(Send(*client, in, DM_IN_SET_GAIN, 0x80008000), -5);
  EXPECT_EQ(Send(*client, in, DM_IN_SET_GAIN, 0x80008000), proto::kOk);
}

// A runtime folder that others may enter is refused by name, by the service and its clients.
TEST_F(LifecycleTest, ARuntimeFolderThatIsNotPrivateIsNamed) {
  const auto base = root_.path() / "run";
  std::filesystem::create_directories(base / "tarn");
  std::filesystem::permissions(base / "tarn", std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string previous = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  const auto service = testsupport::RunProgram("tarncard", {"--foreground"});
  const auto tool = testsupport::RunProgram("tarnctl", {"status"});
  std::string error;
  EXPECT_FALSE(cardclient::CardClient::Connect({}, &error));
  if (saved) {
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  for (const auto& run : {service, tool}) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find((base / "tarn").string() + " is not a private folder"), std::string::npos)
        << run.err;
  }
  EXPECT_NE(error.find("is not a private folder"), std::string::npos) << error;
}

struct BadCommand {
  std::vector<std::string> args;
  int exitCode;
};

TEST_F(LifecycleTest, TarnctlRefusesBadArgumentsWithUsage) {
  const BadCommand cases[] = {
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"get", "in-gain", "1"}, 2},
      {{"get", "volume", "1", "1-2"}, 2},
      {{"set", "in-gain", "0", "1-2", "8000"}, 2},
      {{"set", "in-gain", "1", "2-3", "8000"}, 2},
      {{"set", "in-gain", "1", "1-2", "123456789"}, 2},
      {{"set", "in-gain", "1", "1-2", "xyz"}, 2},
      {{"source", "1", "1-2", "in", "tone", "1000"}, 2},
      {{"source", "1", "1-2", "sideways", "silence"}, 2},
      {{"peaks", "1", "1-2", "in", "-5"}, 2},
      {{"record", "1", "1-2", "maybe"}, 2},
      {{"states", "1", "1"}, 2},
      {{"fail", "4033", "1", "1-2", "0"}, 2},
      {{"config", "list"}, 2},
      {{"--root"}, 2},
  };
  for (const auto& c : cases) {
    const auto run = testsupport::RunProgram("tarnctl", c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << testing::PrintToString(c.args);
    EXPECT_NE(run.err.find("usage"), std::string::npos) << testing::PrintToString(c.args);
  }
  // None of these started a service.
  cardclient::ConnectOptions options;
  options.startService = false;
  EXPECT_FALSE(cardclient::CardClient::Connect(options));
}

TEST_F(LifecycleTest, TarnctlStatusAndConfigInJson) {
  auto client = Connect();
  const auto status = testsupport::RunProgram("tarnctl", {"--json", "status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  for (const char* key : {"\"driver_state\":1", "\"cards\":2", "\"pair\":\"7-8\"", "\"peak_left\"",
                          "\"route_source\":\"none\"", "\"source\":\"program\""}) {
    EXPECT_NE(status.out.find(key), std::string::npos) << key;
  }
  const auto config = testsupport::RunProgram("tarnctl", {"config", "show", "2", "--json"});
  ASSERT_EQ(config.exitCode, 0) << config.err;
  EXPECT_NE(config.out.find("\"card\":2,\"QueryRemove\":0"), std::string::npos) << config.out;
  EXPECT_NE(config.out.find("\"Preload\":10"), std::string::npos) << config.out;
}

}  // namespace
}  // namespace tarn::test
