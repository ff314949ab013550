// The HTML pages a package names and the folders that hold them. The pages are files beside the game, not
// part of the package, so whatever makes a game elsewhere copies their folders along.
#pragma once

#include "data/uExecData.h"
#include "data/uGameData.h"

#include <string>
#include <vector>

namespace kv {

// The page file of every page command (13) in the package's menus, button scripts, banners, start, end and
// exit actions and action groups, and the name-entry page when the package uses it; in that order, each
// once. A page command whose window size is not a number names no page.
std::vector<std::string> PackagePageFiles(const TJigsawProject2& project);

// The folder a page name begins with ("pages/start.html" -> "pages"); empty for a name without a folder, an
// absolute name and one that leaves the base folder. Both "/" and "\" separate folders.
std::string PageFolderOf(const std::string& page);

// The folders of PackagePageFiles, each once.
std::vector<std::string> PackagePageFolders(const TJigsawProject2& project);

// Copies the files of folder from and of its subfolders into to, creating to and replacing files of the same
// name; files already in to stay. Nothing is copied when both are the same folder. Raises EFCreateError
// naming the file that could not be written.
void CopyFolderFiles(const std::string& from, const std::string& to);

// Copies each folder of PackagePageFolders from fromFolder into toFolder. Returns the folders that do not
// exist in fromFolder: the game then simply has no pages of theirs.
std::vector<std::string> CopyPackagePages(const TJigsawProject2& project, const std::string& fromFolder,
                                          const std::string& toFolder);

// The folder relative page names are found in: the running program's folder when the package came from its
// own file, else the folder of argument 3 when there are exactly three arguments, else that of argument 1.
std::string GameBaseFolder(const TGameDataLocator& locator);

// The page folders of the running game copied beside the game file outputName.
std::vector<std::string> CopyPagesBesideGame(const TJigsawProject2& project, const TGameDataLocator& locator,
                                             const std::string& outputName);

} // namespace kv
