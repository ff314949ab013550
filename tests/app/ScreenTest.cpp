// The real window on a real X display (Xvfb): pointer input comes from the X server (XTest), not from Qt's
// test events, and the picture checked is what the X server shows. A piece is dragged by a hundred pixels and
// lands there; the screen then shows a game, in each of the three menu-bar looks. The pictures are kept in
// the build folder (tests/screens) for a person to look at. An unfinished puzzle outlives a kill -9 of the
// player: the test program runs itself as the player, moves a piece and is killed, then starts the game
// again.
#include "AppFixtures.h"
#include "XPointer.h"

#include "app/uGuardedApplication.h"
#include "app/uPlayFlow.h"
#include "app/uQtPaintBox.h"
#include "app/ufrmMain.h"
#include "data/uExecData.h"
#include "gui/ThemeFixtures.h"
#include "gui/uKVGUIButton.h"
#include "gui/uKVGUIForm.h"
#include "jigsaw/uKVJigsawBoard.h"
#include "jigsaw/uPackagePictureSteps.h"
#include "platform/uHeadlessPlatform.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

using kv::TfrmMain;

namespace {

// theme: the package's own skin theme stream; empty for none.
std::string WritePackage(const kvtest::TempDir& dir, int16_t skinMode,
                         const std::vector<uint8_t>& theme = {}) {
  kv::TJigsawProject2 project(
      kv::ProgramPackageServices((std::filesystem::path(JIGSAW_BINARY_DIR) / "all.kvjc").string()));
  project.Title = "Screen";
  project.AddPicture(0, 1).Data = kv::TMemoryStream(kvtest::MakePhotoJpeg(640, 480, 5, 85));
  project.PictureChoiceMode = 1;
  project.SkinMode = skinMode;
  project.NoRotation = 1;
  project.SkinData = kv::TMemoryStream(theme);
  if (kv::TPictureSettings* settings = project.FindPictureSettings(1)) {
    settings->NumPiecesMin = 25;
    settings->NumPiecesMax = 50;
  }
  kv::TMemoryStream package;
  project.SaveToStream(package);
  const std::string file =
      dir.file("screen" + std::to_string(skinMode) + (theme.empty() ? "" : "-themed") + ".kvj");
  package.SaveToFile(file);
  return file;
}

std::size_t ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  return colours.size();
}

using kvapptest::TXPointer;

// Polls until done() holds or ms milliseconds have passed, with the event loop running.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(50);
  }
  return true;
}

// The window shown with its first frame, and in its place on the screen before the pointer goes there.
bool WaitPlaced(TfrmMain& window) {
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  window.activateWindow();
  if (!WaitFor([&] { return window.PlayingArea()->FramesPresented() > 0; }, 10000)) return false;
  QPoint placed(-1, -1);
  return WaitFor(
      [&] {
        const QPoint now = window.PlayingArea()->mapToGlobal(QPoint(0, 0));
        const bool still = now == placed;
        placed = now;
        QTest::qWait(100);
        return still;
      },
      10000);
}

struct TDrag {
  int32_t Row = 0, Column = 0;
  kv::TKVBoardPiece Before;
  int Dx = 0, Dy = 0;
  bool Moved = false;
};

// Drags the topmost piece by about a hundred pixels with the X server's pointer, as a hand would.
TDrag DragTopPiece(TfrmMain& window, TXPointer& pointer) {
  kv::TKVJigsawBoard& board = *window.Session().Board();
  // The preview window lies over the board: the piece under it would not be the one gripped.
  if (kv::TKVGUIForm* preview = window.Session().PreviewWindow()) preview->SetVisible(false);
  const kv::TZPos top = board.ZOrder().front();
  TDrag drag;
  drag.Row = top.Row;
  drag.Column = top.Column;
  drag.Before = board.Piece(top.Row, top.Column);
  const kv::TRect place = drag.Before.DisplayRect();
  const kv::TRect boardRect = board.GetScreenRect();
  // The middle of the topmost piece, kept clear of the screen's edges so that the drag fits.
  const QPoint grip = window.PlayingArea()->mapToGlobal(QPoint(
      boardRect.Left + (place.Left + place.Right) / 2, boardRect.Top + (place.Top + place.Bottom) / 2));
  drag.Dx = grip.x() > 400 ? -100 : 100;
  drag.Dy = grip.y() > 300 ? -60 : 60;
  pointer.MoveTo(grip);
  pointer.Button(true);
  for (int step = 1; step <= 10; ++step)
    pointer.MoveTo(grip + QPoint(drag.Dx * step / 10, drag.Dy * step / 10));
  pointer.Button(false);
  drag.Moved = WaitFor([&] { return board.Piece(top.Row, top.Column).X != drag.Before.X; }, 10000);
  return drag;
}

// Every piece's place and turn, in grid order.
std::string Places(const kv::TKVJigsawBoard& board) {
  std::ostringstream text;
  for (int32_t row = 0; row < board.Rows(); ++row)
    for (int32_t column = 0; column < board.Cols(); ++column) {
      const kv::TKVBoardPiece& piece = board.Piece(row, column);
      text << piece.X << ' ' << piece.Y << ' ' << int(piece.Rotation) << '\n';
    }
  return text.str();
}

// The player as the resume test runs it in a process of its own: plays the package, moves a piece, gives the
// keeper time to write, writes the places of all pieces to placesFile and plays on until it is killed.
int PlayUntilKilled(const std::string& package, const std::string& placesFile) {
  TXPointer pointer;
  kv::TScriptedMessageBoxes boxes;
  TfrmMain window(QCoreApplication::applicationFilePath().toStdString(), {package}, &boxes);
  if (!pointer.Ready() || !WaitPlaced(window) || !DragTopPiece(window, pointer).Moved) return 3;
  // The keeper writes within a second of the last change.
  QTest::qWait(2500);
  {
    std::ofstream out(placesFile + ".part");
    out << Places(*window.Session().Board());
  }
  std::filesystem::rename(placesFile + ".part", placesFile);
  return QApplication::exec();
}

} // namespace

class ScreenTest : public QObject {
  Q_OBJECT

private slots:
  void aPieceDraggedWithTheRealPointerLandsWhereItWasDropped_data() {
    QTest::addColumn<int>("skinMode");
    QTest::addColumn<QString>("look");
    QTest::newRow("Default") << 15 << "Default";
    QTest::newRow("Sentimox") << 20 << "Sentimox";
    QTest::newRow("Stripes") << 21 << "Stripes";
  }

  void aPieceDraggedWithTheRealPointerLandsWhereItWasDropped() {
    QFETCH(int, skinMode);
    QFETCH(QString, look);
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
    TXPointer pointer;
    QVERIFY(pointer.Ready());
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(QCoreApplication::applicationFilePath().toStdString(),
                    {WritePackage(Dir, static_cast<int16_t>(skinMode))}, &boxes);
    QCOMPARE(QString::fromStdString(window.ToolbarTheme()), look);
    QVERIFY(WaitPlaced(window));
    const TDrag drag = DragTopPiece(window, pointer);
    QVERIFY2(drag.Moved, "the piece did not move");
    const kv::TKVBoardPiece& before = drag.Before;
    const kv::TKVBoardPiece& after = window.Session().Board()->Piece(drag.Row, drag.Column);
    // Where it was dropped, unless it snapped to a neighbour within the magnet distance.
    QVERIFY2(std::abs(after.X - (before.X + drag.Dx)) <= 12 && std::abs(after.Y - (before.Y + drag.Dy)) <= 12,
             qPrintable(
                 QString("moved to %1,%2 from %3,%4").arg(after.X).arg(after.Y).arg(before.X).arg(before.Y)));

    // What the X server shows is a game: pieces, not an empty window.
    QTest::qWait(100);
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    QVERIFY2(ColourCount(shown) > 300, "the window shows no game");
    const std::filesystem::path folder = std::filesystem::path(JIGSAW_BINARY_DIR) / "tests" / "screens";
    std::filesystem::create_directories(folder);
    shown.save(QString::fromStdString((folder / ("window-" + look.toStdString() + ".png")).string()));
    window.Flow().SetQuitConfirmed(true);
  }

  // Killed in the middle of a game, the player offers the game again at the next start, every piece where
  // it was.
  void anUnfinishedPuzzleOutlivesAKill() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
    const kvapptest::TStateFolder state; // the player below inherits it
    const std::string package = WritePackage(Dir, 15);
    const std::string placesFile = Dir.file("places.txt");
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(
        QCoreApplication::applicationFilePath(),
        {"--play-until-killed", QString::fromStdString(package), QString::fromStdString(placesFile)});
    QVERIFY(player.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(placesFile) || player.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(std::filesystem::exists(placesFile), "the player did not get to move a piece");
    player.kill(); // SIGKILL: nothing of the player's own runs any more
    QVERIFY(player.waitForFinished());
    QCOMPARE(player.exitStatus(), QProcess::CrashExit);
    std::ifstream in(placesFile);
    const std::string places((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    kv::TScriptedMessageBoxes boxes;
    boxes.Answers = {true};
    TfrmMain window(kvapptest::Self(), {package}, &boxes);
    QVERIFY(!boxes.Shown.empty());
    QCOMPARE(QString::fromStdString(boxes.Shown.front().Text), QString(kv::ResumeQuestion));
    QVERIFY(window.Session().Board() != nullptr);
    QCOMPARE(QString::fromStdString(Places(*window.Session().Board())), QString::fromStdString(places));
    window.Flow().SetQuitConfirmed(true);
  }

  // A theme whose window-button item has one part where hovering the preview's close button asks for its
  // hot part: the pointer over the button gives the error box once, and the game plays on.
  void aThemeThatFailsOnlyWhenHoveredIsToldAndPlayGoesOn() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
    auto* application = static_cast<kv::TGuardedApplication*>(QCoreApplication::instance());
    std::vector<std::string> told;
    const auto keptOnError = application->OnError;
    application->OnError = [&](const std::string& message) { told.push_back(message); };
    TXPointer pointer;
    QVERIFY(pointer.Ready());
    std::vector<kvtest::ThemeItemLayout> theme = kvtest::SampleThemeLayouts();
    for (kvtest::ThemeItemLayout& item : theme)
      if (item.Name == "window_buttons") item = {"window_buttons", kv::stSingle, kvtest::Distinct(19, 19, 6)};
    const std::string package = WritePackage(Dir, 15, kvtest::ThemeStreamBytes(theme));
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(), {package}, &boxes);
    QVERIFY(WaitPlaced(window));
    QVERIFY(told.empty());
    kv::TKVGUIForm* preview = window.Session().PreviewWindow();
    QVERIFY(preview && preview->Visible() && preview->CloseButton());
    const kv::TRect close = preview->CloseButton()->GetScreenRect();
    const QPoint centre = window.PlayingArea()->mapToGlobal(
        QPoint((close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2));
    pointer.MoveTo(centre - QPoint(40, 40));
    pointer.MoveTo(centre);
    QTRY_VERIFY_WITH_TIMEOUT(!told.empty(), 10000);
    QCOMPARE(told.front(), std::string("Project doesn't contain valid data."));
    // The pointer leaves; the game is still there and still drawn.
    pointer.MoveTo(centre + QPoint(200, 200));
    const int64_t frames = window.PlayingArea()->FramesPresented();
    window.Session().Board()->Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(window.PlayingArea()->FramesPresented() > frames, 10000);
    QVERIFY(window.isVisible());
    QCOMPARE(window.Session().State(), kv::TGameState::Running);
    application->OnError = keptOnError;
    window.Flow().SetQuitConfirmed(true);
  }

  // Under a window manager that frames its windows, the frame with its title bar is on the screen: the
  // outer frame fits the work area, not the client area. Last here: the manager stays for no other test.
  void theOuterFrameFitsTheWorkArea() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
    const QString twm = QStandardPaths::findExecutable("twm");
    if (twm.isEmpty()) QSKIP("needs the twm window manager");
    // The server's built-in font: the default ones may not be installed.
    const std::string rc = "UsePPosition \"on\"\nRandomPlacement\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
                           "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    kvtest::WriteFileBytes(Dir.file("twmrc"), std::vector<uint8_t>(rc.begin(), rc.end()));
    struct TManager {
      QProcess Process;
      ~TManager() {
        Process.kill();
        Process.waitForFinished();
      }
    } manager;
    manager.Process.start(twm, {"-f", QString::fromStdString(Dir.file("twmrc"))});
    QVERIFY(manager.Process.waitForStarted());
    QTest::qWait(500);
    QVERIFY2(manager.Process.state() == QProcess::Running, "twm did not start");

    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(), {WritePackage(Dir, 15)}, &boxes);
    QVERIFY(WaitPlaced(window));
    const QRect work = window.screen()->availableGeometry();
    QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().top() < window.geometry().top(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(work.contains(window.frameGeometry()), 10000);
    const QRect frame = window.frameGeometry();
    QVERIFY2(frame.width() >= work.width() - 8 && frame.height() >= work.height() - 8,
             qPrintable(QString("frame %1x%2 in a work area of %3x%4")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(work.width())
                            .arg(work.height())));
    // The playing area follows the smaller window.
    QCOMPARE(window.Session().Board()->Width(), window.PlayingArea()->width());
    window.Flow().SetQuitConfirmed(true);
  }

private:
  kvtest::TempDir Dir;
};

int main(int argc, char** argv) {
  kv::TGuardedApplication application(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--play-until-killed") return PlayUntilKilled(argv[2], argv[3]);
  ScreenTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "ScreenTest.moc"
