#pragma once
// Replays: every input the game receives from outside its frames, frame by frame, with the
// frame times, the seed, the save and the checksum of the data it was played on. The game
// is deterministic, so playing the inputs back into the same data ends in the same state.
//
// The file: "GALLOPRP", a format version (u32), then records — a header, one for each table
// of the save it carries, one per frame, and a closing one. A record is its length (u32), a type byte, its payload and a CRC-32 of type
// and payload; numbers are little-endian, strings a u16 length and their bytes. Each record
// goes to the file whole as soon as it is made, so a game killed mid-run leaves a replay up
// to its last frame (it lacks only the closing record).
//
// Version 1 carried the save's keys but none of its tables (records, ghosts, settings): such
// a file still plays, from a save without them, as it always did.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ui_commands.h"
#include "platform/input.h"
#include "platform/save_table.h"

namespace gallop {

class GameSession;
class Store;
class World;

inline constexpr std::uint32_t kReplayVersion = 2;
// The oldest format this game still plays.
inline constexpr std::uint32_t kOldestReplayVersion = 1;

// A table of the save as a run began: its layout and every row, by key.
struct ReplayTable {
  TableLayout layout;
  std::vector<TableRow> rows;
  bool operator==(const ReplayTable&) const = default;
};

// How a recording started: what a replay must set up the same way.
struct ReplayHeader {
  std::uint64_t seed = 1;
  std::uint64_t dataChecksum = 0;  // levels and settings: see dataChecksum
  bool headless = true;            // played without a window (informational)
  bool fixedStep = true;           // frame times fixed at 1/60 s (informational)
  bool effects = false;            // hoof effects on (they draw on the random source)
  bool adsAutoClose = true;        // full-screen ads and the consent form closed by themselves
  bool ghost = false;              // races showed the ghost of a level's best run (a window's way)
  std::uint8_t pauseCauses = 0;    // the app was away at the start: one bit per AppPauseCause
  std::map<std::string, int, std::less<>> store;  // the save's keys as the run began
  std::vector<ReplayTable> tables;  // and its tables: the records with their ghosts, the settings
  bool operator==(const ReplayHeader&) const = default;
};

// One recorded input. Objects (the button clicked, the hold control pressed) are known by
// their place in the scene: the root's index, then each child's index on the way down.
struct ReplayEvent {
  InputKind kind = InputKind::Clear;
  std::string name;
  std::string source;
  float value = 0.0F;
  int number = 0;
  std::vector<std::uint32_t> path;
  bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFrame {
  double delta = 0.0;  // unscaled seconds, exactly as the run stepped
  std::vector<ReplayEvent> events;  // given before the frame's step
  bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayFrame> frames;
  std::vector<ReplayEvent> tail;  // given after the last frame, before the run ended
  bool complete = false;          // the closing record is there: the run ended normally
  std::uint32_t version = kReplayVersion;  // the format the file was written in
};

// Checksum (FNV-1a, 64 bits) of the files whose contents shape the simulation. False with
// `error` when one cannot be read.
bool dataChecksum(const std::vector<std::filesystem::path>& files, std::uint64_t& checksum, std::string& error);

// Reads a replay. On anything that is not a whole, undamaged replay of this version — a
// record cut short, a checksum that fails, a value out of its range, an unknown command —
// returns nullopt with `error` saying what and where, in one line.
std::optional<Replay> parseReplay(std::string_view bytes, std::string& error);
std::optional<Replay> readReplay(const std::filesystem::path& file, std::string& error);

// The wire form, for the reader's tests; `version` 1 writes the older form, which drops the
// tables and the ghost flag.
std::string encodeReplay(const Replay& replay, std::uint32_t version = kReplayVersion);

// The save as a run begins, for a recording's header: its keys and the tables the game
// keeps there (made in the save when missing, as the game makes them).
void captureSave(Store& store, ReplayHeader& header);
// Empty when every table `header` carries is one this game keeps, in the layout it keeps it;
// else what differs (the replay was made by another build).
std::string tablesProblem(const ReplayHeader& header);
// Puts the recorded save into `store`, a fresh one, before anything of the game reads it.
void restoreSave(const ReplayHeader& header, Store& store);

// The largest recording: hours of play, far below a disk's worth. A run that reaches it
// keeps playing without its recording, and says so at the end.
inline constexpr std::uint64_t kMaxRecordingBytes = 256ULL << 20U;

// Writes a replay while the game runs: the input tap of the world, written once a frame.
class ReplayRecorder final : public InputTap {
 public:
  // Creates (or empties) `file`; nullptr with `error` when it cannot be written. A recorder
  // that never started removes its file again (a regular file only: never a device).
  // The recording stops once it would grow past `maxBytes`.
  static std::unique_ptr<ReplayRecorder> create(const std::filesystem::path& file, std::string& error,
                                                std::uint64_t maxBytes = kMaxRecordingBytes);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // Writes the header and listens to `world`'s inputs from now on.
  // False, with error() set, when a record cannot be written (or is too large for the file).
  bool start(World& world, const ReplayHeader& header);
  void take(const InputEvent& event) override;
  // Just before a step of `delta`: the frame with the inputs given since the last one.
  void frame(double delta);
  // The closing record with the inputs given since the last frame; stops listening.
  bool finish();
  // Why the recording stopped short (a write failed), empty while all is written.
  const std::string& error() const { return error_; }
  long long framesWritten() const { return frames_; }

 private:
  ReplayRecorder() = default;
  bool write(const std::string& record);

  int fd_ = -1;
  std::filesystem::path file_;
  bool regular_ = false;
  std::uint64_t maxBytes_ = kMaxRecordingBytes;
  std::uint64_t written_ = 0;
  World* world_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  long long frames_ = 0;
  std::vector<ReplayEvent> pending_;
  std::string error_;
};

// Plays a replay into a running game, one frame at a time.
class ReplayPlayer {
 public:
  explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

  const Replay& replay() const { return replay_; }
  // Before the game begins: the app state and the ghost switch the recording began with
  // (the save goes in earlier, by restoreSave).
  void prepare(World& world) const;
  // Gives the next frame's inputs to the game and returns its frame time. Call while
  // !finished().
  double next(GameSession& session);
  // Every frame played, or the game no longer takes the inputs (see error()).
  bool finished() const { return next_ >= replay_.frames.size() || !error_.empty(); }
  // After the last frame: the inputs the run ended with.
  void finish(GameSession& session);
  long long framesPlayed() const { return static_cast<long long>(next_); }
  // The recorded inputs did not fit the game (a button missing where one was clicked):
  // the data or the build differ from the recording's.
  const std::string& error() const { return error_; }

 private:
  void apply(GameSession& session, const ReplayEvent& event);

  Replay replay_;
  std::size_t next_ = 0;
  std::string error_;
};

}  // namespace gallop
