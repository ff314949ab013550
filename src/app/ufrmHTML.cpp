#include "app/ufrmHTML.h"

#include "platform/uCp1252.h"
#include "platform/uQtPlatform.h"
#include "script/uHtmlPage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <filesystem>

namespace kv {

namespace {

// A package text as it goes into the page's HTML.
std::string PageHtml(const std::string& packageText) {
  return QtText(packageText).toHtmlEscaped().toStdString();
}

TPlaceholders Escaped(TPlaceholders values) {
  for (auto& [placeholder, value] : values) value = PageHtml(value);
  return values;
}

// The browser's texts (UTF-8) as the package's.
TPageClick PackageClick(TPageClick click) {
  for (std::string* text : {&click.Tag, &click.Href, &click.Target, &click.Name, &click.Type,
                            &click.ParentTag, &click.ParentHref, &click.ParentTarget, &click.EnteredName})
    *text = Utf8ToCp1252(*text);
  return click;
}

} // namespace

TfrmHTML::TfrmHTML(std::unique_ptr<IHtmlView> view, QWidget* parent)
    : QDialog(parent), FView(std::move(view)) {
  setWindowTitle("HTML");
  resize(600, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&FView->Widget());
  FView->BeforeNavigate = [this](const std::string& url) { return BeforeNavigate(url); };
  FView->OnLoaded = [this] { Loaded(); };
  FView->OnClick = [this](const TPageClick& click) { Clicked(click); };
}

// The view is released before the window's children: its widget leaves the window as it goes.
TfrmHTML::~TfrmHTML() = default;

void TfrmHTML::ShowPage(const std::string& fileName) {
  FEnteredName.clear();
  FView->Navigate(fileName);
}

bool TfrmHTML::BeforeNavigate(const std::string& url) {
  std::error_code error;
  if (url == "about:blank" || std::filesystem::is_regular_file(url, error)) return true;
  FView->LoadHtml(QtText(ErrorPageHtml(Utf8ToCp1252(url))).toStdString());
  return false;
}

void TfrmHTML::Loaded() {
  TPlaceholders values;
  if (HighScore) values = Escaped(HighScorePlaceholders(*HighScore, Level));
  const TPlaceholders current = Escaped(CurrentPlaceholders(TimerCount, CurrentBitmapName, CurrentName));
  values.insert(values.end(), current.begin(), current.end());
  FView->Prepare(values, [this](const TPageFacts& facts) { Prepared(facts); });
}

void TfrmHTML::Prepared(const TPageFacts& facts) {
  const QRect screenArea = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry();
  const TPageSizing sizing =
      SizePageWindow(facts.ScrollWidth, facts.ScrollHeight, width(), height(), facts.ClientWidth,
                     facts.ClientHeight, screenArea.width(), screenArea.height());
  // A page that needs a larger window grows it about its centre.
  const QPoint centre = geometry().center();
  if (sizing.Width != width() || sizing.Height != height()) {
    resize(sizing.Width, sizing.Height);
    move(centre - QPoint(sizing.Width / 2, sizing.Height / 2));
  }
  FView->HideOverflow(sizing.HideHorizontalScroll, sizing.HideVerticalScroll);
  if (!facts.Title.empty()) setWindowTitle(QString::fromStdString(facts.Title));
  ++FPreparedCount;
  if (OnComplete) OnComplete();
}

void TfrmHTML::Clicked(const TPageClick& click) {
  const TPageClick packageClick = PackageClick(click);
  FEnteredName = packageClick.EnteredName;
  if (!MapPageClick(packageClick, FItem)) return;
  if (CustomExecuteEvent) {
    CustomExecuteEvent(*this, FItem);
    return;
  }
  if (FItem.ID == -1)
    reject();
  else if (RunCommand)
    RunCommand(FItem);
}

} // namespace kv
