#pragma once
// What a key or gamepad button means to the interface, apart from the horse's own inputs.
namespace gallop {

enum class UiAction { Confirm, Back, Pause, Up, Down, Left, Right, Next, Previous, Settings };

}  // namespace gallop
