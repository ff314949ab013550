// The embedded browser the page window shows the package's HTML pages in, as the window needs it: navigate,
// load a text, fill placeholders, measure, and report clicks and loads. Texts are UTF-8 here; the page window
// converts the package's texts. The program's view is Qt WebEngine, in a module loaded on first use; tests
// put a scripted view in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace kv {

// Placeholders with their values, in the order they are filled in.
using TPlaceholders = std::vector<std::pair<std::string, std::string>>;

// One click on a page, as the browser reports it: the element clicked and, for a picture, the link around it.
struct TPageClick {
  std::string Tag;          // upper case: "A", "BUTTON", "IMG", "INPUT", ...
  std::string Href, Target; // of a link
  std::string Name, Type;   // of a button or input
  std::string ParentTag;    // of the element's parent
  std::string ParentHref, ParentTarget;
  // The page has a form whose action is "ACT_NEW_HIGHSCORE_ENTRY".
  bool NewHighScoreForm = false;
  // The value of the page's first text input named "HIGHSCORE_ENTRY_NAME" when it was clicked.
  std::string EnteredName;
};

// What the page window sizes itself by, measured once the placeholders are in.
struct TPageFacts {
  std::string Title;
  int32_t ScrollWidth = 0, ScrollHeight = 0; // of the body
  int32_t ClientWidth = 0, ClientHeight = 0; // of the view
};

class IHtmlView {
public:
  virtual ~IHtmlView() = default;
  // The widget to place in the page window.
  virtual QWidget& Widget() = 0;
  // Shows a local file (an absolute name) or "about:blank".
  virtual void Navigate(const std::string& fileName) = 0;
  // Shows a document made from the text.
  virtual void LoadHtml(const std::string& html) = 0;
  // Fills the placeholders into every body of the shown document (values are HTML already), then measures it.
  virtual void Prepare(const TPlaceholders& values, std::function<void(const TPageFacts&)> done) = 0;
  virtual void HideOverflow(bool horizontal, bool vertical) = 0;

  // Before each navigation of the top-level document: false cancels it. Nothing but local files and the
  // window's own texts is ever shown, whatever this answers.
  std::function<bool(const std::string& url)> BeforeNavigate;
  // The top-level document is complete; once for each.
  std::function<void()> OnLoaded;
  // A click on a link, button or picture; its default action is cancelled, so the page never navigates.
  std::function<void(const TPageClick& click)> OnClick;
};

// Makes a view with the given Qt parent (may be null). Raises with the reason when no view can be made.
using THtmlViewFactory = std::function<std::unique_ptr<IHtmlView>(QWidget* parent)>;

} // namespace kv

// The entry point of the module that holds the program's view.
extern "C" void JigsawMakeHtmlView(std::unique_ptr<kv::IHtmlView>& view, QWidget* parent);
