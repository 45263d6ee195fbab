/*
 * Records a run as poses at a fixed rate, packs them into a small blob and plays them back on a
 * figure. GhostRecorder turns uneven frames into evenly spaced samples, so a sample's index alone
 * gives its time. GhostTrack holds the samples, blends between them and converts them to and from
 * bytes, and GhostRunner reads it by the race's elapsed time. encode and decode store and undo
 * differences from the same guesses, so a change to rounding, guessing or field order must be made
 * in both.
 */
#include "race/ghost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/anim/animator.h"
#include "platform/checksum.h"
#include "platform/physics/physics.h"
#include "platform/world.h"
#include "race/race_clock.h"

namespace gallop {

namespace {

constexpr float kTau = 2.0F * std::numbers::pi_v<float>;
constexpr std::uint8_t kMagic[4] = {'G', 'H', 'S', 'T'};
// Version 2 ends in a CRC-32 of everything before it; version 1, without one, is what the
// first saves hold and still reads.
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kUncheckedVersion = 1;
constexpr double kMillimetres = 1000.0;
// One unit is 0.036 degrees.
constexpr std::int64_t kTurn = 10000;  // heading units in a whole turn
constexpr double kSpeedSteps = 100.0;  // "Speed" to the hundredth
// Nothing of a race lies a thousand kilometres out: a larger value is a damaged track.
constexpr std::int64_t kFarthest = 1'000'000'000;

// Brings an angle into the range from -π up to but not including π. fmod keeps the sign of its
// input, hence the added turn for negatives: 3π/2 becomes π/2 after the shift and fmod, then -π/2.
float wrapAngle(float a) {
  a = std::fmod(a + std::numbers::pi_v<float>, kTau);
  if (a < 0.0F) a += kTau;
  return a - std::numbers::pi_v<float>;
}

// The yaw takes the short way round: from 170° to -170° the difference wraps to 20°, so halfway is
// 180°, written as -180°. An f above 1 carries the motion on past b, which GhostRecorder::stop
// uses. Jumping cannot be mixed and comes from the nearer pose.
GhostPose blend(const GhostPose& a, const GhostPose& b, float f) {
  GhostPose p;
  p.position = a.position + (b.position - a.position) * f;
  p.yaw = wrapAngle(a.yaw + wrapAngle(b.yaw - a.yaw) * f);
  p.speed = a.speed + (b.speed - a.speed) * f;
  p.jumping = f < 0.5F ? a.jumping : b.jumping;
  return p;
}

// One sample in whole units.
struct Quantized {
  std::int64_t x = 0, y = 0, z = 0, yaw = 0, speed = 0;
  bool jumping = false;
};

std::int64_t roundTo(double v) { return static_cast<std::int64_t>(std::llround(v)); }

Quantized quantize(const GhostPose& p) {
  Quantized q;
  auto mm = [](float v) { return std::clamp<std::int64_t>(roundTo(v * kMillimetres), -kFarthest, kFarthest); };
  q.x = mm(p.position.x);
  q.y = mm(p.position.y);
  q.z = mm(p.position.z);
  // The second remainder lifts negatives into 0 to 9999: a yaw of -π/2 gives -2500, then 7500.
  q.yaw = ((roundTo(static_cast<double>(p.yaw) / kTau * kTurn) % kTurn) + kTurn) % kTurn;
  q.speed = std::clamp<std::int64_t>(roundTo(p.speed * kSpeedSteps), -kFarthest, kFarthest);
  q.jumping = p.jumping;
  return q;
}

GhostPose unquantize(const Quantized& q) {
  GhostPose p;
  p.position = Vec3{static_cast<float>(static_cast<double>(q.x) / kMillimetres),
                    static_cast<float>(static_cast<double>(q.y) / kMillimetres),
                    static_cast<float>(static_cast<double>(q.z) / kMillimetres)};
  p.yaw = wrapAngle(static_cast<float>(static_cast<double>(q.yaw) / kTurn) * kTau);
  p.speed = static_cast<float>(static_cast<double>(q.speed) / kSpeedSteps);
  p.jumping = q.jumping;
  return p;
}

// Turns 0, -1, 1, -2 into 0, 1, 2, 3, so that small negative differences stay short as varints;
// taken directly as unsigned, -1 would need ten bytes.
std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t u) {
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// Seven bits a byte, lowest first, with the high bit meaning that more follow: 300 becomes AC 02
// in hex.
void putVarint(Blob& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// The difference of the shortest way round from `from` to `to`, in heading units.
std::int64_t turnBetween(std::int64_t from, std::int64_t to) {
  // The remainder keeps its sign, so both sides need folding. From 9900 to 100 the difference is
  // -9800, which becomes 200. Results run from -5000 to 4999.
  std::int64_t d = (to - from) % kTurn;
  if (d >= kTurn / 2) d -= kTurn;
  if (d < -kTurn / 2) d += kTurn;
  return d;
}

// Reads forward only and reports false at the end of the data instead of going past it. It keeps a
// reference, so the blob must outlive it.
class Reader {
 public:
  explicit Reader(const Blob& b) : b_(b) {}
  bool varint(std::uint64_t& v) {
    v = 0;
    // Ten bytes at most: a longer run of continuation bytes is refused, and the shift never
    // reaches 64, which would be undefined.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= b_.size()) return false;
      const std::uint8_t byte = b_[at_++];
      v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  bool signedVarint(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!varint(u)) return false;
    v = unzigzag(u);
    return true;
  }
  bool byte(std::uint8_t& v) {
    if (at_ >= b_.size()) return false;
    v = b_[at_++];
    return true;
  }
  bool done() const { return at_ == b_.size(); }

 private:
  const Blob& b_;
  std::size_t at_ = 0;
};

bool within(std::int64_t v) { return v >= -kFarthest && v <= kFarthest; }

}  // namespace

// Radians from the z axis towards x: facing +z gives 0, facing +x gives π/2. A direction straight
// up or down has no heading and yields 0.
float yawOf(Quat rotation) {
  const Vec3 f = rotation * kForward;
  if (std::fabs(f.x) < 1e-6F && std::fabs(f.z) < 1e-6F) return 0.0F;
  return std::atan2(f.x, f.z);
}

Quat yawRotation(float yaw) { return angleAxis(yaw * 180.0F / std::numbers::pi_v<float>, kUp); }

// ---- GhostTrack -----------------------------------------------------------------------------

float GhostTrack::duration() const {
  // n samples span n - 1 intervals, so a single sample lasts no time.
  return samples_.empty() ? 0.0F : static_cast<float>(samples_.size() - 1) / kRate;
}

void GhostTrack::add(const GhostPose& pose) {
  // A full track drops further samples silently.
  if (samples_.size() < kMaxSamples) samples_.push_back(pose);
}

GhostPose GhostTrack::at(float t) const {
  if (samples_.empty()) return {};
  // Written as a negation so that NaN also ends here, before the conversion to an index, which
  // would be undefined for it.
  if (!(t > 0.0F)) return samples_.front();
  const float s = t * kRate;
  const auto i = static_cast<std::size_t>(s);
  if (i + 1 >= samples_.size()) return samples_.back();
  // A position of 12.25 lies a quarter of the way from sample 12 to sample 13.
  return blend(samples_[i], samples_[i + 1], s - static_cast<float>(i));
}

// Layout: magic, version, rate, sample count, five varints a sample, then the checksum.
// Differences are taken between rounded whole units, so decoding gets the same integers back and
// rounding errors do not pile up along the track.
Blob GhostTrack::encode() const {
  Blob out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  out.push_back(static_cast<std::uint8_t>(kRate));
  putVarint(out, samples_.size());
  Quantized q0, q1;  // the two samples before
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const Quantized q = quantize(samples_[i]);
    // A straight-line guess from the two before: at a steady gallop what is left is tiny.
    auto guess = [&](std::int64_t a0, std::int64_t a1) { return i == 0 ? 0 : i == 1 ? a1 : 2 * a1 - a0; };
    // For x of 1000, 1150 and 1302 the guesses are 0, 1000 and 1300, so 1000, 150 and 2 are
    // stored.
    putVarint(out, zigzag(q.x - guess(q0.x, q1.x)));
    putVarint(out, zigzag(q.y - guess(q0.y, q1.y)));
    putVarint(out, zigzag(q.z - guess(q0.z, q1.z)));
    // Measured from the last heading the short way round, so crossing from 9999 to 0 costs a small
    // step, not a whole turn.
    putVarint(out, zigzag(i == 0 ? q.yaw : turnBetween(q1.yaw, q.yaw)));
    // Speed and jump share one varint, the jump in the lowest bit: a speed change of +3 while
    // jumping is 6 after zigzag, then 13.
    putVarint(out, (zigzag(q.speed - (i == 0 ? 0 : q1.speed)) << 1) | (q.jumping ? 1U : 0U));
    q0 = q1;
    q1 = q;
  }
  const std::uint32_t crc = crc32(out.data(), out.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return out;
}

std::optional<GhostTrack> GhostTrack::decode(const Blob& whole, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<GhostTrack> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Seven bytes are the magic, version, rate and at least one byte of count; a checked track needs
  // four more for its checksum.
  if (whole.size() < 7 || !std::equal(std::begin(kMagic), std::end(kMagic), whole.begin())) {
    return fail("not a ghost track");
  }
  Blob body;
  const Blob* from = &whole;
  if (whole[4] == kVersion) {
    // The checksum first: a damaged track is refused whole, before any of it is believed.
    if (whole.size() < 11) return fail("a ghost track cut short");
    const std::size_t n = whole.size() - 4;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
      stored |= static_cast<std::uint32_t>(whole[n + static_cast<std::size_t>(i)]) << (8 * i);
    if (stored != crc32(whole.data(), n)) return fail("a damaged ghost track (its checksum fails)");
    // The copy leaves the checksum off, so that the test for leftover bytes at the end works alike
    // for both versions.
    body.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    from = &body;
  }
  const Blob& packed = *from;
  Reader r(packed);
  std::uint8_t skip = 0;
  // These header reads go unchecked because the size test above guarantees their six bytes.
  for (int i = 0; i < 4; ++i) r.byte(skip);
  std::uint8_t version = 0;
  std::uint8_t rate = 0;
  r.byte(version);
  r.byte(rate);
  if (version != kVersion && version != kUncheckedVersion) return fail("a ghost track of another version");
  if (rate != static_cast<std::uint8_t>(kRate)) return fail("a ghost track of another sample rate");
  std::uint64_t count = 0;
  if (!r.varint(count)) return fail("a ghost track cut short");
  // Bounded before the reserve below, so a damaged count cannot ask for a huge allocation.
  if (count > kMaxSamples) return fail("a ghost track longer than any race");
  // Every sample takes five bytes at least: a count the blob cannot hold is damage.
  if (count > packed.size() / 5) return fail("a ghost track cut short");
  GhostTrack track;
  track.samples_.reserve(static_cast<std::size_t>(count));
  Quantized q0, q1;
  for (std::uint64_t i = 0; i < count; ++i) {
    Quantized q;
    std::int64_t dx = 0, dy = 0, dz = 0, dyaw = 0;
    std::uint64_t speedAndJump = 0;
    if (!r.signedVarint(dx) || !r.signedVarint(dy) || !r.signedVarint(dz) || !r.signedVarint(dyaw) ||
        !r.varint(speedAndJump)) {
      return fail("a ghost track cut short");
    }
    // Limiting the differences first keeps the sums below from overflowing: the earlier samples
    // passed the range test, so a guess is at most three times kFarthest.
    if (!within(dx) || !within(dy) || !within(dz) || !within(dyaw)) return fail("a ghost track out of range");
    auto guess = [&](std::int64_t a0, std::int64_t a1) { return i == 0 ? 0 : i == 1 ? a1 : 2 * a1 - a0; };
    q.x = guess(q0.x, q1.x) + dx;
    q.y = guess(q0.y, q1.y) + dy;
    q.z = guess(q0.z, q1.z) + dz;
    // The first heading is stored whole, not as a difference, so it must already be a valid unit.
    if (i == 0 && (dyaw < 0 || dyaw >= kTurn)) return fail("a ghost track out of range");
    q.yaw = i == 0 ? dyaw : ((q1.yaw + dyaw) % kTurn + kTurn) % kTurn;
    const std::int64_t dspeed = unzigzag(speedAndJump >> 1);
    if (!within(dspeed)) return fail("a ghost track out of range");
    q.speed = (i == 0 ? 0 : q1.speed) + dspeed;
    q.jumping = (speedAndJump & 1U) != 0;
    if (!within(q.x) || !within(q.y) || !within(q.z) || !within(q.speed)) return fail("a ghost track out of range");
    track.samples_.push_back(unquantize(q));
    q0 = q1;
    q1 = q;
  }
  if (!r.done()) return fail("a ghost track with bytes after its end");
  return track;
}

// ---- GhostRecorder --------------------------------------------------------------------------

void GhostRecorder::start() {
  startTime_ = time().time();
  running_ = true;
  complete_ = false;
  track_.clear();
  last_ = poseNow();
  lastT_ = 0.0F;
  // Both remembered frames start equal, so stop() has no motion to carry on until a later frame is
  // sampled.
  prev_ = last_;
  prevT_ = 0.0F;
  track_.add(last_);
}

float GhostRecorder::elapsed() const { return running_ ? static_cast<float>(time().time() - startTime_) : 0.0F; }

GhostPose GhostRecorder::poseNow() const {
  GhostPose p;
  p.position = transform().position();
  Quat rotation = transform().rotation();
  // The horse as it is drawn: between its last two physics steps, which come at their own
  // rate, not the frames'.
  if (const RigidBody* body = get<RigidBody>(); body && body->enabled() && body->atStepPose()) {
    const float f = world().interpolation();
    p.position = lerp(body->previousPosition(), p.position, f);
    rotation = slerp(body->previousRotation(), rotation, f);
  }
  p.yaw = yawOf(rotation);
  if (anim) {
    p.speed = anim->getFloat("Speed");
    p.jumping = anim->currentState(0).isTag("Jump");
  }
  return p;
}

void GhostRecorder::sampleTo(float t, const GhostPose& now) {
  // Also keeps the division below from having a zero divisor.
  if (t <= lastT_) return;
  // Samples fall between frames: each is the blend of the frames either side of it.
  for (auto next = nextSampleTime(); next <= t && track_.samples().size() < GhostTrack::kMaxSamples;
       next = nextSampleTime()) {
    // With frames at 1.00 and 1.04 s, a sample due at 1.03 is blended at 0.75.
    track_.add(blend(last_, now, (next - lastT_) / (t - lastT_)));
  }
  // Moved along even when no sample fell in this frame, since stop() needs the last two frames,
  // not the last two samples.
  prev_ = last_;
  prevT_ = lastT_;
  last_ = now;
  lastT_ = t;
}

// Worked out from the count, not summed, so sample times do not drift.
float GhostRecorder::nextSampleTime() const { return static_cast<float>(track_.samples().size()) / GhostTrack::kRate; }

void GhostRecorder::update() {
  if (!running_ || complete_) return;
  sampleTo(elapsed(), poseNow());
  // Checked after sampling, so the finishing frame is recorded too; the sampling inside stop()
  // then finds no new time and returns at once.
  if (clock && clock->finished) stop();
}

void GhostRecorder::stop() {
  if (!running_ || complete_) {
    complete_ = true;
    return;
  }
  sampleTo(elapsed(), poseNow());
  complete_ = true;
  // One last sample just past the finish, carried on from the last two frames, so the
  // track covers the run to its very end.
  const float next = nextSampleTime();
  // Here the blend factor exceeds 1: frames at 9.98 and 10.00 with a sample due at 10.01 give 1.5.
  // Two distinct frame times are needed, or the division would be by zero.
  if (track_.samples().size() < GhostTrack::kMaxSamples && lastT_ > prevT_ && next > lastT_) {
    GhostPose p = blend(prev_, last_, (next - prevT_) / (lastT_ - prevT_));
    p.jumping = last_.jumping;
    track_.add(p);
  }
}

// ---- GhostRunner ----------------------------------------------------------------------------

void GhostRunner::update() {
  if (!figure) return;
  // The figure stays for kLinger seconds after its track ends, then is hidden.
  const bool on = race && race->running() && !track.empty() && race->elapsed() <= track.duration() + kLinger;
  if (figure->activeSelf() != on) figure->setActive(on);
  if (!on) return;
  const float t = race->elapsed();
  shown_ = track.at(t);
  // Past the end, at() holds the last pose, so the speed is set to zero; otherwise the figure
  // would gallop on the spot.
  const bool ended = t > track.duration();
  figure->transform().setPosition(shown_.position);
  figure->transform().setRotation(yawRotation(shown_.yaw));
  if (anim) {
    anim->setFloat("Speed", ended ? 0.0F : shown_.speed);
    // The jump starts on the sample it began on; the clip plays it through.
    anim->setBool("Jumping", shown_.jumping && !wasJumping_);
  }
  // Makes "Jumping" true for one update a jump: shown samples of true, true, false set true,
  // false, false.
  wasJumping_ = shown_.jumping;
}

}  // namespace gallop
