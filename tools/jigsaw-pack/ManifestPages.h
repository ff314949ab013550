// The "pages" of a manifest: the folder of the HTML pages the game shows and everything they link to. The
// player looks a page up beside the game, so page names begin with the folder's own name and the folder is
// copied beside the package.
#pragma once

#include "ManifestValues.h"

#include <filesystem>
#include <string>

namespace kvtools::manifest {

class TPageFolder {
public:
  // A manifest without "pages": naming a page is then an error.
  TPageFolder() = default;
  // The folder the "pages" value v names, relative to the manifest's folder; it must exist.
  TPageFolder(const std::filesystem::path& manifestFolder, const json& v, const std::string& key);

  // Where a page that is not there yet is told: it may still come beside the game, so the game is made.
  void SetAssets(const TAssets* assets) { Assets = assets; }
  // page (UTF-8, as the manifest gives it) must name a file of the folder, beginning with the folder's name;
  // raises EManifestError naming key; a page missing from the folder is a warning.
  void Check(const std::string& page, const std::string& key) const;
  // The page command's text, "page[,width,height]": its page checked.
  void CheckRequest(const std::string& request, const std::string& key) const;

  // The folder as found from the current directory; empty without "pages".
  const std::filesystem::path& Source() const { return Folder; }
  // The folder's own name, the first part of every page name.
  std::string Name() const { return Folder.filename().string(); }

private:
  std::filesystem::path Folder;
  const TAssets* Assets = nullptr;
};

} // namespace kvtools::manifest
