#pragma once
// What the page's tests may read of the running game (nothing here changes it), and the
// recording of a run in the page, which plays back natively (`gallop --replay`).
#include <cstdint>
#include <string>

namespace gallop {

class FrameDriver;
class FrontFrame;
class GameSession;

// The game the probe reads from now on (nullptr: none).
void webProbeAttach(GameSession* session, FrontFrame* front);

// When the page asked for it (Module.gallopPage.record), records the run from now on into
// /tmp/gallop.replay, a file of the page's memory outside the save folder; the page reads it
// after gallop_web_record_finish(). Call just before the session begins.
void webStartRecording(GameSession& session, FrameDriver& driver, std::uint64_t seed, const std::string& dataDir);

}  // namespace gallop

extern "C" {
// `what`: "state" (the inspector's dump), "rect PATH" (a widget under Canvas, in CSS pixels),
// "overlay" (the ad overlay's cover and controls, in CSS pixels), "tree" (the live widgets),
// "ride" (the player's horse on its track and the prompts waiting for a tap).
// Returns JSON, valid until the next call.
const char* gallop_web_probe(const char* what);
// Ends the recording with its closing record; 1 when the whole file is written.
int gallop_web_record_finish();
// Benchmarks only (the one call here that changes the game): straight into a race of
// `level`, ridden by the autopilot, the 3D scene at `scalePercent` of the canvas a side (0:
// as the renderer picks). 1 when started.
int gallop_web_bench_race(int level, int scalePercent);
}
