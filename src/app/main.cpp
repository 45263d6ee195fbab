#include <cstdio>

int main() {
  std::puts("gallop");
  return 0;
}
