#pragma once
// The race scene's ghost: the recorder on the player's horse and, when the level has a best
// run and ghosts are on, the see-through horse that races it again.
namespace gallop {

class GhostRecorder;
class GhostRunner;
class SceneObject;
class World;

// Puts the recorder on the player's horse (the object that carries its race clock).
GhostRecorder& addGhostRecorder(SceneObject& player);

// Builds the ghost of level `level`'s best run under `parent`, following `race`'s clock; none
// when ghosts are off, the level has no ghost or its ghost does not read (said on the log).
GhostRunner* addGhost(World& world, SceneObject& parent, const GhostRecorder& race, int level);

}  // namespace gallop
