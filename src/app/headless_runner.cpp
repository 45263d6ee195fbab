/*
 * Gives the script executor a callback that advances the shared driver.
 */
#include "app/headless_runner.h"

namespace gallop {

HeadlessRunner::HeadlessRunner(GameSession& session, std::ostream& out)
    : driver_(session), executor_(driver_, out, [this] { frame(); }) {}

HeadlessRunner::~HeadlessRunner() = default;

}  // namespace gallop
