#include "app/uStartRequest.h"

#include "core/uKVErrors.h"
#include "data/uAppendedData.h"
#include "data/uJigsawFile.h"
#include "data/uKVConfig.h"
#include "gui/uPictureConverters.h"

#include <array>
#include <filesystem>
#include <fstream>

#ifndef JIGSAW_VERSION
#define JIGSAW_VERSION "unknown"
#endif

namespace kv {

namespace {

constexpr std::array<unsigned char, 4> SavedGameMagic = {0xAF, 0x39, 0x01, 0x00};

// The same file however it was named: absolute, without "." and "..".
std::string FilePath(const std::string& fileName) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
  return (error ? std::filesystem::path(fileName) : absolute).lexically_normal().string();
}

std::string StoreName(const std::string& savedGame) {
  return "SavedGamePackage:" + FilePath(savedGame);
}

bool IsFile(const std::string& fileName) {
  std::error_code error;
  return !fileName.empty() && std::filesystem::is_regular_file(fileName, error);
}

bool CarriesGame(const std::string& program) {
  if (!IsFile(program)) return false;
  try {
    TMemoryStream package;
    TMemoryStream extra;
    return ReadAppendedData(program, package, extra);
  } catch (const Exception&) {
    return false;
  }
}

} // namespace

TStartRequest ParseCommandLine(std::vector<std::string> arguments) {
  TStartRequest request;
  if (!arguments.empty()) {
    const std::string& first = arguments.front();
    if (first == "--help" || first == "-h") {
      request.Kind = TStartKind::skHelp;
      return request;
    }
    if (first == "--version") {
      request.Kind = TStartKind::skVersion;
      return request;
    }
    if (first == "--") {
      arguments.erase(arguments.begin());
    } else if (first.rfind("--", 0) == 0) {
      request.Kind = TStartKind::skUnknownOption;
      request.Option = first;
      return request;
    }
  }
  request.Arguments = std::move(arguments);
  return request;
}

std::string UsageText(const std::string& program) {
  const std::string next = "       " + program;
  return "usage: " + program +
         " [--] GAME.kvj [-T]  play a game package (-T: a temporary file, deleted once read)\n" + next +
         " [--] SAVED.jsw     go on with a saved game in the game it was saved from\n" + next +
         "                    play the game appended to this program\n" + next + " --help | --version\n";
}

std::string VersionText(const std::string& program) {
  return program + " (Korvane Jigsaw) " JIGSAW_VERSION "\n";
}

bool IsSavedGameFile(const std::string& fileName) {
  if (!IsFile(fileName)) return false;
  std::ifstream file(fileName, std::ios::binary);
  std::array<char, 4> head{};
  if (!file.read(head.data(), head.size())) return false;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (static_cast<unsigned char>(head[i]) != SavedGameMagic[i]) return false;
  return true;
}

TSavedGamePlan PlanSavedGame(const std::string& savedGame, const std::string& ownProgram,
                             const TKVCustomConfig* store) {
  TSavedGamePlan plan;
  // A game program plays only its own package.
  if (CarriesGame(ownProgram)) {
    plan.Route = TSavedGameRoute::sgOwnGame;
    return plan;
  }
  TJigsawFile saved;
  try {
    saved.LoadFromFile(savedGame, ReadPictureSize);
  } catch (const std::exception&) {
    plan.Message = savedGame + " cannot be read as a saved game.";
    return plan;
  }
  if (store) {
    const std::string package = store->GetText(StoreName(savedGame), "");
    if (IsFile(package)) {
      plan.Route = TSavedGameRoute::sgPackage;
      plan.Path = package;
      return plan;
    }
  }
  if (FilePath(saved.ProgramName) != FilePath(ownProgram) && CarriesGame(saved.ProgramName)) {
    plan.Route = TSavedGameRoute::sgProgram;
    plan.Path = saved.ProgramName;
    return plan;
  }
  plan.Message = savedGame + " is a saved game of picture " + std::to_string(saved.PictureId) +
                 " of a game this player does not know; open it from its game.";
  return plan;
}

void RememberSavedGamePackage(TKVCustomConfig& store, const std::string& savedGame,
                              const std::string& package) {
  store.SetText(StoreName(savedGame), FilePath(package));
}

} // namespace kv
