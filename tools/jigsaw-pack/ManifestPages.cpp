#include "ManifestPages.h"

#include "core/uKVErrors.h"
#include "script/uHtmlPage.h"
#include "script/uPackagePages.h"

namespace kvtools::manifest {

namespace fs = std::filesystem;

TPageFolder::TPageFolder(const fs::path& manifestFolder, const json& v, const std::string& key) {
  if (!v.is_string()) Fail(key, "must be a folder path (a string)");
  const std::string relative = v.get<std::string>();
  fs::path path = fs::path(relative).lexically_normal();
  // "pages/" names the folder "pages" too.
  if (!path.has_filename()) path = path.parent_path();
  if (relative.empty() || path.is_absolute() || path.filename() == "." || path.filename() == ".." ||
      path.empty())
    Fail(key, "must name a folder beside the manifest by a relative path ending in the folder's name");
  Folder = manifestFolder / path;
  std::error_code ec;
  if (!fs::is_directory(Folder, ec)) Fail(key, "folder not found: " + Quoted(relative));
}

void TPageFolder::Check(const std::string& page, const std::string& key) const {
  const std::string named = "page " + page;
  if (Folder.empty()) Fail(key, named + " needs \"pages\", the folder of the game's pages");
  const std::string folder = kv::PageFolderOf(page);
  if (folder.empty() || page.find('\\') != std::string::npos)
    Fail(key, named + " must lie inside the pages folder: \"" + Name() +
                  "/\" and a relative path with \"/\" between folders, without \"..\"");
  if (folder != Name())
    Fail(key, named + " must begin with \"" + Name() + "/\", the name of the pages folder");
  std::error_code ec;
  const fs::path file = Folder / page.substr(folder.size() + 1);
  if (fs::is_regular_file(file, ec)) return;
  if (!Assets) Fail(key, named + " does not exist");
  Assets->Warn(key, named + " is not in the pages folder: the game shows its error page there");
}

void TPageFolder::CheckRequest(const std::string& request, const std::string& key) const {
  kv::TPageRequest parsed;
  try {
    parsed = kv::ParsePageRequest(request);
  } catch (const kv::EConvertError&) {
    Fail(key, "must be \"page[,width,height]\" with the window's size in whole numbers");
  }
  Check(parsed.File, key);
}

} // namespace kvtools::manifest
