// The gallop command, run as a player's machine would run it: headless, scripted.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

namespace {

struct GallopRun {
  int status = -1;
  std::string out;
};

// Runs gallop with `args`, feeding `script` on standard input; stderr joins stdout.
GallopRun gallop(const std::string& args, const std::string& script = "") {
  const auto dir = std::filesystem::temp_directory_path() / ("gallop-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto scriptFile = dir / "script.txt";
  std::ofstream(scriptFile) << script;
  const std::string cmd = std::string(GALLOP_BINARY) + " --headless " + args + " < " + scriptFile.string() + " 2>&1";
  GallopRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

nlohmann::json lastState(const std::string& out) {
  const auto at = out.rfind("STATE ");
  if (at == std::string::npos) return nullptr;
  const auto end = out.find('\n', at);
  return nlohmann::json::parse(out.substr(at + 6, end - at - 6), nullptr, false);
}

TEST(CliTest, AnUnknownCommandStopsTheRunWithStatusTwoNamingTheLine) {
  const GallopRun r = gallop("--script -", "wait 0.1\n# fine\nsprint now\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("line 3: unknown command 'sprint'"), std::string::npos) << r.out;
}

TEST(CliTest, AnUnknownOperationIsABadArgument) {
  const GallopRun r = gallop("--script -", "call GController.explode\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("line 1: call: unknown operation 'GController.explode'"), std::string::npos) << r.out;
}

TEST(CliTest, ADumpDescribesTheMenuAfterTheSplash) {
  const GallopRun r = gallop("--seed 7 --script -", "until-scene menu 30\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto state = lastState(r.out);
  ASSERT_TRUE(state.is_object()) << r.out;
  EXPECT_EQ(state["scene"], "menu");
  EXPECT_GT(state["frame"].get<int>(), 3 * 60);  // the splash lasts 3.5 s
  for (const char* key : {"timeScale", "audioPaused", "store", "selection", "controller", "ads", "analytics", "log"}) {
    EXPECT_TRUE(state.contains(key)) << key;
  }
  EXPECT_EQ(state["selection"]["currentLevel"], 1);
  EXPECT_EQ(state["selection"]["laps"].size(), 6U);
  // The ad service started in the splash and logged as it went.
  EXPECT_FALSE(state["log"].empty());
}

TEST(CliTest, UntilRunningOutOfTimeFailsTheRun) {
  const GallopRun r = gallop("--script -", "until-scene race 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("line 1: until-scene"), std::string::npos) << r.out;
}

TEST(CliTest, BadOptionsAndABadSettingsFileAreReported) {
  EXPECT_EQ(gallop("--level 99 --autoplay").status, 2);
  const auto bad = std::filesystem::temp_directory_path() / "gallop-bad-settings.toml";
  std::ofstream(bad) << "[ads\n";
  const GallopRun r = gallop("--settings " + bad.string() + " --script -", "wait 0.1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find(bad.string()), std::string::npos) << r.out;
}

}  // namespace
