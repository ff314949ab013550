// The window of the package's HTML pages: a page is shown with its placeholders filled in (the clock, the
// picture, the player, the high-score list), the window sized to it and captioned with its title, and a click
// on a link or button runs a command instead of navigating. The browser is an IHtmlView.
#pragma once

#include "data/uScriptAction.h"
#include "platform/uHtmlView.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kv {

class THighScore;

class TfrmHTML : public QDialog {
public:
  // The window keeps the view.
  explicit TfrmHTML(std::unique_ptr<IHtmlView> view, QWidget* parent = nullptr);
  ~TfrmHTML() override;

  // What the placeholders show; texts in Windows-1252.
  const THighScore* HighScore = nullptr;
  uint8_t Level = 0;
  int32_t TimerCount = 0;
  std::string CurrentBitmapName;
  std::string CurrentName;

  // Runs the command of a click (any ID but -1, which closes the page).
  std::function<void(const TScriptItem& item)> RunCommand;
  // Replaces the window's own handling of clicks when set.
  std::function<void(TfrmHTML& sender, TScriptItem& item)> CustomExecuteEvent;
  // A page has been prepared.
  std::function<void()> OnComplete;

  // Shows a page file (an absolute name); one that does not exist shows the error page.
  void ShowPage(const std::string& fileName);
  // The name typed into the name-entry page's field as it stood at the last click (Windows-1252).
  const std::string& GetEnteredName() const { return FEnteredName; }
  IHtmlView& View() { return *FView; }
  // How many pages have been prepared so far.
  int PreparedCount() const { return FPreparedCount; }

private:
  bool BeforeNavigate(const std::string& url);
  void Loaded();
  void Prepared(const TPageFacts& facts);
  void Clicked(const TPageClick& click);

  std::unique_ptr<IHtmlView> FView;
  // Reused from click to click: parameters a click does not replace stay as the previous one left them.
  TScriptItem FItem;
  std::string FEnteredName;
  int FPreparedCount = 0;
};

} // namespace kv
