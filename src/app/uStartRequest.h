// What the player's command line asks of it, and how a saved game opened from the desktop finds the game it
// belongs to. No toolkit here: the program entry acts on the answers.
//
// A saved game does not name its package, only the program that saved it. So the player remembers, in its
// configuration store, the package file each game was saved from; the program named in the file serves too
// when it is a game of its own (a player with a package appended).
#pragma once

#include <string>
#include <vector>

namespace kv {

class TKVCustomConfig;

// The names the desktop knows the player by: the application name (the windows' class on X11) and the
// desktop entry's file name without ".desktop" (the windows' application id on Wayland).
inline constexpr const char* ApplicationName = "jigsaw";
inline constexpr const char* DesktopFileName = "korvane-jigsaw";

enum class TStartKind { skPlay, skHelp, skVersion, skUnknownOption };

struct TStartRequest {
  TStartKind Kind = TStartKind::skPlay;
  // skPlay: the arguments the search for the game data takes ("--" before them taken away).
  std::vector<std::string> Arguments;
  // skUnknownOption: the option.
  std::string Option;
};

// Only argument 1 can be an option ("--help", "-h", "--version"); any other argument 1 starting with "--"
// is unknown, and "--" ends the options, so that a package whose name starts with "--" can still be played.
TStartRequest ParseCommandLine(std::vector<std::string> arguments);
std::string UsageText(const std::string& program);
std::string VersionText(const std::string& program);

// Said when there is no game: nothing appended to the program and no file named.
inline constexpr const char* NoGameMessage =
    "There is no game to play. Open a game package (.kvj) or a saved game (.jsw) with Korvane Jigsaw, or "
    "start a game such as jigsaw-demo.";

// The file begins with the saved games' magic number (80303), whatever its name.
bool IsSavedGameFile(const std::string& fileName);

enum class TSavedGameRoute {
  sgOwnGame, // the running program carries a game: the saved game opens in it
  sgPackage, // the package file in Path, remembered when the game was saved
  sgProgram, // the game program in Path, named by the saved game: it is started with the saved game
  sgUnknown  // Message says which game the file needs, or that it does not read
};

struct TSavedGamePlan {
  TSavedGameRoute Route = TSavedGameRoute::sgUnknown;
  std::string Path;
  std::string Message;
};

// How savedGame is opened by the program ownProgram; store may be null.
TSavedGamePlan PlanSavedGame(const std::string& savedGame, const std::string& ownProgram,
                             const TKVCustomConfig* store);
// Remembers that savedGame was saved from the package file package.
void RememberSavedGamePackage(TKVCustomConfig& store, const std::string& savedGame,
                              const std::string& package);

} // namespace kv
