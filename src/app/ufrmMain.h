// The main window: finds and loads the game data at creation, shows the playing area (the graphic engine's
// paint box) with a status bar, runs the commands of the package's menus, buttons and scripts, and answers
// the play flow with its dialogs; asks before it closes while a game runs.
#pragma once

#include "app/uCommands.h"
#include "app/uGameKeeper.h"
#include "app/uMenuBuilder.h"
#include "app/uPlayDialogs.h"
#include "app/uPlayFlow.h"
#include "app/uPlayerServices.h"
#include "data/uGameData.h"
#include "data/uHighScore.h"
#include "gui/uKVGraphicEngine.h"
#include "gui/uKVSkinEngine.h"
#include "jigsaw/uKVJigsawApplication.h"
#include "platform/uHtmlView.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace kv {

class TKVCustomConfig;

class TBannerPanel;
class TSkinBackdrop;
class TWindowStyle;
class TKVBGVFormPlayer;
class TQtPaintBox;
class TfrmProgressInfo;
class TfrmHTML;

class TfrmMain : public QMainWindow, private IPlayDialogs {
public:
  // executablePath: the running program's file; arguments: the command line after the program name; boxes:
  // message boxes in place of Qt's (tests answer them), or null.
  // savedGame: a saved game to go on with as the first game, instead of choosing a picture.
  TfrmMain(std::string executablePath, std::vector<std::string> arguments, IMessageBoxes* boxes = nullptr,
           std::string savedGame = {});
  ~TfrmMain() override;

  // ---- state
  TJigsawProject2* Project() const { return FLocator.Project(); }
  TKVJigsawApplication& Session() { return *FSession; }
  // The play flow: the current picture, the sequence, the last level and the quit state.
  TPlayFlow& Flow() { return *FFlow; }
  TGameDataLocator& Locator() { return FLocator; }
  TQtPaintBox* PlayingArea() const { return FPlayingArea; }
  // Where the player's view choices (preview shown, ghost picture, edges only, sound) are kept between runs;
  // null keeps none. Each game takes them as it starts, the running one at once; each change is kept.
  void SetViewStore(TKVCustomConfig* store);
  // The keeper of the unfinished game; null before a package was read.
  TGameKeeper* Keeper() const { return FKeeper.get(); }
  THighScore& HighScores() { return FHighScores; }
  TPlayerServices& Platform() { return *FPlatform; }
  // The program is to end (no game data, or the game ended by the player's choice).
  bool TerminateRequested() const { return FFlow && FFlow->TerminateRequested(); }
  std::string StatusText(int panel) const;
  // The skin in force, an index into the package's skins.
  int32_t CurrentSkin() const { return FCurrentSkin; }

  // The picture of the current game, as the session holds it.
  const TBitmap32& PictureBitmap() const { return FSession->Picture(); }
  // The current game's picture as the package holds it, for printing; the session's copy when it cannot be
  // decoded.
  TBitmap32 PrintablePicture() const;

  // The window over the screen's work area, the banner strip and the playing area in it.
  void LayoutWindow();
  // The package's banners in the strip over the playing area, or in a window-shape style those of the skin's
  // containers on the skin; the strip hidden when there are none.
  void PlaceBanners(uint32_t skinId = 0);
  // The window-shape skin at index (the first when out of range), and the window centred; a skin of another
  // kind leaves the window as it is. Raises when the skin's pictures cannot be read.
  void ApplySkin(int32_t index);
  TWindowStyle& Style() const { return *FStyle; }
  TSkinBackdrop* Backdrop() const { return FBackdrop; }
  // The work area less the window manager's frame: where the window's client area goes.
  QRect WorkAreaClient() const;
  // Fits the outer frame into the work area when the frame is new.
  void FitFrameToWorkArea();
  TBannerPanel* BannerPanel() const { return FBannerPanel; }
  // The session's progress: kind 0 begins, 1 steps, 2 ends.
  void ProgressHandler(int32_t kind, const std::string& text, int32_t percent);
  TKVBGVFormPlayer* SplashPlayer() const { return FSplashPlayer.get(); }
  // The progress window while one is open.
  TfrmProgressInfo* ProgressWindow() const { return FProgress.get(); }
  // A cut shorter than this many milliseconds shows no progress window, so that none flashes up and away.
  int ProgressWindowDelay = 150;

  static std::string FormatClock(int64_t seconds);

  // ---- commands
  // The command hook: the command id with its argument, from a menu entry, button, page or script (sender).
  void ExecuteCommand(void* sender, int32_t id, const TScriptParameter& parameter);
  // Menus of the package: the popup menu for the game and the menu bar.
  void BuildPopupMenu();
  void ApplyToolbarTheme();
  QMenu* PopupMenu() const { return FPopup; }
  // "Default", "Sentimox" (the look at start) or "Stripes".
  const std::string& ToolbarTheme() const { return FToolbarTheme; }
  void SetToolbarTheme(const std::string& name);
  // File dialogs (title, filter "Name (*.ext)|*.ext"); an empty result is a cancel. Tests answer them.
  std::function<std::string(const std::string& title, const std::string& filter)> AskOpenFileName;
  std::function<std::string(const std::string& title, const std::string& filter,
                            const std::string& extension)>
      AskSaveFileName;
  // Hands a file or a web address to the desktop; false when nothing there opens it. Tests answer it.
  std::function<bool(const QUrl& url)> OpenUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  // The filter the last save dialog was left on, counted from 0; tests set it with their answer.
  int SaveFilterIndex = 0;

  // Runs a dialog modally and returns its result (1 OK, 2 Cancel, 6 Yes); tests answer in its place.
  std::function<int(QDialog& dialog)> RunDialog;
  // Where the win dialog's Print writes a PDF when the system has no printer; empty: the documents folder.
  std::string PrintFileName;

  // Makes the browser of the page windows: the program's loads the HTML view module on first use.
  THtmlViewFactory MakeHtmlView;
  // The window of the package's pages once one was shown; null before.
  TfrmHTML* PageWindow() const { return FPage.get(); }

  // Called once the first game's first frame is on the screen.
  std::function<void()> OnFirstFrame;

protected:
  void closeEvent(QCloseEvent* event) override;
  // The window manager's frame becomes known once the window is mapped; each exposure of the native window
  // checks whether it is new, and the outer frame is then fitted.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // ---- creation, in its steps
  void FormCreate();
  void CreateSession();
  void CreateStatusBar();
  void CreatePlayingArea();
  // The package's window styles over the window's widgets.
  void CreateWindowStyle();
  void CreateMenus();
  // The file dialogs open in the documents folder.
  void InstallFileDialogs();
  QString DocumentsDirectory() const;
  // False when the game data could not be loaded (the error shown) or the program is to end.
  bool LoadGameData();
  void AttachProject();
  void RunStartActions();
  // The package services of the given program (its piece library beside it), with this window telling the
  // errors a load goes on from.
  TPackageServices PackageServices(const std::string& program);
  // The keeper of unfinished games for the package that was read.
  void KeepGames();
  void FormDestroy();
  // Writes the table when it changed; tell: a failure is shown.
  void SaveHighScores(bool tell);

  int RunModal(QDialog& dialog);
  void Terminate();
  // The close query: true when the window may close now.
  bool FormCloseQuery();

  // ---- the play flow's dialogs and window
  int32_t ChoosePicture(bool takeOnClose) override;
  std::string AskHighScoreName() override;
  std::optional<std::string> AskHighScoreNameOnPage() override;
  void HighScoresChanged() override;
  void ShowHighScores(int32_t level) override;
  void ShowResult(const TGameResult& result) override;
  TNextPicture AskNextPicture() override;
  bool AskPlayAgain() override;
  void SetStatus(int32_t panel, const std::string& text) override;
  void FillPlayingArea(TColor color) override;
  void ApplyPackageTitle() override;
  void ApplyPackageStyle() override;
  void HideWindow() override;
  void ShowWindow() override;
  void GameStarted() override;
  void RunActions(const TActionItem& actions) override;
  void CloseWindow() override;
  void EndProgram() override;

  // ---- commands; each takes the sender and the script item's parameter
  using TCommandHandler = void (TfrmMain::*)(void* sender, const TScriptParameter& parameter);
  struct TCommandEntry {
    TCommand Command;
    // Acts only while the session runs (neither paused nor stopped).
    bool RunningOnly;
    TCommandHandler Handler;
  };
  static const std::array<TCommandEntry, LastCommand> CommandTable;
  void OpenSavedGameCommand(void* sender, const TScriptParameter& parameter);
  void SaveGameCommand(void* sender, const TScriptParameter& parameter);
  void ExitCommand(void* sender, const TScriptParameter& parameter);
  void HelpCommand(void* sender, const TScriptParameter& parameter);
  // The product's information box, closed by OK or Escape.
  void AboutCommand(void* sender, const TScriptParameter& parameter);
  void ShowPreviewCommand(void* sender, const TScriptParameter& parameter);
  void AutoSolveCommand(void* sender, const TScriptParameter& parameter);
  void SoundCommand(void* sender, const TScriptParameter& parameter);
  void SelectSkinCommand(void* sender, const TScriptParameter& parameter);
  void OnePieceSolveCommand(void* sender, const TScriptParameter& parameter);
  // Commands 11 and 17: the platform opens the named file.
  void RunFileCommand(void* sender, const TScriptParameter& parameter);
  void HighScoresCommand(void* sender, const TScriptParameter& parameter);
  void PlayPictureCommand(void* sender, const TScriptParameter& parameter);
  // Command 13: a page of the package, modal while the start actions run, else beside the game.
  void ShowPageCommand(void* sender, const TScriptParameter& parameter);
  // A page window with this window's values for its placeholders.
  std::unique_ptr<TfrmHTML> MakePageWindow();
  // The clock, the picture, the player and the high-score list as the page's placeholders show them.
  void FillPageValues(TfrmHTML& page) const;
  // A page file named by the package, as a file name here.
  std::string PageFile(const std::string& packageName) const;
  // After a command: one that should close the page ends a page shown modally.
  void ClosePageAfterCommand(TCommand command);
  void NewGameCommand(void* sender, const TScriptParameter& parameter);
  void ExitNoConfirmCommand(void* sender, const TScriptParameter& parameter);
  void AutoSolveNoConfirmCommand(void* sender, const TScriptParameter& parameter);
  void StopFlagCommand(void* sender, const TScriptParameter& parameter);
  // The playing area as shown, to a BMP or (by the file's extension) a JPEG file.
  void SavePictureCommand(void* sender, const TScriptParameter& parameter);
  // A new game: this player with the package and a picture of the player's choice as its extra picture.
  void ExportGameCommand(void* sender, const TScriptParameter& parameter);
  void ChangeDifficultyCommand(void* sender, const TScriptParameter& parameter);
  void PauseResumeCommand(void* sender, const TScriptParameter& parameter);
  void SelectAllCommand(void* sender, const TScriptParameter& parameter);
  void DeselectAllCommand(void* sender, const TScriptParameter& parameter);
  void GhostCommand(void* sender, const TScriptParameter& parameter);
  void EdgesOnlyCommand(void* sender, const TScriptParameter& parameter);
  void NoCommand(void* sender, const TScriptParameter& parameter);
  // The product information box, closed by OK or Escape.
  void ShowAboutBox();
  // The state a check-mark command's entries show; nothing for commands without a check mark.
  std::optional<bool> TickState(int32_t id) const;
  // Every check-mark entry shows the state that holds.
  void UpdateTicks();
  // The kept view choices onto the running game, and the running game's choices into the store.
  void ApplyViewChoices();
  void RememberViewChoices();

  IMessageBoxes* FBoxesOverride;
  std::string FSavedGameAtStart;
  // The package's scripts run the window's commands through this; emptied once the exit actions ran, so
  // that nothing reaches a window on its way out.
  TScriptCommandRunner FRunScript;
  // The playing area's skin and engine outlive the session that draws with them.
  TKVGamesSkin FSkin;
  TKVGR32GraphicEngine FEngine{FSkin};
  std::unique_ptr<TPlayerServices> FPlatform;
  TGameDataLocator FLocator;
  std::unique_ptr<TKVJigsawApplication> FSession;
  THighScore FHighScores;
  // Why the table's file was not read; such a file is not written over.
  std::string FHighScoresRefused;
  std::unique_ptr<TPlayFlow> FFlow;
  // The unfinished game kept in the user's state folder; made once the package is known.
  std::unique_ptr<TGameKeeper> FKeeper;
  TKVCustomConfig* FViewStore = nullptr;
  std::unique_ptr<TfrmProgressInfo> FProgress;
  // The quiet start of a progress run: the window shows once the cut takes longer than a glance.
  int64_t FProgressBegun = -1;
  std::string FProgressText;
  TQtPaintBox* FPlayingArea = nullptr; // owned by the graphic engine
  TBannerPanel* FBannerPanel = nullptr;
  TSkinBackdrop* FBackdrop = nullptr; // the client area
  QVBoxLayout* FColumn = nullptr;     // its layout
  std::unique_ptr<TWindowStyle> FStyle;
  // The About and splash animations' players, made on first use.
  std::unique_ptr<TKVBGVFormPlayer> FAboutPlayer;
  std::unique_ptr<TKVBGVFormPlayer> FSplashPlayer;
  std::array<QLabel*, 4> FStatus{};
  TMenuBuilder FMenuEntries{FRunScript};
  QMenu* FPopup = nullptr;
  std::string FToolbarTheme;
  std::unique_ptr<IPopupMenu> FPopupSeam; // the engine's view of FPopup
  int32_t FCurrentSkin = 0;
  // The frame the window manager draws around the window, as last fitted into the work area.
  QMargins FFrameMargins;
  // HTML pages shown while the start actions run are modal.
  bool FRunningStartActions = false;
  // Set by commands whose effect should close an open HTML page.
  bool FCommandFromWindow = false;
  // The package's pages, made on first use and kept.
  std::unique_ptr<TfrmHTML> FPage;
  // The page is shown modally and its command loop waits for it.
  bool FPageModal = false;
  bool FFirstFrameReported = false;
};

} // namespace kv
