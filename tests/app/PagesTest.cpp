// The package's HTML pages in the real browser: a start page shown by the start actions waits for the
// player, and a click on a picture link plays that picture and ends the page; a page beside the game fills
// its placeholders, sizes its window and runs its links as commands without navigating, staying until a game
// starts or the page closes itself; the name-entry page hands the typed
// name to the high-score table; and no page reaches the network, whatever it tries.
#include "AppFixtures.h"
#include "PageFixtures.h"

#include "app/ufrmHTML.h"
#include "data/uHighScore.h"
#include "platform/uHeadlessPlatform.h"
#include "platform/uQtPlatform.h"
#include "support/ImageFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QScreen>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>

using kv::TfrmMain;
using namespace kvapptest;

namespace {

std::unique_ptr<kv::TJigsawProject2> Pictures(int count) {
  std::unique_ptr<kv::TJigsawProject2> project = NewProject("Pages");
  for (int i = 0; i < count; ++i) {
    kv::TBMPData& picture = project->AddPicture(0, static_cast<uint32_t>(i + 1));
    picture.Data = kv::TMemoryStream(kvtest::MakePhotoJpeg(400 - 40 * i, 300, 5 + i, 85));
    picture.Name = "Picture " + std::to_string(i);
  }
  project->PictureChoiceMode = 1;
  project->NoRotation = 1;
  project->NumPiecesMin = 25;
  project->NumPiecesMax = 50;
  for (kv::TPictureSettings& settings : project->PictureSettings) {
    settings.NumPiecesMin = 25;
    settings.NumPiecesMax = 50;
  }
  return project;
}

void WritePage(const kvtest::TempDir& dir, const std::string& name, const std::string& html) {
  const std::filesystem::path file = std::filesystem::path(dir.path()) / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << html;
}

kv::TScriptParameter Integer(int32_t value) {
  kv::TScriptParameter parameter;
  parameter.AddInteger(value);
  return parameter;
}

kv::TScriptParameter Text(const std::string& text) {
  kv::TScriptParameter parameter;
  parameter.AddText(text);
  return parameter;
}

// A click of the mouse in the middle of the element the selector finds, as the player makes it.
bool ClickElement(kv::TfrmHTML& page, const QString& selector) {
  const QVariantList centre =
      Script(page,
             "(function () { var r = document.querySelector('" + selector +
                 "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
          .toList();
  if (centre.size() != 2) return false;
  QWidget* input = WebView(page)->focusProxy();
  if (!input) return false;
  const QPoint point(centre[0].toInt(), centre[1].toInt());
  QTest::mouseMove(input, point);
  QTest::mouseClick(input, Qt::LeftButton, {}, point);
  return true;
}

kv::TfrmHTML* ShownPage() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* page = dynamic_cast<kv::TfrmHTML*>(top); page && page->isVisible()) return page;
  return nullptr;
}

} // namespace

class PagesTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    Boxes = std::make_unique<kv::TScriptedMessageBoxes>();
    State = std::make_unique<TStateFolder>();
    qputenv("HOME", QByteArray::fromStdString(Home.path().string()));
    std::filesystem::remove(kv::QtDocumentsFolder() + "/JigsawHighScore.dat");
  }

  // The start actions show the start page and wait for it; the player's click on the third picture's link
  // plays that picture, the page goes and the game's window shows.
  void aStartPageWaitsAndAPictureLinkPlaysThatPicture() {
    const kvtest::TempDir dir;
    WritePage(
        dir, "pages/start.html",
        "<html><head><title>Choose</title></head><body><p id=now>Now: CURRENT_BITMAP_NAME</p>"
        "<a id=p0 href='ACT_PLAY_0'>first</a> <a id=p2 href='ACT_PLAY_2'><b>third</b></a></body></html>");
    std::unique_ptr<kv::TJigsawProject2> project = Pictures(3);
    kv::TScriptItem& show = project->StartActions.AddScript();
    show.ID = 13;
    show.Parameter = Text("pages/start.html");
    const std::string file = SavePackage(*project, dir, "start.kvj");

    // The window is still being made while its start actions wait on the page.
    QString shownText, caption;
    bool modal = false, clicked = false;
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, [&] {
      kv::TfrmHTML* page = ShownPage();
      if (!page || page->PreparedCount() < 1 || clicked) return;
      driver.stop();
      clicked = true;
      shownText = BodyText(*page);
      caption = page->windowTitle();
      modal = page->isModal();
      ClickElement(*page, "#p2 b");
    });
    driver.start();
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
      if (kv::TfrmHTML* page = ShownPage()) page->reject();
    });
    giveUp.start(60000);

    TfrmMain window(Self(), {file}, Boxes.get());
    QVERIFY(clicked);
    QVERIFY(modal);
    QCOMPARE(caption, QString("Choose"));
    QVERIFY2(shownText.contains("Now: Picture 0"), qPrintable(shownText));
    QCOMPARE(window.Flow().CurrentPicture(), 2);
    QVERIFY(window.PageWindow());
    QVERIFY(!window.PageWindow()->isVisible());
    QVERIFY(window.isVisible());
    QVERIFY(window.Session().Board());
  }

  // A page beside the game: its placeholders filled (every occurrence), its window captioned, sized to a
  // page larger than itself and centred; a link that is no command goes to the desktop without the page
  // leaving; ACT_CLOSE closes it; a page that does not exist shows the error page.
  void aPageBesideTheGameShowsTheValuesAndRunsItsLinks() {
    const kvtest::TempDir dir;
    WritePage(
        dir, "pages/scores.html",
        "<html><head><title>Best times</title></head><body style='margin:0'>"
        "<div style='width:700px;height:450px'>"
        "<p id=first>HIGHSCORE_NAME_0 HIGHSCORE_TIME_0</p><p id=last>[HIGHSCORE_NAME_9|HIGHSCORE_TIME_9]</p>"
        "<p>CURRENT_TIME and again CURRENT_TIME for CURRENT_NAME</p>"
        "<a id=away href='https://example.org/more'>more</a> <a id=close href='ACT_CLOSE'>close</a>"
        "</div></body></html>");
    const std::string file = SavePackage(*Pictures(1), dir, "scores.kvj");
    TfrmMain window(Self(), {file}, Boxes.get());
    std::vector<QUrl> opened;
    window.OpenUrl = [&](const QUrl& url) {
      opened.push_back(url);
      return true;
    };
    window.HighScores().Add({"Ada <b>", 3725, 0});
    window.Locator().PlayerName = "Grace";
    window.Session().SetClock(3725);

    window.ExecuteCommand(nullptr, 13, Text("pages/scores.html,500,300"));
    kv::TfrmHTML* page = window.PageWindow();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QVERIFY(!page->isModal());
    QVERIFY(WaitPrepared(*page, 1));
    const QString text = BodyText(*page);
    // A name is text on the page, never markup.
    QVERIFY2(text.contains("Ada <b> 01:02:05"), qPrintable(text));
    QVERIFY2(text.contains("[ | ]"), qPrintable(text));
    QVERIFY2(text.contains("01:02:05 and again 01:02:05 for Grace"), qPrintable(text));
    QCOMPARE(page->windowTitle(), QString("Best times"));
    // The page is larger than the size asked for: the window grows to it, about the screen's centre.
    QVERIFY2(page->width() >= 700 && page->height() >= 450,
             qPrintable(QString("%1 x %2").arg(page->width()).arg(page->height())));
    const QRect screen = page->screen()->geometry();
    // Within the window manager's frame.
    QVERIFY(std::abs(page->geometry().center().x() - screen.center().x()) <= 8);

    const QString address = Script(*page, "location.href").toString();
    QVERIFY(ClickElement(*page, "#away"));
    QTRY_COMPARE(opened.size(), std::size_t{1});
    QCOMPARE(opened.front().toString(), QString("https://example.org/more"));
    QTest::qWait(200);
    QCOMPARE(Script(*page, "location.href").toString(), address);
    QVERIFY(page->isVisible());

    QVERIFY(ClickElement(*page, "#close"));
    QTRY_VERIFY(!page->isVisible());

    // A new game takes a page beside the game away.
    window.ExecuteCommand(nullptr, 13, Text("pages/scores.html"));
    QVERIFY(page->isVisible());
    QVERIFY(WaitPrepared(*page, 2));
    window.ExecuteCommand(nullptr, 14, Integer(0));
    QVERIFY(!page->isVisible());
    QVERIFY(window.isVisible());

    window.ExecuteCommand(nullptr, 13, Text("pages/missing.html"));
    QVERIFY(WaitPrepared(*page, 3));
    const std::string missing = (std::filesystem::path(dir.path()) / "pages/missing.html").string();
    QCOMPARE(BodyText(*page), QString::fromStdString("URL:" + missing + " cannot be found."));
    QCOMPARE(page->windowTitle(), QString("Error Loading"));
  }

  // A fair win with the package's name page, named as a file beside the game or carried as its text: the
  // name typed there, sent with the page's button, is the high-score entry.
  void theNamePageEntersTheTypedName() {
    const std::string html =
        "<html><head><title>Your name</title></head><body><p>Done in CURRENT_TIME</p>"
        "<form action='ACT_NEW_HIGHSCORE_ENTRY'><input type=text name=HIGHSCORE_ENTRY_NAME "
        "value='CURRENT_NAME'><input id=send type=submit value='Keep'></form></body></html>";
    for (const std::string& named : {std::string("pages/name.html"), html}) {
      const kvtest::TempDir dir;
      WritePage(dir, "pages/name.html", html);
      std::unique_ptr<kv::TJigsawProject2> project = Pictures(1);
      project->HtmlNameEntry = 1;
      project->NameEntryPage = named;
      project->NameEntryWidth = 420;
      project->NameEntryHeight = 320;
      const std::string file = SavePackage(*project, dir, "name.kvj");
      std::filesystem::remove(kv::QtDocumentsFolder() + "/JigsawHighScore.dat");
      TfrmMain window(Self(), {file}, Boxes.get());
      TDialogScript dialogs(window);
      QString shownText;
      QSize size;
      dialogs.Answers["HTML"] = [&](QDialog& dialog) {
        auto& page = static_cast<kv::TfrmHTML&>(dialog);
        QTimer::singleShot(0, &dialog, [&] {
          if (!WaitPrepared(page, 1)) return dialog.reject();
          shownText = BodyText(page);
          size = page.size();
          Script(page,
                 "var field = document.querySelector('input[type=text]'); field.focus(); field.select();");
          QTest::keyClicks(WebView(page)->focusProxy(), "Grace");
          ClickElement(page, "#send");
        });
        return dialog.exec();
      };
      Boxes->Answers = {false};
      AssembleAllButOne(*window.Session().Board());
      DropLastPieceWithMouse(window);
      QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
      QVERIFY2(shownText.startsWith("Done in 00:00:"), qPrintable(shownText));
      QCOMPARE(size, QSize(420, 320));
      QCOMPARE(window.HighScores().GetEntry(0, 0).Name, std::string("Grace"));
      QCOMPARE(window.Locator().PlayerName, std::string("Grace"));
    }
  }

  // A page that tries every way out to a listener on this machine: nothing arrives there.
  void noPageReachesTheNetwork() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, [&] {
      while (QTcpSocket* socket = listener.nextPendingConnection()) {
        ++connections;
        socket->close();
      }
    });
    const std::string base = "127.0.0.1:" + std::to_string(listener.serverPort());
    const std::string http = "http://" + base;
    const kvtest::TempDir dir;
    WritePage(dir, "pages/local.css", "body { color: rgb(1, 2, 3); }");
    WritePage(dir, "pages/escape.html",
              "<html><head><title>Out</title><link rel=stylesheet href='local.css'>"
              "<link rel=stylesheet href='" +
                  http + "/style.css'><script src='" + http +
                  "/script.js'></script>"
                  "<link rel=prefetch href='" +
                  http + "/prefetch'><link rel=icon href='" + http +
                  "/icon.png'>"
                  "</head><body><img src='" +
                  http + "/image.png'><img src='https://" + base +
                  "/secure.png'>"
                  "<iframe src='" +
                  http +
                  "/frame.html'></iframe>"
                  "<iframe src=\"data:text/html,<img src='" +
                  http +
                  "/data.png'>\"></iframe>"
                  "<object data='" +
                  http + "/object'></object><video src='" + http +
                  "/video.mp4'></video>"
                  "<form id=form action='" +
                  http +
                  "/form' method=post><input name=x value=1></form>"
                  "<a id=ping href='ACT_NONE' ping='" +
                  http +
                  "/ping'>ping</a>"
                  "<script>"
                  "fetch('" +
                  http +
                  "/fetch').catch(function () {});"
                  "var xhr = new XMLHttpRequest(); xhr.open('GET', '" +
                  http +
                  "/xhr'); xhr.send();"
                  "try { new WebSocket('ws://" +
                  base +
                  "/socket'); } catch (e) {}"
                  "try { new EventSource('" +
                  http +
                  "/events'); } catch (e) {}"
                  "try { navigator.sendBeacon('" +
                  http +
                  "/beacon', 'x'); } catch (e) {}"
                  "try { new Worker('" +
                  http +
                  "/worker.js'); } catch (e) {}"
                  "new Image().src = 'ftp://" +
                  base +
                  "/ftp';"
                  "setTimeout(function () { document.getElementById('form').submit(); }, 200);"
                  "setTimeout(function () { window.open('" +
                  http +
                  "/window'); }, 300);"
                  "setTimeout(function () { location.href = '" +
                  http +
                  "/away'; }, 1200);"
                  "</script></body></html>");
    const std::string file = SavePackage(*Pictures(1), dir, "escape.kvj");
    TfrmMain window(Self(), {file}, Boxes.get());
    window.OpenUrl = [](const QUrl&) { return true; };
    window.ExecuteCommand(nullptr, 13, Text("pages/escape.html"));
    kv::TfrmHTML* page = window.PageWindow();
    QVERIFY(page);
    QVERIFY(WaitPrepared(*page, 1));
    // Local content still loads.
    QCOMPARE(Script(*page, "getComputedStyle(document.body).color").toString(), QString("rgb(1, 2, 3)"));
    ClickElement(*page, "#ping");
    // The redirect ends on the error page; a meta refresh would have the same end.
    QVERIFY(WaitPrepared(*page, 2));
    QVERIFY2(BodyText(*page).contains("cannot be found."), qPrintable(BodyText(*page)));
    QTest::qWait(1500);
    QCOMPARE(connections, 0);
  }

private:
  std::unique_ptr<kv::TScriptedMessageBoxes> Boxes;
  std::unique_ptr<TStateFolder> State;
  kvtest::TempDir Home;
};

QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
