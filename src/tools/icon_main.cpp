// gallop-icon: writes the game's icon as PNG pictures and an SVG, for the desktop package and
// the web app. Each argument names one file: SIZE:FILE.png or FILE.svg.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stb/stb_image_write.h>
#include <string>
#include <string_view>
#include <vector>

#include "content/app_icon.h"

namespace {

// Goes to standard output for --help and to standard error after misuse.
constexpr const char* kUsage =
    "usage: gallop-icon [--full-bleed] SIZE:FILE.png|FILE.svg ...\n"
    "  SIZE:FILE.png  the icon as SIZE x SIZE pixels (16 to 4096)\n"
    "  FILE.svg       the icon as a scalable SVG\n"
    "  --full-bleed   paint the whole square, the art in its middle 80 % (maskable web icons)\n";

// The length test comes first because the subtraction would wrap around for a string shorter than
// the tail. Case matters: ".PNG" does not match ".png".
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Exit codes: 0 for success or help, 1 when a file cannot be written, 2 for bad arguments. Options
// may follow the file names, as the style is used only once all arguments are read.
int main(int argc, char** argv) {
  gallop::AppIconStyle style;
  std::vector<std::string_view> outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--full-bleed") {
      style.fullBleed = true;
    } else if (a.starts_with("-")) {
      std::cerr << "gallop-icon: unknown option " << a << "\n" << kUsage;
      return 2;
    } else {
      outputs.push_back(a);
    }
  }
  if (outputs.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Every argument is checked before anything is written.
  struct Job {
    int size = 0;  // 0: the SVG
    std::string file;
  };
  std::vector<Job> jobs;
  for (const std::string_view o : outputs) {
    if (endsWith(o, ".svg")) {
      jobs.push_back({0, std::string(o)});
      continue;
    }
    // The first colon splits, so "64:icon.png" gives size 64 and file "icon.png". Without a colon
    // the number's range is empty and the parse fails; `p != end` turns down "64x:icon.png".
    const auto colon = o.find(':');
    int size = 0;
    const char* end = o.data() + (colon == std::string_view::npos ? 0 : colon);
    const auto [p, ec] = std::from_chars(o.data(), end, size);
    if (colon == std::string_view::npos || ec != std::errc{} || p != end || size < 16 || size > 4096 ||
        !endsWith(o, ".png") || colon + 1 >= o.size()) {
      std::cerr << "gallop-icon: '" << o << "' is neither SIZE:FILE.png (SIZE 16 to 4096) nor FILE.svg\n";
      return 2;
    }
    jobs.push_back({size, std::string(o.substr(colon + 1))});
  }
  for (const Job& job : jobs) {
    if (job.size == 0) {
      std::ofstream out(job.file, std::ios::binary);
      out << gallop::appIconSvg(style);
      // Closing flushes the buffer, so the test after it also catches a write that fails only
      // then.
      out.close();
      if (!out) {
        std::cerr << "gallop-icon: " << job.file << ": cannot be written\n";
        return 1;
      }
      continue;
    }
    const gallop::SpriteImage img = gallop::drawAppIcon(job.size, style);
    // Four bytes a pixel, RGBA, with rows width * 4 bytes apart; 0 means failure. Files written
    // before a failure stay.
    if (stbi_write_png(job.file.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4) == 0) {
      std::cerr << "gallop-icon: " << job.file << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}
