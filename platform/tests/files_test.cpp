/*
 * Checks the file layer against real files: directory queries, names matched without regard to
 * case, deletion and its error codes, mask searches, atomic replacement and the private runtime
 * folder. Each test that touches the disk first makes a TempMachineRoot, and the machine:: paths
 * are then taken below it, so that object must come before any path is asked for. The
 * RuntimeFolder tests also change XDG_RUNTIME_DIR, which belongs to the whole process, and put it
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(Files, DirectoriesAreCreatedUnderTheRoot) {
  testsupport::TempMachineRoot root;
  char buf[MAX_PATH];
  const UINT n = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), (root.path() / "windows" / "system").string());
  // On success the result leaves out the terminating null; when the buffer is too small, as in the
  // next test, the size needed includes it.
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_TRUE(fs::is_directory(buf));
  const auto mode = fs::status(machine::RuntimeDir()).permissions();
  EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(Files, DirectoryQueryIntoTooSmallBufferLeavesItAlone) {
  testsupport::TempMachineRoot root;
  char buf[4] = "abc";
  const UINT need = GetWindowsDirectoryA(buf, sizeof buf);
  EXPECT_EQ(need, (root.path() / "windows").string().size() + 1);
  EXPECT_STREQ(buf, "abc");
}

TEST(Files, NamesMatchWithoutRegardToCase) {
  testsupport::TempMachineRoot root;
  Touch(machine::SystemDir() / "tarndrv.drv");
  EXPECT_TRUE(FileExists(machine::SystemDir() / "Tarndrv.DRV"));
  // A Windows-style path works too: backslashes separate folders, and the folder names are matched
  // without regard to case like the file name.
  EXPECT_TRUE(FileExists(machine::Root().string() + "\\WINDOWS\\System\\TARNDRV.drv"));
  EXPECT_FALSE(FileExists(machine::SystemDir() / "Tarndrv.VXD"));
  EXPECT_TRUE(DeleteFileA(machine::SystemDir() / "TARNDRV.DRV"));
  EXPECT_FALSE(fs::exists(machine::SystemDir() / "tarndrv.drv"));
}

TEST(Files, DeleteReportsWhyItFailed) {
  testsupport::TempMachineRoot root;
  const fs::path ro = machine::WindowsDir() / "ro.txt";
  Touch(ro);
  // POSIX lets a file be removed when its folder is writable, whatever the file's own mode, so the
  // refusal expected below has to come from DeleteFileA itself.
  fs::permissions(ro, fs::perms::owner_read);
  struct Case {
    fs::path path;
    DWORD error;
  } cases[] = {{machine::WindowsDir() / "missing.txt", ERROR_FILE_NOT_FOUND},
               {ro, ERROR_ACCESS_DENIED},
               {machine::SystemDir(), ERROR_ACCESS_DENIED}};
  for (const auto& c : cases) {
    // Cleared so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(c.path)) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
}

TEST(Files, FileInUseCannotBeDeletedUntilReleased) {
  testsupport::TempMachineRoot root;
  const fs::path p = machine::WindowsDir() / "Tarndrvmix.ini";
  Touch(p);
  {
    FileInUse hold(p);
    ASSERT_TRUE(hold.held());
    EXPECT_FALSE(DeleteFileA(p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_TRUE(DeleteFileA(p));
}

TEST(Files, SearchMatchesMaskAndIncludesEveryKindOfFile) {
  testsupport::TempMachineRoot root;
  const fs::path inf = machine::WindowsDir() / "inf";
  for (const char* n : {"oem0.inf", "OEM12.INF", "other.inf", ".oemhidden.inf", "oem3.txt"}) Touch(inf / n);
  fs::permissions(inf / "OEM12.INF", fs::perms::owner_read);
  // A directory whose name fits the mask must not be reported as a file.
  fs::create_directories(inf / "oemdir.inf");
  std::vector<std::string> names;
  for (const auto& f : FindFiles(inf, "oem*.inf")) names.push_back(f.name);
  // Names come in byte order, so capitals precede small letters. The hidden file is absent because
  // its name starts with a dot, not with "oem".
  EXPECT_EQ(names, (std::vector<std::string>{"OEM12.INF", "oem0.inf"}));
  const auto all = FindFiles(inf, "*.inf");
  // The four are .oemhidden.inf, OEM12.INF, oem0.inf and other.inf; the directory and the .txt
  // file stay out.
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(all.front().name, ".oemhidden.inf");
  EXPECT_TRUE(all.front().attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(all[1].attributes & FILE_ATTRIBUTE_READONLY);
}

TEST(Files, MaskMatching) {
  // A star may stand for nothing, as in "oem.inf", and a star in the name is an ordinary
  // character. "aXbYb" against "a*b" needs a second try: the first b fits the mask's end but
  // leaves "Yb" over, so the star has to grow to "XbY".
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {{"oem1.inf", "oem*.inf", true},   {"OEM1.INF", "oem*.inf", true},
               {"oem.inf", "oem*.inf", true},    {"xoem1.inf", "oem*.inf", false},
               {"oem1.inf.bak", "oem*.inf", false}, {"a.b", "?.?", true},
               {"ab.b", "?.?", false},           {"anything", "*", true},
               {"a*b", "a*b*", true},            {"aXbYb", "a*b", true}};
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(Files, AtomicWriteReplacesWholeOrNothing) {
  testsupport::TempMachineRoot root;
  const fs::path p = machine::WindowsDir() / "system.ini";
  ASSERT_TRUE(WriteFileAtomic(p, "[a]\nx=1\n"));
  ASSERT_TRUE(WriteFileAtomic(p, "[b]\n"));
  std::ifstream in(p);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "[b]\n");
  fs::permissions(p, fs::perms::owner_read);
  // A rename over a read-only file would succeed in a writable folder, so the write has to look at
  // the target's own mode and refuse.
  EXPECT_FALSE(WriteFileAtomic(p, "lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::ifstream again(p);
  std::string kept((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(kept, "[b]\n");
  // The mask lists names that start with a dot, so a temporary file under such a name would show
  // up here.
  EXPECT_EQ(FindFiles(machine::WindowsDir(), ".*").size(), 0u) << "temporary file left behind";
}


// Programs started together on a fresh runtime folder all get it: none sees the folder before it is
// private, and a private folder that is already there is taken as it is.
class RuntimeFolder : public ::testing::Test {
 protected:
  RuntimeFolder() {
    // An unset variable and an empty one differ: saved_ stays empty only when it was unset, and
    // the destructor then unsets it again.
    if (const char* x = std::getenv("XDG_RUNTIME_DIR")) saved_ = x;
    base_ = root_.path() / "run";
  }
  ~RuntimeFolder() override {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // A fresh XDG_RUNTIME_DIR; returns the folder the machine's runtime folders go in.
  fs::path FreshRuntimeBase(int round) {
    // A new folder for each round makes every round a first use; a reused one would already hold
    // the runtime folder.
    const fs::path x = base_ / std::to_string(round);
    fs::create_directories(x);
    setenv("XDG_RUNTIME_DIR", x.c_str(), 1);
    return x / "tarn";
  }

  testsupport::TempMachineRoot root_;
  fs::path base_;
  std::optional<std::string> saved_;
};

// The window between making a folder and closing it is short: many rounds of two first uses
// started together find it.
TEST_F(RuntimeFolder, ConcurrentFirstUsesAllSucceed) {
  // With this mask a folder made with the default mode is readable by others until it is closed,
  // which is the state that the other thread must not come upon.
  const mode_t oldMask = umask(022);
  int failures = 0;
  // Stops at the first round that fails, since one is enough to fail the test.
  for (int round = 0; round < 1000 && failures == 0; ++round) {
    FreshRuntimeBase(round);
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    auto firstUse = [&] {
      // Both threads count themselves in and spin until the count is 2, so that their calls start
      // as close together as possible.
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      try {
        machine::RuntimeDir();
      } catch (const std::exception&) {
        // Caught inside the thread, because an exception leaving a std::thread function ends the
        // program.
        failed.fetch_add(1);
      }
    };
    std::thread other(firstUse);
    firstUse();
    other.join();
    failures += failed.load();
  }
  umask(oldMask);
  EXPECT_EQ(failures, 0);
}

TEST_F(RuntimeFolder, AnExistingFolderIsTakenWhenPrivate) {
  const fs::path mine = FreshRuntimeBase(0);
  fs::create_directory(mine);
  fs::permissions(mine, fs::perms::owner_all);
  EXPECT_NO_THROW(machine::RuntimeDir());

  const fs::path open = FreshRuntimeBase(1);
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  try {
    machine::RuntimeDir();
    ADD_FAILURE() << "a folder others can read was taken";
  } catch (const std::exception& e) {
    // The message has to name the folder, so that the user can tell which one to put right.
    EXPECT_NE(std::string(e.what()).find(open.string()), std::string::npos) << e.what();
  }

  const fs::path file = FreshRuntimeBase(2);
  // A plain file where the folder belongs is refused as well.
  std::ofstream(file) << "x";
  EXPECT_THROW(machine::RuntimeDir(), std::runtime_error);
}

}  // namespace
