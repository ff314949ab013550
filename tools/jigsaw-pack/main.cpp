#include "PackTool.h"
#include "jigsaw/uPackagePictureSteps.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Packages are written and completed with the piece library beside this program.
  return kvtools::RunPackTool(args, std::cout, std::cerr, kv::ProgramPackageServices());
}
