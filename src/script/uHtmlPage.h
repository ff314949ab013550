// What an HTML page of the package does, worked out without the browser: the command a click on a link or
// button runs, the placeholders filled into the page's text, the page window's size and scroll bars, the
// error page for a missing file, and the page command's parameter. The page window asks its browser for the
// page's elements and text and applies what these give.
#pragma once

#include "data/uHighScore.h"
#include "data/uScriptAction.h"
#include "platform/uHtmlView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The command of a page's link address or button name, by the part after its last "/": the ACT_ names,
// ACT_PLAY_ with a picture number, and any other text opened by the desktop (11). The parameters stay as the
// previous click left them unless the command takes its own; target is the link's target attribute (a
// button's type) that ACT_EXECUTE_APP opens. ID -1 closes the page; 0 runs nothing.
void MapPageAction(std::string_view text, std::string_view target, TScriptItem& item);

// Fills item for the click and says whether it names something to run: links, buttons, pictures inside a
// link and the input buttons of a name-entry form do; a click on anything else runs nothing (and does not
// run the previous click's command again).
bool MapPageClick(const TPageClick& click, TScriptItem& item);

// Every occurrence of placeholder replaced by value, from left to right; a value that holds the placeholder
// is not replaced again.
std::string ReplaceAll(std::string text, std::string_view placeholder, std::string_view value);
// The placeholders of the high-score list of level, and of the current game, in their order.
TPlaceholders HighScorePlaceholders(const THighScore& table, uint8_t level);
TPlaceholders CurrentPlaceholders(int32_t seconds, std::string_view pictureName, std::string_view playerName);
std::string FillPlaceholders(std::string text, const TPlaceholders& values);
// HIGHSCORE_NAME_n and HIGHSCORE_TIME_n for n = 0..9 from the list of level: the name and "hh:mm:ss", a
// single space for an empty entry.
std::string FillHighScores(std::string text, const THighScore& table, uint8_t level);
// CURRENT_TIME ("hh:mm:ss" of seconds), CURRENT_BITMAP_NAME and CURRENT_NAME.
std::string FillCurrentValues(std::string text, int32_t seconds, std::string_view pictureName,
                              std::string_view playerName);

struct TPageSizing {
  int32_t Width = 0, Height = 0; // the window's new size
  bool HideHorizontalScroll = false, HideVerticalScroll = false;
};
// The page window for a body of scrollWidth x scrollHeight: as large as the page up to the screen, never
// smaller than it is; no scroll bar in a direction the page fits.
TPageSizing SizePageWindow(int32_t scrollWidth, int32_t scrollHeight, int32_t windowWidth,
                           int32_t windowHeight, int32_t clientWidth, int32_t clientHeight,
                           int32_t screenWidth, int32_t screenHeight);

// What is shown instead of a page file that does not exist.
std::string ErrorPageHtml(std::string_view url);

// The page command's text: the page file, and the window's size when the list has exactly three elements.
// Elements are separated by commas or blanks; double quotes group one that holds either. Raises EConvertError
// when the size is not a decimal number.
struct TPageRequest {
  std::string File;
  std::optional<int32_t> Width, Height;
};
TPageRequest ParsePageRequest(std::string_view text);
// A page file named in the package, made absolute against the base folder; an absolute name is kept.
std::string PageFileName(const std::string& file, const std::string& baseFolder);

} // namespace kv
