// gallop-balance: plays every level with each simulated rider over several seeds, spread over
// worker processes (the game's state is process-wide, so one race per process at a time), and
// prints how the levels play: win rate, place, hurdles, race time and the gaps to the field.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "content/levels.h"
#include "tools/balance.h"

namespace {

using namespace gallop;

// The digit test rejects signs and spaces, and the length limit keeps stoi from overflowing.
// Failures are thrown for main to print.
int levelNumber(const std::string& text) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw std::invalid_argument("'" + text + "' is not a level number");
  }
  const int n = std::stoi(text);
  if (n < 1 || n > kLevelsInGame) throw std::out_of_range("level " + text + " is not 1…20");
  return n;
}

// "2,12-14" gives 2, 12, 13, 14. Order and repeats are kept, so a level named twice is played
// twice.
std::vector<int> parseLevels(const std::string& text) {
  std::vector<int> out;
  std::stringstream s(text);
  std::string part;
  while (std::getline(s, part, ',')) {
    const auto dash = part.find('-');
    const int a = levelNumber(part.substr(0, dash));
    const int b = dash == std::string::npos ? a : levelNumber(part.substr(dash + 1));
    // A backward range such as "5-3" adds nothing; if no other part adds a level, the check after
    // the loop throws.
    for (int n = a; n <= b; ++n) out.push_back(n);
  }
  if (out.empty()) throw std::invalid_argument("no level in '" + text + "'");
  return out;
}

// Runs the requests in `workers` child processes and gathers their outcomes.
std::vector<RaceOutcome> runAll(const std::string& dataDir, const std::vector<RaceRequest>& requests, int workers,
                                bool progress) {
  // No more workers than races, and at least one.
  workers = std::max(1, std::min<int>(workers, static_cast<int>(requests.size())));
  struct Child {
    pid_t pid;
    // The read end of the worker's pipe, set to -1 once it has been closed.
    int fd;
    // Bytes received that do not yet form a whole line.
    std::string buffer;
  };
  std::vector<Child> children;
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("cannot make a pipe");
    // The child inherits the request list through the fork, so only results have to travel through
    // the pipe.
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start a worker");
    if (pid == 0) {
      ::close(fds[0]);
      // Requests are dealt out in turn: of 10 requests among 4 workers, worker 1 plays 1, 5 and 9.
      // As main sorts by level, each worker gets a similar mix of long and short races.
      for (std::size_t k = static_cast<std::size_t>(w); k < requests.size(); k += static_cast<std::size_t>(workers)) {
        const std::string line = formatOutcome(playRace(dataDir, requests[k])) + "\n";
        std::size_t done = 0;
        // write may take only part of the line, so it is repeated from where it stopped until all
        // bytes are out.
        while (done < line.size()) {
          const ssize_t n = ::write(fds[1], line.data() + done, line.size() - done);
          // _exit ends the child without running exit handlers or flushing stream buffers copied
          // from the parent.
          if (n <= 0) ::_exit(1);
          done += static_cast<std::size_t>(n);
        }
      }
      ::close(fds[1]);
      ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its copy of the write end by now. Otherwise the read end would never
    // report end of file after the worker exits.
    children.push_back({pid, fds[0], {}});
  }
  std::vector<RaceOutcome> outcomes;
  std::size_t open = children.size();
  while (open > 0) {
    std::vector<pollfd> polls;
    // Finished children keep their slot, so polls[i] belongs to children[i]; poll ignores entries
    // with a negative descriptor.
    for (const Child& c : children) polls.push_back({c.fd, POLLIN, 0});
    if (::poll(polls.data(), polls.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // A hang-up may be reported without readable data, so it has to lead to the read as well,
      // where the end of the stream is noticed.
      if (children[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = ::read(children[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(children[i].fd);
        // Marks the slot as finished; the outer loop ends when no pipe is left open.
        children[i].fd = -1;
        --open;
        continue;
      }
      children[i].buffer.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      // One read may bring several lines or only part of one. Complete lines are taken off the
      // front, and the rest waits for the next read.
      while ((nl = children[i].buffer.find('\n')) != std::string::npos) {
        RaceOutcome o;
        // A line that cannot be parsed is dropped; main notices the gap by comparing the number of
        // outcomes with the number of requests.
        if (parseOutcome(children[i].buffer.substr(0, nl), o)) outcomes.push_back(o);
        children[i].buffer.erase(0, nl + 1);
        if (progress) std::cerr << "\r" << outcomes.size() << "/" << requests.size() << " races" << std::flush;
      }
    }
  }
  // Reached only after every pipe has closed, so the workers are ending and are merely collected.
  // Their exit status is not used, since a worker that stopped early shows up as missing outcomes.
  for (const Child& c : children) ::waitpid(c.pid, nullptr, 0);
  if (progress) std::cerr << "\n";
  // The outcomes are in order of arrival, not of request.
  return outcomes;
}

std::string percent(double v) {
  std::ostringstream s;
  // Rounds to the nearest whole number, so 0.875 becomes "88 %".
  s << static_cast<int>(std::lround(v * 100.0)) << " %";
  return s.str();
}

std::string fixed(double v, int digits, bool sign = false) {
  std::ostringstream s;
  // Negative numbers bring their own sign, so only the plus has to be added: 1.54 with one digit
  // becomes "+1.5".
  if (sign && v >= 0.0) s << '+';
  s << std::fixed << std::setprecision(digits) << v;
  return s.str();
}

std::string ordinal(int n) {
  // The teens are tested before the last digit, so 11 and 111 get "th" while 21 gets "st".
  const int tens = n % 100;
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// One race's result in a few characters: how it ended, the place and the time.
std::string verdict(const BalanceRow& r) {
  // An error outranks the rest. "done" needs every race completed, and one loss on place is enough
  // to name the row after it.
  if (r.errors > 0) return "error";
  const std::string how = r.completed == r.races ? "done" : r.failPlace > 0 ? "lost on place" : "lost on hurdles";
  return how + ", " + ordinal(static_cast<int>(std::lround(r.place))) + ", " + fixed(r.seconds, 0) + " s";
}

void printTable(std::ostream& out, const std::vector<BalanceRow>& rows, const LevelSet* levels) {
  // Regrouped so that each level becomes one table line with its riders looked up by name.
  std::map<int, std::map<std::string, BalanceRow>> byLevel;
  for (const BalanceRow& r : rows) byLevel[r.level][r.rider] = r;
  out << "| Level | Laps | Goal | Perfect | No sprint | Skilled: done | place | hurdles | time | nearest | last "
         "| Novice: done | place | hurdles | time | nearest | last |\n";
  out << "|---:|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const auto& [n, riders] : byLevel) {
    // Without a level set, or for a level it lacks, the line falls back to one lap and the goal of
    // a single-lap level.
    const LevelData* L = levels ? levels->level(n) : nullptr;
    const int laps = L ? L->laps : 1;
    // posval is one less than the place shown, so 2 prints as "top 3".
    std::string goal = L && !L->singleLap() ? "top " + std::to_string(L->posval + 1)
                                            : "top " + std::to_string(levelRankTarget(n)) + ", " + std::to_string(n) + " hurdles";
    // Replaces the general text, which would also name a rank.
    if (n == 1) goal = "1 hurdle";
    out << "| " << n << " | " << laps << " | " << goal << " | ";
    for (const char* who : {"perfect", "nosprint"}) {
      auto it = riders.find(who);
      // A rider who did not race still gets an empty cell, so the later columns keep their place.
      out << (it == riders.end() ? "" : verdict(it->second)) << " | ";
    }
    for (const char* who : {"skilled", "novice"}) {
      auto it = riders.find(who);
      if (it == riders.end()) {
        // Six empty cells, one for each figure printed below.
        out << " | | | | | | ";
        continue;
      }
      const BalanceRow& r = it->second;
      out << percent(r.winRate()) << " | " << fixed(r.place, 1) << " | " << fixed(r.hurdles, 1) << " | "
          << fixed(r.seconds, 0) << " s | " << fixed(r.gapNearest, 1, true) << " s | " << fixed(r.gapLast, 0, true)
          << " s | ";
    }
    out << "\n";
  }
}

std::string levelSpan(const CurveTarget& t) {
  return t.first == t.last ? std::to_string(t.first) : std::to_string(t.first) + "–" + std::to_string(t.last);
}

// Prints one line per check; aims that were not raced are absent because checkCurve leaves them
// out.
void printTargets(std::ostream& out, const std::vector<CurveCheck>& checks) {
  out << "| Rider | Levels | Aim | Measured | |\n|---|---|---|---|---|\n";
  for (const CurveCheck& c : checks) {
    const CurveTarget& t = c.target;
    std::string aim;
    std::string measured;
    if (t.measure == CurveTarget::Measure::Seconds) {
      aim = "race time " + fixed(t.low, 0) + "–" + fixed(t.high, 0) + " s";
      // The fastest and slowest level means, to be compared with both ends of the aim.
      measured = fixed(c.value, 0) + "–" + fixed(c.upper, 0) + " s";
    } else {
      const char* what = t.measure == CurveTarget::Measure::Completed ? "completed " : "lost on place ";
      // Equal bounds are tested first, so 1.0 to 1.0 prints "100 %" and not "≥ 100 %". After that,
      // 0.9 to 1.0 prints "≥ 90 %", 0.0 to 0.4 prints "≤ 40 %", and 0.5 to 0.8 prints both ends.
      aim = what + (t.low == t.high   ? percent(t.low)
                    : t.high >= 1.0   ? "≥ " + percent(t.low)
                    : t.low <= 0.0    ? "≤ " + percent(t.high)
                                      : percent(t.low) + "–" + percent(t.high));
      measured = percent(c.value) + " of " + std::to_string(c.races);
    }
    out << "| " << t.rider << " | " << levelSpan(t) << " | " << aim << " | " << measured << " | "
        << (c.met ? "met" : "MISSED") << " |\n";
  }
}

}  // namespace

// Exit status 0 means all went well, 1 that a race failed or is missing or the workers could not
// be run, 2 that the options or the level file were unusable, and 3 that --check found a missed
// aim.
int main(int argc, char** argv) {
  CLI::App app{"gallop-balance: how the twenty levels play for simulated riders."};
  std::string dataDir = GALLOP_DATA_DIR;
  std::string levelList = "1-20";
  std::string riderList = "perfect,nosprint,skilled,novice";
  int seeds = 8;
  // Six workers play the whole report in well under a minute and leave a shared machine room.
  int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 6U));
  std::vector<std::string> tweaks;
  bool raw = false;
  bool quiet = false;
  bool check = false;
  app.add_option("--data", dataDir, "the folder holding settings.toml and levels.toml");
  app.add_option("--levels", levelList, "levels to play, e.g. 1-20 or 2,12,18");
  app.add_option("--riders", riderList, "riders: perfect, nosprint, skilled, novice");
  app.add_option("--seeds", seeds, "races per level for the human riders")->check(CLI::Range(1, 1000));
  app.add_option("--jobs", jobs, "worker processes")->check(CLI::Range(1, 256));
  app.add_option("--set", tweaks, "change a field of the human riders, e.g. --set reserve=0.3");
  app.add_flag("--raw", raw, "one line per race instead of the table");
  app.add_flag("--quiet", quiet, "no progress on standard error");
  app.add_flag("--check", check, "exit with status 3 when the levels miss an aim of the curve");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for help also arrives as a ParseError, but exit returns 0 for it; real mistakes are
    // turned into status 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  std::vector<int> levels;
  try {
    levels = parseLevels(levelList);
  } catch (const std::exception& e) {
    std::cerr << "gallop-balance: --levels: " << e.what() << "\n";
    return 2;
  }
  // Loaded before any worker starts, so an unreadable file stops the run at once. The set also
  // supplies laps and goals for the table; each race reads the data folder for itself.
  const LevelLoadResult loaded = loadLevels(std::filesystem::path(dataDir) / "levels.toml");
  if (!loaded.set) {
    std::cerr << "gallop-balance: " << loaded.error << "\n";
    return 2;
  }
  std::vector<RaceRequest> requests;
  std::stringstream rs(riderList);
  std::string rider;
  while (std::getline(rs, rider, ',')) {
    RiderProfile profile;
    // "nosprint" is let through by name because playRace handles it without a profile lookup.
    if (rider != "nosprint" && !RiderProfile::byName(rider, profile)) {
      std::cerr << "gallop-balance: --riders: unknown rider '" << rider << "'\n";
      return 2;
    }
    // The perfect rider never varies; one race tells all.
    for (const std::string& t : tweaks) {
      // Tried here on a throwaway profile, so a bad assignment ends the run before any race.
      // playRace applies the same strings again to its own profile.
      if (profile.human && !tweakRider(profile, t)) {
        std::cerr << "gallop-balance: --set: cannot apply '" << t << "'\n";
        return 2;
      }
    }
    const int count = profile.human ? seeds : 1;
    for (int n : levels) {
      // Seeds count up from 1, so the same options ask for the same races each time.
      for (int s = 1; s <= count; ++s) {
        // Riders that are not human get no tweaks, so --set leaves them as the fixed yardstick.
        requests.push_back({n, rider, static_cast<std::uint64_t>(s), profile.human ? tweaks : std::vector<std::string>{}});
      }
    }
  }
  // Longest races first, so no worker is left with a queue of lap levels at the end.
  std::stable_sort(requests.begin(), requests.end(),
                   [](const RaceRequest& a, const RaceRequest& b) { return a.level > b.level; });

  const auto began = std::chrono::steady_clock::now();
  std::vector<RaceOutcome> outcomes;
  try {
    // Progress goes to standard error, which leaves standard output to the report.
    outcomes = runAll(dataDir, requests, jobs, !quiet);
  } catch (const std::exception& e) {
    std::cerr << "gallop-balance: " << e.what() << "\n";
    return 1;
  }
  int errors = 0;
  for (const RaceOutcome& o : outcomes) {
    if (!o.error.empty()) {
      ++errors;
      std::cerr << "gallop-balance: level " << o.level << ", " << o.rider << ", seed " << o.seed << ": " << o.error
                << "\n";
    }
  }
  if (raw) {
    // Workers finish in varying order, so sorting by level, rider and seed gives the raw lines a
    // steady order.
    std::sort(outcomes.begin(), outcomes.end(), [](const RaceOutcome& a, const RaceOutcome& b) {
      return std::tie(a.level, a.rider, a.seed) < std::tie(b.level, b.rider, b.seed);
    });
    std::cout << "level\trider\tseed\tfinished\tcompleted\tfail\tplace\thurdles\tseconds\tnearest\tlast\terror\n";
    for (const RaceOutcome& o : outcomes) std::cout << formatOutcome(o) << "\n";
  } else {
    printTable(std::cout, summarise(outcomes), &*loaded.set);
  }
  // Computed for raw output too, since --check needs the result below.
  const std::vector<CurveCheck> checks = checkCurve(outcomes);
  if (!raw) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "\n";
    printTargets(std::cout, checks);
    std::cout << "\n" << outcomes.size() << " races, " << seeds << " seeds for each human rider, " << jobs
              << " worker processes, " << fixed(took, 0) << " s.\n";
  }
  // The count catches races lost with a worker, the error total those that reported a failure.
  // Either one outranks a missed aim.
  if (outcomes.size() != requests.size() || errors != 0) return 1;
  // Only aims with finished races are judged, so a run over a few levels is not failed for the
  // others.
  if (check && std::any_of(checks.begin(), checks.end(), [](const CurveCheck& c) { return !c.met; })) return 3;
  return 0;
}
