#pragma once
// A failing disk for SQLite: while alive, a shim file system wrapping the default one is the
// default for every connection opened, and fails the Nth file operation of the kinds armed
// (and, when persistent, every one after it, as a full disk does) with a chosen result code.
// Real syncs are skipped so that runs of thousands of commits stay quick; the order and
// count of operations SQLite asks for are unchanged.
#include <string>

namespace gallop::test {

enum FaultOp : unsigned {
  kFaultOpen = 1U << 0,
  kFaultRead = 1U << 1,
  kFaultWrite = 1U << 2,
  kFaultSync = 1U << 3,
  kFaultTruncate = 1U << 4,
  kFaultAll = 0x1fU,
};

// As the code of arm(): the process is killed (SIGKILL) at that operation, before it is
// done, as a crash or a player's kill -9 would end the game in the middle of a write.
inline constexpr int kFaultKill = -9;

class FaultVfs {
 public:
  FaultVfs();
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // Counts the operations in `ops` from now; the `nth` (from 1) fails with `code`, and when
  // `persistent` so does every later one until disarm().
  void arm(unsigned ops, int nth, int code, bool persistent);
  void disarm();
  // Operations of the armed kinds seen since arm(), and how many of them failed.
  int seen() const;
  int failed() const;
};

// "SQLITE_FULL" and the like, for messages.
std::string sqliteCodeName(int code);

}  // namespace gallop::test
