#pragma once
// The opponent horses' animation graph, driven by HorseAi and Horse3 through the bools
// "Run", "Idle", "Jump" and "Sprint". Its clips carry no root motion: the waypoint mover
// moves the horse.
#include <memory>

namespace gallop {

class AnimatorGraph;

std::shared_ptr<const AnimatorGraph> makeOpponentGraph();

}  // namespace gallop
