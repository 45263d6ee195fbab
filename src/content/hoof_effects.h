#pragma once
// What the hooves leave behind: a footstep for each hoof of the player's horse as it comes
// down (louder on landing from a jump), puffs of dust kicked up from the dirt by every horse,
// and prints in the track that fade away. Particles and prints live in fixed pools drawn as
// one mesh each, so a whole field costs two draws however long the race runs. Made only where
// someone is there to see and hear it (the window); headless races go without.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/track_path.h"
#include "horse/horse_gait.h"
#include "platform/audio.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class HoofEffects : public Component, public HoofListener {
 public:
  static constexpr int kDustPool = 160;
  static constexpr int kPrintPool = 240;
  static constexpr int kFadeSteps = 8;  // columns of the fading textures

  // The player's horse: its footfalls are the ones heard.
  const HorseGait* heard = nullptr;
  // Sources the footsteps take turns on, and the clips they pick from.
  std::vector<AudioSource*> footstepSources;
  std::vector<std::shared_ptr<const AudioClip>> footstepClips;
  float footstepVolume = 0.35F;
  float landingVolume = 0.8F;

  // The road: dust and prints only on the dirt, within `halfWidth` of the centre line.
  const TrackPath* path = nullptr;
  float halfWidth = 7.0F;

  float dustLife = 0.9F;    // seconds
  float printLife = 9.0F;   // seconds before a print has faded out

  HoofEffects();
  void start() override;
  void update() override;
  void hoofDown(const HorseGait& horse, const HoofContact& contact) override;

  // Hooks every horse figure of the scene up to the effects (those made after start too,
  // when called again).
  void listenToAll();

  // ---- what happened, for tests and the inspector ----
  int footstepsPlayed() const { return footsteps_; }
  int liveDust() const;
  int livePrints() const;
  int dustMade() const { return dustMade_; }
  int printsMade() const { return printsMade_; }
  const Mesh& dustMesh() const { return *dustMesh_; }
  const Mesh& printMesh() const { return *printMesh_; }

 private:
  struct Puff {
    Vec3 position{0.0F};
    Vec3 velocity{0.0F};
    float age = 0.0F;
    float size = 0.2F;
    float spin = 0.0F;
    bool live = false;
  };
  struct Print {
    Vec3 position{0.0F};
    Vec3 forward{0.0F, 0.0F, 1.0F};
    float age = 0.0F;
    bool live = false;
  };

  bool onDirt(Vec3 at, float hint, float& distance) const;
  const Camera* viewer() const;
  void rebuildDust();
  void rebuildPrints();

  std::shared_ptr<Mesh> dustMesh_;
  std::shared_ptr<Mesh> printMesh_;
  std::vector<Camera*> cameras_;  // the scene's cameras: the puffs face the one drawn
  std::array<Puff, kDustPool> dust_{};
  std::array<Print, kPrintPool> prints_{};
  std::size_t nextDust_ = 0;
  std::size_t nextPrint_ = 0;
  std::size_t nextSource_ = 0;
  std::uint32_t random_ = 0x2545F491U;
  float lastDistance_ = -1.0F;
  int footsteps_ = 0;
  int dustMade_ = 0;
  int printsMade_ = 0;
};

// The materials of the dust and prints (textures "dust" and "hoofprint").
MaterialRef dustMaterial();
MaterialRef hoofPrintMaterial();

}  // namespace gallop
