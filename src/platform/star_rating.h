#pragma once
// Star-rating effect: when its object is shown it hides every star, then reveals `ea` of
// them one after another, one per `interval` of scaled time.
#include <vector>

#include "platform/object.h"

namespace gallop {

class StarRatingEffect : public Component {
 public:
  int ea = 1;                        // stars to reveal, kept within 0…stars.size()
  std::vector<SceneObject*> stars;   // in reveal order
  double interval = 0.4;             // scaled seconds before each star

  void onEnable() override;
  // Stars shown so far by the running reveal.
  int revealed() const { return revealed_; }
  bool revealing() const { return routineCount() > 0; }

 private:
  Routine reveal();
  int clampedCount() const;
  int revealed_ = 0;
};

}  // namespace gallop
