#include <iostream>

int main() {
  std::cout << "glimmerfen: the runtime is being built; the simulator comes next.\n";
  return 0;
}
