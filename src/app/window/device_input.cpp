#include "app/window/device_input.h"

namespace gallop {

DeviceInput::DeviceInput(bool devKeys) : devKeys_(devKeys) {}
DeviceInput::~DeviceInput() = default;

void DeviceInput::handleEvent(World& /*world*/, const SDL_Event& /*event*/,
                              const std::function<void(UiAction)>& /*onAction*/) {}
void DeviceInput::beforeFrame(World& /*world*/) {}
void DeviceInput::releaseAll(World& /*world*/) {}

}  // namespace gallop
