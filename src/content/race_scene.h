#pragma once
// The race scene as the scene editor holds it: the race controller with every field wired,
// the twenty level set-ups, the racers, the HUD and its panels, the tutorial prompts, the
// star effect, the intro, the cameras, the sounds and the scenery.
namespace gallop {

class World;
struct GameContent;

// Builds the race scene for the chosen level (MenuManager.currentLevel) and horse
// (MenuManager.currentMat). Called by the scene list inside the world's build step.
void buildRaceScene(World& w, const GameContent& content);

}  // namespace gallop
