#pragma once
// A three-item carousel stepped by two arrow buttons; the arrow that would leave the range
// is hidden.
#include "platform/object.h"

namespace gallop {

class MoveAround : public Component {
 public:
  SceneObject* Car1 = nullptr;
  SceneObject* Car2 = nullptr;
  SceneObject* Car3 = nullptr;
  SceneObject* RightArrow = nullptr;
  SceneObject* LeftArrow = nullptr;

  // The item shown, 1 … 3; shared by every carousel of the process.
  inline static int counter = 1;

  void arrowleft();
  void arrowright();

  void awake() override;
  void update() override;
};

}  // namespace gallop
