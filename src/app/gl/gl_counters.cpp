/*
 * Counts the GL work of parts of a frame with pipeline-statistics queries, read back late through
 * a ring of slots. begin and end fill the current slot; frameDone stamps it with the frame number,
 * steps on and polls the older ones. Until init succeeds, the other calls do nothing.
 */
#include "app/gl/gl_counters.h"

#include "app/gl/gl_api.h"

#include <cstring>

namespace gallop {
namespace {

// The extension's query targets, spelled out: OpenGL ES headers do not have them.
constexpr GLenum kFragmentInvocations = 0x82F4;  // GL_FRAGMENT_SHADER_INVOCATIONS_ARB
constexpr GLenum kClippingInput = 0x82F6;        // GL_CLIPPING_INPUT_PRIMITIVES_ARB
constexpr GLenum kClippingOutput = 0x82F7;       // GL_CLIPPING_OUTPUT_PRIMITIVES_ARB
constexpr GLenum kTargets[] = {kFragmentInvocations, kClippingInput, kClippingOutput};

// A core profile has no single extension string, so the names are asked for one by one.
bool hasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));  // NOLINT: GL's strings are bytes
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

}  // namespace

GlCounters::~GlCounters() {
  // Queries exist only after a successful init; deleting them needs the context still current.
  if (!available_) return;
  for (Slot& s : slots_) {
    for (auto& ids : s.ids) glDeleteQueries(kKinds, ids.data());
  }
}

bool GlCounters::init() {
  if (available_) return true;
  if (!hasExtension("GL_ARB_pipeline_statistics_query")) return false;
  for (Slot& s : slots_) {
    for (auto& ids : s.ids) glGenQueries(kKinds, ids.data());
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  available_ = true;
  return true;
}

void GlCounters::begin(Part part) {
  if (!available_) return;
  Slot& s = slots_[current_];
  if (s.pending) read(s, true);  // four frames behind: the oldest is surely done
  for (int k = 0; k < kKinds; ++k) glBeginQuery(kTargets[k], s.ids[part][k]);
}

void GlCounters::end(Part part) {
  if (!available_) return;
  for (const GLenum target : kTargets) glEndQuery(target);
  slots_[current_].used[part] = true;
}

void GlCounters::frameDone() {
  if (!available_) return;
  Slot& s = slots_[current_];
  // A frame that counted nothing leaves its slot free, but still uses up a number.
  if (s.used[kScene] || s.used[kInterface]) {
    s.pending = true;
    s.frame = frame_;
  }
  ++frame_;
  current_ = (current_ + 1) % kSlots;
  // Oldest first, so the latest figures are always of the newest frame that came back.
  for (int i = 0; i < kSlots; ++i) {
    // current_ now names the oldest slot: at 1 the order is 1, 2, 3, 0.
    Slot& older = slots_[(current_ + i) % kSlots];
    if (older.pending && !read(older, false)) break;
  }
}

void GlCounters::collectAll() {
  if (!available_) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots_[(current_ + i) % kSlots];
    if (s.pending) read(s, true);
  }
}

bool GlCounters::read(Slot& slot, bool wait) {
  if (!wait) {
    for (int p = 0; p < kParts; ++p) {
      if (!slot.used[p]) continue;
      GLuint ready = 0;
      // Only the query ended last is asked about; the result reads below would wait for any other
      // still outstanding.
      glGetQueryObjectuiv(slot.ids[p][kKinds - 1], GL_QUERY_RESULT_AVAILABLE, &ready);
      if (ready == 0) return false;
    }
  }
  for (int p = 0; p < kParts; ++p) {
    Figures f;
    if (slot.used[p]) {
      GLuint v[kKinds] = {0, 0, 0};
      for (int k = 0; k < kKinds; ++k) glGetQueryObjectuiv(slot.ids[p][k], GL_QUERY_RESULT, &v[k]);
      f = {static_cast<long long>(v[0]), static_cast<long long>(v[1]), static_cast<long long>(v[2])};
    }
    // A part not drawn in that frame gets zeros, so both parts' figures belong to the same frame.
    // latestFrame_ starts at -1, which lets frame 0 in.
    if (slot.frame >= latestFrame_) latest_[p] = f;
    slot.used[p] = false;
  }
  if (slot.frame >= latestFrame_) latestFrame_ = slot.frame;
  slot.pending = false;
  return true;
}

}  // namespace gallop
