#pragma once
// The menu scene's controller: panels, cameras, coin label, music and sound switches, the
// button command table, and the level selection and garage that share its fields.
#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class MenuManager : public Component {
 public:
  // The menu controller of the running menu scene; reads as none once that scene is gone.
  inline static Handle<MenuManager> mManager;

  // Level selection state, shared with the race scene for the life of the process.
  inline static int currentLevel = 1;
  inline static int currentMat = 0;
  inline static int barriers = 0;
  inline static int rank = 0;
};

}  // namespace gallop
