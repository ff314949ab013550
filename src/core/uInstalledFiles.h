// Where a program finds a file it was installed with.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

// Beside the program; then in relativeFolder taken from the program's folder, so that an installed tree
// moved with its prefix still finds it; then in installFolder, where the build was configured to install
// it. An empty folder is left out.
inline std::vector<std::string> InstalledFileCandidates(const std::string& program, const std::string& name,
                                                        const std::string& relativeFolder,
                                                        const std::string& installFolder) {
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  std::vector<std::string> candidates{(folder / name).string()};
  if (!relativeFolder.empty())
    candidates.push_back((folder / relativeFolder / name).lexically_normal().string());
  if (!installFolder.empty()) candidates.push_back((std::filesystem::path(installFolder) / name).string());
  return candidates;
}

} // namespace kv
