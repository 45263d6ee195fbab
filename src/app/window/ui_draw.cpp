#include "app/window/ui_draw.h"

namespace gallop {

struct UiDraw::State {};

UiDraw::UiDraw() : state_(std::make_unique<State>()) {}
UiDraw::~UiDraw() = default;

bool UiDraw::init(std::string& /*error*/) { return true; }
void UiDraw::draw(World& /*world*/, int /*width*/, int /*height*/) {}
bool UiDraw::handlePointer(World& /*world*/, const SDL_Event& /*event*/, int /*windowW*/, int /*windowH*/) { return false; }
void UiDraw::action(World& /*world*/, UiAction /*action*/) {}
void UiDraw::beginPaint(int /*width*/, int /*height*/) {}
void UiDraw::paintSprite(std::string_view /*sprite*/, const Rect& /*canvasRect*/, Color /*color*/) {}
void UiDraw::paintText(std::string_view /*text*/, const Rect& /*canvasRect*/, float /*size*/, TextAlign /*align*/,
                       Color /*color*/) {}
void UiDraw::endPaint() {}

}  // namespace gallop
