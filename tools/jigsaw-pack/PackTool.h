// The commands of jigsaw-pack, callable from tests: each writes to out and err and returns the exit status.
#pragma once

#include "data/uPackageServices.h"

#include <ostream>
#include <string>
#include <vector>

namespace kvtools {

// Every package the commands read or write is a model made with services.
int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const kv::TPackageServices& services);

} // namespace kvtools
