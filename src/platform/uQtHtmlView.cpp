#include "platform/uQtHtmlView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <stdexcept>
#include <unistd.h>

namespace kv {

namespace {

// Runs in the script world of the program, apart from the page's scripts: clicks on links, buttons, pictures
// in links and input buttons are cancelled and reported with what the page window needs to know.
constexpr const char* ClickScript = R"JS(
(function () {
  var sink = null;
  new QWebChannel(qt.webChannelTransport, function (channel) { sink = channel.objects.sink; });
  function attribute(element, name) {
    return element && element.getAttribute ? (element.getAttribute(name) || '') : '';
  }
  function enteredName() {
    var inputs = document.getElementsByTagName('input');
    for (var i = 0; i < inputs.length; ++i) {
      var type = (inputs[i].getAttribute('type') || 'text').toLowerCase();
      if (type === 'text' && inputs[i].name === 'HIGHSCORE_ENTRY_NAME') return inputs[i].value;
    }
    return '';
  }
  function entryForm() {
    var forms = document.getElementsByTagName('form');
    for (var i = 0; i < forms.length; ++i)
      if (attribute(forms[i], 'action') === 'ACT_NEW_HIGHSCORE_ENTRY') return true;
    return false;
  }
  function describe(element) {
    var parent = element.parentElement;
    return {
      tag: element.tagName, href: element.tagName === 'A' ? element.href : '',
      target: attribute(element, 'target'), name: attribute(element, 'name'), type: attribute(element, 'type'),
      parentTag: parent ? parent.tagName : '',
      parentHref: parent && parent.tagName === 'A' ? parent.href : '',
      parentTarget: attribute(parent, 'target'),
      newHighScoreForm: entryForm(), enteredName: enteredName()
    };
  }
  function isButtonInput(element) {
    var type = (element.getAttribute('type') || 'text').toLowerCase();
    return type === 'submit' || type === 'button' || type === 'image' || type === 'reset';
  }
  // The element a click is about: a link, button or input button, a picture in a link; text inside a link
  // or button counts as that link or button.
  function clicked(target) {
    var element = target.nodeType === 1 ? target : target.parentElement;
    if (!element) return null;
    var tag = element.tagName;
    if (tag === 'A' || tag === 'BUTTON' || (tag === 'INPUT' && isButtonInput(element))) return element;
    if (tag === 'IMG' && element.parentElement && element.parentElement.tagName === 'A') return element;
    if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return null;
    return element.closest('a, button');
  }
  document.addEventListener('click', function (event) {
    var element = clicked(event.target);
    if (!element) return;
    event.preventDefault();
    if (sink) sink.click(JSON.stringify(describe(element)));
  }, true);
  // Return in the name field sends the form: as its button would.
  document.addEventListener('submit', function (event) {
    event.preventDefault();
    if (sink && attribute(event.target, 'action') === 'ACT_NEW_HIGHSCORE_ENTRY')
      sink.click(JSON.stringify({tag: 'INPUT', type: 'submit', newHighScoreForm: true,
                                 enteredName: enteredName()}));
  }, true);
})();
)JS";

// Fills placeholders into every body, then measures the page.
constexpr const char* PrepareScript = R"JS(
(function (values) {
  var bodies = document.getElementsByTagName('body');
  for (var i = 0; i < bodies.length; ++i) {
    var html = bodies[i].innerHTML, changed = false;
    for (var j = 0; j < values.length; ++j)
      if (html.indexOf(values[j][0]) >= 0) { html = html.split(values[j][0]).join(values[j][1]); changed = true; }
    if (changed) bodies[i].innerHTML = html;
  }
  var body = document.body;
  return {title: document.title, scrollWidth: body ? body.scrollWidth : 0,
          scrollHeight: body ? body.scrollHeight : 0, clientWidth: window.innerWidth,
          clientHeight: window.innerHeight};
})
)JS";

bool LocalScheme(const QString& scheme) {
  return scheme == "file" || scheme == "data" || scheme == "blob" || scheme == "qrc" || scheme == "about";
}

// Nothing leaves the process: any request that is not for local content is blocked, whatever asked for it.
class TLocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!LocalScheme(info.requestUrl().scheme())) info.block(true);
  }
};

class TGuardedPage : public QWebEnginePage {
public:
  TGuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}
  std::function<bool(const std::string&)> BeforeNavigate;
  // The next data: navigation is the view's own text.
  bool OwnTextPending = false;

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    const QString scheme = url.scheme();
    if (scheme == "data" && OwnTextPending && isMainFrame) {
      OwnTextPending = false;
      return true;
    }
    if (url.toString() == "about:blank") return true;
    if (!isMainFrame) return scheme == "file" && QFileInfo(url.toLocalFile()).isFile();
    // Clicks on links and buttons never get here: they run commands. What does is a page's own script
    // moving on, and it may go to another local page.
    const std::string address = (scheme == "file" ? url.toLocalFile() : url.toString()).toStdString();
    const bool accepted = BeforeNavigate ? BeforeNavigate(address) : true;
    return accepted && scheme == "file";
  }
};

// The browser's own settings for pages that come from whoever made the package.
void PrepareEngine() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  // The browser's sandbox refuses to start for root; the game should still show its pages there.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Real-time connections would reach the network without a request the interceptor sees.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --webrtc-ip-handling-policy=disable_non_proxied_udp --force-webrtc-ip-handling-policy";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

QString ChannelScript() {
  QFile file(":/qtwebchannel/qwebchannel.js");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

std::string Text(const QJsonObject& object, const char* key) {
  return object.value(key).toString().toStdString();
}

TPageClick ClickOf(const QString& json) {
  const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
  TPageClick click;
  click.Tag = Text(object, "tag");
  click.Href = Text(object, "href");
  click.Target = Text(object, "target");
  click.Name = Text(object, "name");
  click.Type = Text(object, "type");
  click.ParentTag = Text(object, "parentTag");
  click.ParentHref = Text(object, "parentHref");
  click.ParentTarget = Text(object, "parentTarget");
  click.NewHighScoreForm = object.value("newHighScoreForm").toBool();
  click.EnteredName = Text(object, "enteredName");
  return click;
}

class TQtHtmlView : public IHtmlView {
public:
  explicit TQtHtmlView(QWidget* parent)
      : FSink([this](const QString& json) {
          if (OnClick) OnClick(ClickOf(json));
        }),
        FPage(std::make_unique<TGuardedPage>(&FProfile, nullptr)), FView(parent) {
    FProfile.setUrlRequestInterceptor(&FInterceptor);
    FProfile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    FChannel.registerObject("sink", &FSink);
    FPage->setWebChannel(&FChannel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName("jigsaw-clicks");
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(ChannelScript() + ClickScript);
    FPage->scripts().insert(script);
    FPage->BeforeNavigate = [this](const std::string& url) {
      return BeforeNavigate ? BeforeNavigate(url) : true;
    };
    QObject::connect(FPage.get(), &QWebEnginePage::loadFinished, &FView, [this](bool ok) {
      if (ok && OnLoaded) OnLoaded();
    });
    FView.setPage(FPage.get());
    FView.setContextMenuPolicy(Qt::NoContextMenu);
  }

  ~TQtHtmlView() override { *FAlive = false; }

  QWidget& Widget() override { return FView; }

  void Navigate(const std::string& fileName) override {
    const QString name = QString::fromStdString(fileName);
    FPage->setUrl(name == "about:blank" ? QUrl(name) : QUrl::fromLocalFile(name));
  }

  void LoadHtml(const std::string& html) override {
    // Queued: the view may be asked from inside its own navigation.
    QMetaObject::invokeMethod(
        &FView,
        [this, text = QString::fromStdString(html)] {
          FPage->OwnTextPending = true;
          FPage->setHtml(text);
        },
        Qt::QueuedConnection);
  }

  void Prepare(const TPlaceholders& values, std::function<void(const TPageFacts&)> done) override {
    QJsonArray pairs;
    for (const auto& [placeholder, value] : values)
      pairs.append(QJsonArray{QString::fromStdString(placeholder), QString::fromStdString(value)});
    const QString call = QString(PrepareScript) + "(" +
                         QString::fromUtf8(QJsonDocument(pairs).toJson(QJsonDocument::Compact)) + ")";
    FPage->runJavaScript(call, QWebEngineScript::ApplicationWorld,
                         [done, alive = FAlive](const QVariant& result) {
                           // A page going away may still answer; nobody is listening then.
                           if (!*alive) return;
                           const QVariantMap map = result.toMap();
                           TPageFacts facts;
                           facts.Title = map.value("title").toString().toStdString();
                           facts.ScrollWidth = map.value("scrollWidth").toInt();
                           facts.ScrollHeight = map.value("scrollHeight").toInt();
                           facts.ClientWidth = map.value("clientWidth").toInt();
                           facts.ClientHeight = map.value("clientHeight").toInt();
                           done(facts);
                         });
  }

  void HideOverflow(bool horizontal, bool vertical) override {
    QString script = "if (document.body) {";
    if (horizontal) script += "document.body.style.overflowX = 'hidden';";
    if (vertical) script += "document.body.style.overflowY = 'hidden';";
    FPage->runJavaScript(script + "}", QWebEngineScript::ApplicationWorld);
  }

private:
  // Made in this order and released in the reverse: the view before its page, the page before its profile.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  QWebEngineProfile FProfile; // off the record: nothing of a page is kept on disk
  TLocalOnlyInterceptor FInterceptor;
  THtmlClickSink FSink;
  QWebChannel FChannel;
  std::unique_ptr<TGuardedPage> FPage;
  QWebEngineView FView;
};

} // namespace

std::unique_ptr<IHtmlView> MakeQtHtmlView(QWidget* parent) {
  // Without shared contexts the browser ends the whole program on a display with OpenGL.
  if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts) &&
      QGuiApplication::platformName() != "offscreen")
    throw std::runtime_error("HTML pages cannot be shown: the program did not prepare for its browser.");
  PrepareEngine();
  return std::make_unique<TQtHtmlView>(parent);
}

} // namespace kv

extern "C" void JigsawMakeHtmlView(std::unique_ptr<kv::IHtmlView>& view, QWidget* parent) {
  view = kv::MakeQtHtmlView(parent);
}
