// Running jigsaw-pack in-process, and the picture steps it installs, for the tool tests.
#pragma once

#include "PackTool.h"
#include "data/uExecData.h"
#include "data/uExecDataWriter.h"
#include "gui/uPictureConverters.h"
#include "jigsaw/uPackagePictureSteps.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {

// The piece library the build draws, for models that cut or write as jigsaw-pack does.
inline kv::TPackageServices EngineServices() {
  return kv::ProgramPackageServices((std::filesystem::path(JIGSAW_BINARY_DIR) / "all.kvjc").string());
}

// What RunTool hands the tool: the picture codecs only, or the piece engine as well while an EngineSteps
// lives.
inline kv::TPackageServices& ToolServices() {
  static kv::TPackageServices services = kv::PictureConverterServices();
  return services;
}

struct TToolRun {
  int Status = 0;
  std::string Out, Err;
};

inline TToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  TToolRun run;
  run.Status = kvtools::RunPackTool(args, out, err, ToolServices());
  run.Out = out.str();
  run.Err = err.str();
  return run;
}

// The picture steps of the jigsaw-pack program, with the piece library of the build, for one test.
class EngineSteps {
public:
  EngineSteps() { ToolServices() = EngineServices(); }
  ~EngineSteps() { ToolServices() = kv::PictureConverterServices(); }
  EngineSteps(const EngineSteps&) = delete;
  EngineSteps& operator=(const EngineSteps&) = delete;
};

} // namespace kvtest
