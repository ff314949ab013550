#include "app/uHtmlViewModule.h"

#include "core/uInstalledFiles.h"
#include "core/uKVErrors.h"

#include <QLibrary>
#include <QString>

#include <filesystem>

#ifndef JIGSAW_MODULE_DIR
#define JIGSAW_MODULE_DIR ""
#define JIGSAW_MODULE_RELATIVE_DIR ""
#endif

namespace kv {

namespace {

constexpr const char* ModuleName = "libjigsaw-htmlview.so";

using TMakeHtmlView = void (*)(std::unique_ptr<IHtmlView>&, QWidget*);

} // namespace

std::vector<std::string> HtmlViewModuleCandidates(const std::string& executablePath) {
  std::vector<std::string> candidates =
      InstalledFileCandidates(executablePath, ModuleName, JIGSAW_MODULE_RELATIVE_DIR, JIGSAW_MODULE_DIR);
#ifdef JIGSAW_BUILD_MODULE_DIR
  // Programs run from the build tree (the tests among them).
  candidates.push_back((std::filesystem::path(JIGSAW_BUILD_MODULE_DIR) / ModuleName).string());
#endif
  return candidates;
}

THtmlViewFactory HtmlViewModuleFactory(std::vector<std::string> candidates) {
  // The browser the module starts cannot be unloaded: the module stays for the rest of the run.
  auto make = std::make_shared<TMakeHtmlView>(nullptr);
  return [candidates = std::move(candidates), make](QWidget* parent) {
    if (!*make) {
      std::string reasons;
      for (const std::string& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(candidate, error)) continue;
        QLibrary library(QString::fromStdString(candidate));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        *make = reinterpret_cast<TMakeHtmlView>(library.resolve("JigsawMakeHtmlView"));
        if (*make) break;
        reasons += "\n" + library.errorString().toStdString();
      }
      if (!*make)
        throw Exception("HTML pages cannot be shown: the browser module " + std::string(ModuleName) +
                        " is missing or damaged." + reasons);
    }
    std::unique_ptr<IHtmlView> view;
    (*make)(view, parent);
    return view;
  };
}

} // namespace kv
