// keldraw: runs drawing scripts and writes images.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kdhost::RunKeldraw(args, std::cout, std::cerr);
}
