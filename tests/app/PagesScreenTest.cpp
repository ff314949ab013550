// The demo's pages and About animation on a real X display (Xvfb), with the X server's own pointer: the start
// page shows and a click on the third picture plays it; the name page of a fair win takes the typed name into
// the high-score table; the About animation lies over the game with the alpha of each pixel, the corners
// outside its card showing what is behind. The pictures are kept in tests/screens for a person to look at.
#include "AppFixtures.h"
#include "PageFixtures.h"
#include "XPointer.h"

#include "app/uKVBGVFormPlayer.h"
#include "app/ufrmChooseBitmap.h"
#include "app/ufrmHTML.h"
#include "data/uHighScore.h"
#include "platform/uHeadlessPlatform.h"
#include "platform/uQtPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>

using kv::TfrmMain;
using namespace kvapptest;

namespace {

// The browser shares the application's OpenGL contexts, settled before the application is made.
const bool SharedContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

std::string DemoPackage() {
  return (std::filesystem::path(JIGSAW_BINARY_DIR) / "demo.kvj").string();
}

void SaveScreen(const QImage& image, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(JIGSAW_BINARY_DIR) / "tests" / "screens";
  std::filesystem::create_directories(folder);
  image.save(QString::fromStdString((folder / name).string()));
}

QImage ScreenShot() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The middle of the element the selector finds, on the screen.
QPoint ElementOnScreen(kv::TfrmHTML& page, const QString& selector) {
  const QVariantList centre = Script(page, "(function () { var e = document.querySelector('" + selector +
                                               "'); e.scrollIntoView(); var r = e.getBoundingClientRect();"
                                               " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                  .toList();
  if (centre.size() != 2) return {-1, -1};
  return WebView(page)->mapToGlobal(QPoint(centre[0].toInt(), centre[1].toInt()));
}

void ClickAt(TXPointer& pointer, QPoint at) {
  pointer.MoveTo(at);
  pointer.Button(true);
  pointer.Button(false);
}

// The demo asks for a picture as it starts, before its window can be answered: the first is played.
class TChooserAnswer {
public:
  TChooserAnswer() {
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<kv::TfrmChooseBitmap*>(top); chooser && chooser->isVisible())
          chooser->done(kv::mrOk);
    });
    FTimer.start(50);
  }

private:
  QTimer FTimer;
};

} // namespace

class PagesScreenTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
    QVERIFY(SharedContexts);
    QVERIFY(Pointer.Ready());
    Boxes = std::make_unique<kv::TScriptedMessageBoxes>();
    State = std::make_unique<TStateFolder>();
    qputenv("HOME", QByteArray::fromStdString(Home.path().string()));
    std::filesystem::remove(kv::QtDocumentsFolder() + "/JigsawHighScore.dat");
  }

  void theDemosStartPagePlaysThePictureClicked() {
    const TChooserAnswer chooser;
    TfrmMain window(Self(), {DemoPackage()}, Boxes.get());
    TDialogScript dialogs(window);
    QVERIFY(window.isVisible());
    QAction* entry = FindEntry(window.menuBar()->actions(), "&Start page...");
    QVERIFY(entry);
    entry->trigger();
    kv::TfrmHTML* page = window.PageWindow();
    QVERIFY(page);
    QVERIFY(WaitPrepared(*page, 1));
    QTest::qWait(300);
    QCOMPARE(page->windowTitle(), QString("Tessarix Demo Jigsaw"));
    SaveScreen(ScreenShot(), "start-page.png");
    const QPoint third = ElementOnScreen(*page, "a[href=ACT_PLAY_2]");
    QVERIFY(page->frameGeometry().contains(third));
    ClickAt(Pointer, third);
    QTRY_COMPARE_WITH_TIMEOUT(window.Flow().CurrentPicture(), 2, 20000);
    QVERIFY(!page->isVisible());
    QVERIFY(window.Session().Board());
    window.Flow().SetQuitConfirmed(true);
  }

  void theDemosNamePageKeepsTheTypedName() {
    const TChooserAnswer chooser;
    TfrmMain window(Self(), {DemoPackage()}, Boxes.get());
    TDialogScript dialogs(window);
    QSize size;
    dialogs.Answers["HTML"] = [&](QDialog& dialog) {
      auto& page = static_cast<kv::TfrmHTML&>(dialog);
      QTimer::singleShot(0, &dialog, [&] {
        if (!WaitPrepared(page, 1)) return dialog.reject();
        QTest::qWait(300);
        size = page.size();
        const QPoint field = ElementOnScreen(page, "input[name=HIGHSCORE_ENTRY_NAME]");
        ClickAt(Pointer, field);
        Script(page, "document.querySelector('input[name=HIGHSCORE_ENTRY_NAME]').select();");
        QTest::keyClicks(WebView(page)->focusProxy(), "Grace");
        QTest::qWait(200);
        SaveScreen(ScreenShot(), "name-page.png");
        ClickAt(Pointer, ElementOnScreen(page, "form input[type=submit]"));
      });
      return dialog.exec();
    };
    Boxes->Answers = {false, false, false};
    AssembleAllButOne(*window.Session().Board());
    DropLastPieceWithMouse(window);
    QTRY_VERIFY_WITH_TIMEOUT(window.HighScores().Count(3) == 1, 60000);
    QCOMPARE(window.HighScores().GetEntry(3, 0).Name, std::string("Grace"));
    QCOMPARE(size, QSize(420, 320));
    window.Flow().SetQuitConfirmed(true);
  }

  void theAboutAnimationLiesOverTheGameWithItsAlpha() {
    const TChooserAnswer chooser;
    TfrmMain window(Self(), {DemoPackage()}, Boxes.get());
    TDialogScript dialogs(window);
    QTest::qWait(500);
    const QImage before = ScreenShot();
    window.ExecuteCommand(nullptr, 5, {});
    kv::TKVBGVFormPlayer* about = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "AboutPlayer") about = static_cast<kv::TKVBGVFormPlayer*>(top);
    QVERIFY(about);
    QTRY_VERIFY(about->isVisible());
    // The animation has come together.
    QTest::qWait(2000);
    const QImage after = ScreenShot();
    SaveScreen(after, "about.png");
    const QRect area = about->frameGeometry();
    // Outside the rounded card the game shows through; in its middle the animation covers it.
    int through = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const QPoint at = area.topLeft() + QPoint(x, y);
        through += after.pixelColor(at) == before.pixelColor(at);
      }
    QVERIFY(through > 0);
    const QPoint middle = area.center();
    QVERIFY(after.pixelColor(middle) != before.pixelColor(middle));
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!about->isVisible());
    window.Flow().SetQuitConfirmed(true);
  }

private:
  TXPointer Pointer;
  std::unique_ptr<kv::TScriptedMessageBoxes> Boxes;
  std::unique_ptr<TStateFolder> State;
  kvtest::TempDir Home;
};

QTEST_MAIN(PagesScreenTest)
#include "PagesScreenTest.moc"
