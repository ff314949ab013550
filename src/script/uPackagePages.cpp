#include "script/uPackagePages.h"

#include "core/uKVErrors.h"
#include "script/uHtmlPage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kShowPageCommand = 13;

class TPageCollector {
public:
  void Script(const TScriptItem& item) {
    if (item.ID != kShowPageCommand || item.Parameter.Count() < 1) return;
    try {
      Page(ParsePageRequest(item.Parameter.Entries(0).AsText()).File);
    } catch (const EConvertError&) {
      // The player cannot open such a page either.
    }
  }
  void Action(const TActionItem& action) {
    for (int32_t i = 0; i < action.ScriptCount(); ++i) Script(action.Scripts(static_cast<std::size_t>(i)));
  }
  void Menus(const TMenuList& list) {
    for (const auto& node : list) {
      Script(node->Script);
      Menus(node->Children);
    }
  }
  void Page(const std::string& file) {
    if (!file.empty() && std::find(Files.begin(), Files.end(), file) == Files.end()) Files.push_back(file);
  }
  std::vector<std::string> Files;
};

} // namespace

std::vector<std::string> PackagePageFiles(const TJigsawProject2& project) {
  TPageCollector pages;
  pages.Menus(project.Menus);
  for (const auto& button : project.ButtonScripts) pages.Script(button->Script);
  for (int32_t i = 0; i < project.Banners.Count(); ++i) pages.Script(project.Banners.Items(i)->Script());
  pages.Action(project.StartActions);
  pages.Action(project.EndActions);
  pages.Action(project.ExitActions);
  for (const auto& group : project.ActionGroups)
    for (int32_t i = 0; i < group->ActionCount(); ++i)
      pages.Action(group->Actions(static_cast<std::size_t>(i)));
  if (project.HtmlNameEntry) pages.Page(project.NameEntryPage);
  return pages.Files;
}

std::string PageFolderOf(const std::string& page) {
  // Absolute here, or in the drive form of packages made elsewhere: the page lies in no folder of the game.
  if (page.empty() || page.front() == '/' || page.front() == '\\' || page.find(':') != std::string::npos)
    return {};
  const std::size_t end = page.find_first_of("/\\");
  if (end == std::string::npos) return {};
  const std::string folder = page.substr(0, end);
  if (folder.empty() || folder == "." || folder == "..") return {};
  // A name that climbs out again later ("pages/../../x") is not inside the folder either.
  std::size_t start = end + 1;
  while (start <= page.size()) {
    const std::size_t next = std::min(page.find_first_of("/\\", start), page.size());
    if (page.compare(start, next - start, "..") == 0) return {};
    start = next + 1;
  }
  return folder;
}

std::vector<std::string> PackagePageFolders(const TJigsawProject2& project) {
  std::vector<std::string> folders;
  for (const std::string& page : PackagePageFiles(project)) {
    const std::string folder = PageFolderOf(page);
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  return folders;
}

void CopyFolderFiles(const std::string& from, const std::string& to) {
  std::error_code error;
  if (fs::exists(to, error) && fs::equivalent(from, to, error)) return;
  auto create = [&error](const fs::path& folder) {
    fs::create_directories(folder, error);
    if (error) throw EFCreateError(folder.string(), error.message());
  };
  create(to);
  // Links to folders are not followed, so that a loop of links cannot make the copy endless.
  fs::recursive_directory_iterator it(from, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path target = fs::path(to) / it->path().lexically_relative(from);
    // A link that leads nowhere, or anything but a file, is left out.
    std::error_code unknown;
    if (fs::is_directory(it->symlink_status(unknown))) {
      create(target);
    } else if (fs::is_regular_file(it->status(unknown))) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
      if (error) throw EFCreateError(target.string(), error.message());
    }
  }
  if (error) throw EFOpenError(from, error.message());
}

std::vector<std::string> CopyPackagePages(const TJigsawProject2& project, const std::string& fromFolder,
                                          const std::string& toFolder) {
  std::vector<std::string> missing;
  for (const std::string& folder : PackagePageFolders(project)) {
    const fs::path source = fs::path(fromFolder) / folder;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
      missing.push_back(folder);
      continue;
    }
    CopyFolderFiles(source.string(), (fs::path(toFolder) / folder).string());
  }
  return missing;
}

std::string GameBaseFolder(const TGameDataLocator& locator) {
  const std::vector<std::string>& arguments = locator.Arguments();
  std::string file = locator.ExecutablePath();
  if (!locator.FromOwnFile && arguments.size() == 3)
    file = arguments[2];
  else if (!locator.FromOwnFile && !arguments.empty())
    file = arguments[0];
  return fs::absolute(file).parent_path().string();
}

std::vector<std::string> CopyPagesBesideGame(const TJigsawProject2& project, const TGameDataLocator& locator,
                                             const std::string& outputName) {
  return CopyPackagePages(project, GameBaseFolder(locator), fs::absolute(outputName).parent_path().string());
}

} // namespace kv
