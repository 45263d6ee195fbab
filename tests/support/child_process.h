#pragma once
// A piece of a test run in a child process that ends the way a killed game ends: with no
// destructor run, no connection closed and nothing flushed on the way out.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace gallop::test {

// Forks, runs `body` in the child and ends it with _exit(body's result). Returns the child's
// exit status, or -1 when it could not be started or did not exit by itself.
inline int exitOfChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace gallop::test
