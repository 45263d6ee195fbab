#pragma once
// Star-rating effect: when its object is shown it hides every star, then reveals `ea` of
// them one after another, one per `interval` of scaled time. Each star pops in: it grows
// from small to a little past its size and settles, over `popSeconds`.
#include <vector>

#include "platform/object.h"

namespace gallop {

class StarRatingEffect : public Component {
 public:
  int ea = 1;                        // stars to reveal, kept within 0…stars.size()
  std::vector<SceneObject*> stars;   // in reveal order
  double interval = 0.4;             // scaled seconds before each star
  double popSeconds = 0.3;           // scaled seconds of a star's pop; 0 shows it at full size

  // The scale a star has `age` scaled seconds after it is revealed.
  float popScale(double age) const;

  void onEnable() override;
  void update() override;
  // Stars shown so far by the running reveal.
  int revealed() const { return revealed_; }
  bool revealing() const { return routineCount() > 0; }

 private:
  Routine reveal();
  int clampedCount() const;
  void setScale(SceneObject* star, float scale);
  int revealed_ = 0;
  std::vector<double> ages_;  // scaled seconds since each revealed star showed
};

}  // namespace gallop
