// The resource kit: what each object holds is given back when it ends, whole transfers survive
// partial reads and writes, and failures say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/file_lock.h"
#include "platform/kit/reg_key.h"
#include "platform/kit/scoped_flag.h"
#include "platform/kit/unique_fd.h"
#include "platform/kit/unix_address.h"
#include "platform/kit/whole_io.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// F_GETFD changes nothing and fails on a closed number, so it tells whether a descriptor is still
// open.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Two connected stream sockets, each end owned separately so that a test can close one and watch
// the other.
struct SocketPair {
  SocketPair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    a.reset(fds[0]);
    b.reset(fds[1]);
  }
  kit::UniqueFd a, b;
};

TEST(UniqueFd, ClosesWhatItOwnsOnceAndKeepsErrno) {
  int raw;
  {
    kit::UniqueFd first(open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = first.get();
    kit::UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    errno = ENOENT;
    // The new file is opened while the old one is still held, so it must get another number. That
    // is why the old number can then be checked as closed.
    second.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(errno, ENOENT);  // the caller's report of an earlier failure survives the close
    EXPECT_NE(second.get(), raw);
    EXPECT_FALSE(IsOpen(raw));
    raw = second.get();
  }
  EXPECT_FALSE(IsOpen(raw));
  kit::UniqueFd released(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int kept = released.release();
  // After release() the object owns nothing, so reset() must leave the descriptor open and the
  // test closes it by hand.
  released.reset();
  EXPECT_TRUE(IsOpen(kept));
  close(kept);
}

TEST(UnixAddress, ConnectsToWhatIsBoundAndRefusesAPathTooLong) {
  testsupport::TempMachineRoot root;
  // A Unix socket address has room for about a hundred bytes of path. A 200-character name has to
  // be refused, since cutting it short would name another socket.
  EXPECT_FALSE(kit::UnixAddress::For(root.path() / std::string(200, 'x')));

  const auto address = kit::UnixAddress::For(root.path() / "s.sock");
  ASSERT_TRUE(address);
  EXPECT_EQ(std::string(address->path()), (root.path() / "s.sock").string());
  const kit::UniqueFd client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Nothing is bound yet, so the path does not exist. The same client socket is used again below
  // once the server listens.
  EXPECT_FALSE(address->ConnectTo(client.get()));
  EXPECT_EQ(errno, ENOENT);
  const kit::UniqueFd server(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(address->BindTo(server.get()));
  ASSERT_EQ(listen(server.get(), 1), 0);
  // Succeeds without an accept, because the kernel completes the connection into the listen queue.
  EXPECT_TRUE(address->ConnectTo(client.get()));
}

TEST(FileLock, HoldsTheFileUntilItEndsAndMakesNoFileUnasked) {
  testsupport::TempMachineRoot root;
  const fs::path path = root.path() / "x.lock";
  {
    const kit::FileLock absent(path, kit::FileLock::Create::kNo);
    EXPECT_FALSE(absent.held());
    EXPECT_FALSE(fs::exists(path));
  }
  // flock locks belong to an open file, not to the process, so a second open of the path competes
  // with FileLock even within this one process.
  const kit::UniqueFd other(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  {
    const kit::FileLock lock(path, kit::FileLock::Create::kYes);
    ASSERT_TRUE(lock.held());
    EXPECT_NE(flock(other.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  EXPECT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
}

TEST(WholeIo, ABlockLargerThanTheSocketTakesCrossesWhole) {
  SocketPair pair;
  std::vector<char> sent(4 << 20);
  // A changing pattern, so that lost or misplaced pieces show up as differences and not only as a
  // wrong length.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  // Sixteen bytes more than are sent: the reader cannot finish by filling its buffer and has to
  // stop at the end of the stream.
  std::vector<char> got(sent.size() + 16);
  std::optional<std::size_t> count;
  // Reads on a second thread, because the 4 MiB write blocks once the socket buffer is full and
  // nobody empties it.
  std::thread reader([&] { count = kit::ReadAll(pair.b.get(), got.data(), got.size(), 5000); });
  EXPECT_EQ(kit::WriteAll(pair.a.get(), sent.data(), sent.size()), kit::WriteResult::kDone);
  pair.a.reset();  // the end comes before the reader's size
  reader.join();
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, sent.size());
  got.resize(*count);
  EXPECT_EQ(got, sent);
}

TEST(WholeIo, FailuresSayWhy) {
  {
    SocketPair pair;  // nothing comes within the wait
    char byte;
    EXPECT_FALSE(kit::ReadAll(pair.b.get(), &byte, 1, 20));
    EXPECT_EQ(errno, ETIMEDOUT);
  }
  {
    SocketPair pair;  // a closed peer fails the write instead of ending the program
    pair.b.reset();
    // Writing to a closed peer normally raises SIGPIPE, which ends a process that does not handle
    // it; here EPIPE has to come back.
    EXPECT_EQ(kit::WriteAll(pair.a.get(), "x", 1), kit::WriteResult::kFailed);
    EXPECT_EQ(errno, EPIPE);
  }
  {
    SocketPair pair;  // a full non-blocking socket
    fcntl(pair.a.get(), F_SETFL, O_NONBLOCK);
    // 16 MiB is more than the socket is expected to buffer, and nobody reads, so the write gets
    // stuck partway. kWouldBlock tells this from a real failure.
    const std::vector<char> block(16 << 20);
    EXPECT_EQ(kit::WriteAll(pair.a.get(), block.data(), block.size()), kit::WriteResult::kWouldBlock);
  }
}

TEST(WholeIo, FilesAreWrittenAndReadToo) {
  testsupport::TempMachineRoot root;
  const fs::path path = root.path() / "f";
  const std::string text = "whole\n";
  {
    const kit::UniqueFd out(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_EQ(kit::WriteAll(out.get(), text.data(), text.size()), kit::WriteResult::kDone);
  }
  const kit::UniqueFd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char buf[64] = {};
  // Asking for 64 bytes of a six-byte file is no error: the end of the file ends the read and the
  // count says how much came.
  EXPECT_EQ(kit::ReadAll(in.get(), buf, sizeof buf), text.size());
  EXPECT_EQ(std::string(buf), text);
}

TEST(RegKey, ClosesTheKeyWhenItEndsAlsoByAnException) {
  testsupport::TempMachineRoot root;
  HKEY seen = 0;
  try {
    kit::RegKey key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kit", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    seen = key.get();
    kit::RegKey moved(std::move(key));
    EXPECT_FALSE(key);
    EXPECT_EQ(moved.get(), seen);
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  ASSERT_NE(seen, 0u);
  // A second close is refused, which shows that the unwinding already closed the key. The handle
  // had moved, so this was the work of the object moved to.
  EXPECT_EQ(RegCloseKey(seen), ERROR_INVALID_HANDLE);
}

TEST(ScopedFlag, GivesBackTheEarlierValueNestedAndByAnException) {
  bool flag = false;
  try {
    const kit::ScopedFlag outer(flag);
    EXPECT_TRUE(flag);
    {
      const kit::ScopedFlag inner(flag);
      EXPECT_TRUE(flag);
    }
    EXPECT_TRUE(flag);  // the outer holder still holds it
    // Takes the flag down for its lifetime. Unwinding first restores true from here and then false
    // from outer, so the order of destruction matters.
    const kit::ScopedFlag lowered(flag, false);
    EXPECT_FALSE(flag);
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(flag);
}

}  // namespace
