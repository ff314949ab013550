#include "script/uHtmlPage.h"

#include "core/uKVErrors.h"
#include "data/uFormatClock.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace kv {

namespace {

// Command numbers of the main window that pages run.
constexpr int32_t kClosePage = -1, kNothing = 0, kOpenSaved = 1, kExit = 3, kAbout = 5, kOpenWithDesktop = 11,
                  kPlayPicture = 14, kNewGame = 15, kExitNoConfirm = 16, kRunShown = 17;

void SetText(TScriptItem& item, int32_t id, std::string_view text) {
  item.ID = id;
  item.Parameter.Clear();
  item.Parameter.AddText(text);
}

} // namespace

void MapPageAction(std::string_view text, std::string_view target, TScriptItem& item) {
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  struct TSimple {
    std::string_view Name;
    int32_t ID;
  };
  static constexpr TSimple simple[] = {
      {"ACT_CLOSE", kClosePage},    {"ACT_NONE", kNothing},
      {"ACT_EXIT_APP", kExit},      {"ACT_EXIT_APP_NO_CONFIRM", kExitNoConfirm},
      {"ACT_ABOUT_DLG", kAbout},    {"ACT_NEW_GAME", kNewGame},
      {"ACT_LOAD_GAME", kOpenSaved}};
  for (const TSimple& entry : simple)
    if (name == entry.Name) {
      item.ID = entry.ID;
      return;
    }
  if (name == "ACT_EXECUTE_APP") {
    SetText(item, kRunShown, target);
    return;
  }
  if (const std::size_t play = name.find("ACT_PLAY_"); play != std::string_view::npos) {
    const std::string_view digits = name.substr(play + 9);
    int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      item.ID = kNothing;
      return;
    }
    item.ID = kPlayPicture;
    item.Parameter.Clear();
    item.Parameter.AddInteger(number);
    return;
  }
  SetText(item, kOpenWithDesktop, text);
}

bool MapPageClick(const TPageClick& click, TScriptItem& item) {
  if (click.Tag == "A") {
    MapPageAction(click.Href, click.Target, item);
    return true;
  }
  if (click.Tag == "BUTTON") {
    MapPageAction(click.Name, click.Type, item);
    return true;
  }
  if (click.Tag == "IMG" && click.ParentTag == "A") {
    MapPageAction(click.ParentHref, click.ParentTarget, item);
    return true;
  }
  const bool inputButton = click.Tag == "INPUT" && (click.Type == "button" || click.Type == "submit");
  if (inputButton && click.NewHighScoreForm) {
    item.ID = kRunShown;
    return true;
  }
  return false;
}

std::string ReplaceAll(std::string text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty()) return text;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

TPlaceholders HighScorePlaceholders(const THighScore& table, uint8_t level) {
  TPlaceholders values;
  for (int32_t n = 0; n < THighScore::TablePositions; ++n) {
    const THighScoreData entry = table.GetEntry(level, n);
    const bool empty = entry.Time == -1;
    const std::string number = std::to_string(n);
    values.emplace_back("HIGHSCORE_NAME_" + number, empty || entry.Name.empty() ? " " : entry.Name);
    values.emplace_back("HIGHSCORE_TIME_" + number, empty ? " " : FormatClock(entry.Time));
  }
  return values;
}

TPlaceholders CurrentPlaceholders(int32_t seconds, std::string_view pictureName,
                                  std::string_view playerName) {
  return {{"CURRENT_TIME", FormatClock(seconds)},
          {"CURRENT_BITMAP_NAME", std::string(pictureName)},
          {"CURRENT_NAME", std::string(playerName)}};
}

std::string FillPlaceholders(std::string text, const TPlaceholders& values) {
  for (const auto& [placeholder, value] : values) text = ReplaceAll(std::move(text), placeholder, value);
  return text;
}

std::string FillHighScores(std::string text, const THighScore& table, uint8_t level) {
  return FillPlaceholders(std::move(text), HighScorePlaceholders(table, level));
}

std::string FillCurrentValues(std::string text, int32_t seconds, std::string_view pictureName,
                              std::string_view playerName) {
  return FillPlaceholders(std::move(text), CurrentPlaceholders(seconds, pictureName, playerName));
}

TPageSizing SizePageWindow(int32_t scrollWidth, int32_t scrollHeight, int32_t windowWidth,
                           int32_t windowHeight, int32_t clientWidth, int32_t clientHeight,
                           int32_t screenWidth, int32_t screenHeight) {
  TPageSizing sizing{windowWidth, windowHeight, false, false};
  if (scrollWidth >= screenWidth)
    sizing.Width = screenWidth;
  else if (windowWidth < scrollWidth)
    sizing.Width = scrollWidth;
  if (scrollHeight >= screenHeight)
    sizing.Height = screenHeight;
  else if (windowHeight < scrollHeight)
    sizing.Height = scrollHeight;
  sizing.HideHorizontalScroll = scrollWidth < clientWidth;
  sizing.HideVerticalScroll = scrollHeight < clientHeight;
  return sizing;
}

std::string ErrorPageHtml(std::string_view url) {
  // The address is shown as text: one that holds markup must not become part of the page.
  std::string shown;
  for (const char c : url) switch (c) {
    case '&':
      shown += "&amp;";
      break;
    case '<':
      shown += "&lt;";
      break;
    case '>':
      shown += "&gt;";
      break;
    case '"':
      shown += "&quot;";
      break;
    default:
      shown += c;
    }
  return "<html><head><title>Error Loading</title></head><body>URL:<b>" + shown +
         "</b> cannot be found.</body></html>";
}

namespace {

// Elements separated by commas or blanks; double quotes group one that holds either.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> elements;
  std::string current;
  bool quoted = false, started = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      started = true;
    } else if (!quoted && (c == ',' || c == ' ' || c == '\t')) {
      // Blanks around a comma separate nothing more.
      if (started) elements.push_back(std::move(current));
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) elements.push_back(std::move(current));
  return elements;
}

int32_t ToInteger(const std::string& text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

} // namespace

TPageRequest ParsePageRequest(std::string_view text) {
  const std::vector<std::string> elements = SplitList(text);
  TPageRequest request;
  if (elements.empty()) return request;
  request.File = elements[0];
  if (elements.size() == 3) {
    request.Width = ToInteger(elements[1]);
    request.Height = ToInteger(elements[2]);
  }
  return request;
}

std::string PageFileName(const std::string& file, const std::string& baseFolder) {
  // A name that is absolute here, or in the drive form packages made elsewhere use, is kept.
  if (file.empty() || file.front() == '/' || file.find(":\\") != std::string::npos) return file;
  // Packages made on Windows separate folders with backslashes.
  std::string relative = file;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  if (baseFolder.empty()) return relative;
  return baseFolder.back() == '/' ? baseFolder + relative : baseFolder + "/" + relative;
}

} // namespace kv
