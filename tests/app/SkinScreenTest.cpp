// The package's window styles on a real X display (Xvfb), with pointer input from the X server: the window
// cut to a skin's shape with its buttons, clock and playing area; the full-screen window with its clock in
// the menu bar; the full-screen window whose menu bar fades in at the top. Screenshots go to tests/screens.
#include "AppFixtures.h"

#include "app/uBannerPanel.h"
#include "app/uGuardedApplication.h"
#include "app/uPictureButton.h"
#include "app/uPlayFlow.h"
#include "app/uQtPaintBox.h"
#include "app/uSkinBackdrop.h"
#include "app/uWindowStyle.h"
#include "app/ufrmMain.h"
#include "data/uExecData.h"
#include "gui/uPictureConverters.h"
#include "jigsaw/uKVJigsawBoard.h"
#include "platform/uHeadlessPlatform.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

// Last: the X headers define names that the Qt headers use.
#include "XPointer.h"

#include <cstring>
#include <filesystem>

using kv::TfrmMain;

namespace {

constexpr int SkinWidth = 700, SkinHeight = 560;
const QRect Area(50, 50, 600, 400);
const QRect NewGameButton(60, 480, 80, 40), SaveButton(160, 480, 80, 40), Clock(480, 475, 170, 50),
    BannerPlace(260, 455, 100, 20);
constexpr kv::TColor32 SkinColour = 0xFF3A6EA5u;

// Grey-blue with black outside a rounded rectangle and a black hole in the middle of the bottom edge.
kv::TBitmap32 SkinPicture() {
  kv::TBitmap32 skin(SkinWidth, SkinHeight);
  skin.Clear(SkinColour);
  const int r = 40;
  for (int y = 0; y < SkinHeight; ++y)
    for (int x = 0; x < SkinWidth; ++x) {
      const int cx = x < r ? r : x >= SkinWidth - r ? SkinWidth - r - 1 : x;
      const int cy = y < r ? r : y >= SkinHeight - r ? SkinHeight - r - 1 : y;
      const bool outside = (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r;
      const bool hole = x >= 300 && x < 400 && y >= 500 && y < 530;
      if (outside || hole) skin.SetPixel(x, y, kv::clBlack32);
    }
  return skin;
}

kv::TMemoryStream Raw(int w, int h, kv::TColor32 colour) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &colour, 4);
  return kv::TMemoryStream(bytes);
}

// Normal, hot and pressed colours of the two buttons.
constexpr kv::TColor32 ButtonColours[2][3] = {{0xFF208020u, 0xFF40C040u, 0xFF105010u},
                                              {0xFF802020u, 0xFFC04040u, 0xFF501010u}};

std::string WriteSkinnedPackage(const kvtest::TempDir& dir, int16_t style,
                                const std::function<void(kv::TJigsawProject2&)>& adjust = {}) {
  auto project = kvapptest::NewProject("Skinned");
  project->AddPicture(0, 1).Data = kv::TMemoryStream(kvtest::MakePhotoJpeg(640, 480, 5, 85));
  project->PictureChoiceMode = 1;
  project->SkinMode = style;
  project->NoRotation = 1;
  *project->FindPictureSettings(1) = {1, 0, 24, 0, 0};
  auto skin = std::make_unique<kv::TSkinEntry>();
  skin->ID = 5;
  skin->SkinMode = 19;
  SkinPicture().SaveToStream(skin->Data);
  skin->Area = {Area.x(), Area.y(), Area.width(), Area.height(), 0};
  skin->ButtonIds = {71, 72};
  project->Skins.push_back(std::move(skin));
  const QRect rects[2] = {NewGameButton, SaveButton};
  const int32_t actions[2] = {15, 2};
  for (int i = 0; i < 2; ++i) {
    auto button = std::make_unique<kv::TImageButton>();
    button->ID = static_cast<uint32_t>(71 + i);
    button->Action = actions[i];
    button->Left = rects[i].x();
    button->Top = rects[i].y();
    button->Width = rects[i].width();
    button->Height = rects[i].height();
    for (int k = 0; k < 3; ++k)
      button->Images[static_cast<std::size_t>(k)] = Raw(80, 40, ButtonColours[i][k]);
    project->Buttons.push_back(std::move(button));
    auto script = std::make_unique<kv::TButtonScript>();
    script->ID = static_cast<uint32_t>(171 + i);
    script->OwnerID = static_cast<uint32_t>(71 + i);
    project->ButtonScripts.push_back(std::move(script));
  }
  auto clock = std::make_unique<kv::TClockDisplay>();
  clock->ID = 1;
  clock->SkinID = 5;
  clock->Left = Clock.x();
  clock->Top = Clock.y();
  clock->Width = Clock.width();
  clock->Height = Clock.height();
  clock->Transparent = 1;
  clock->FontColor = 0xFFFFFF;
  clock->FontName = "DejaVu Sans";
  clock->FontSize = 16;
  clock->FontStyle = 1;
  project->ClockDisplays.push_back(std::move(clock));
  // Two banners that switch every half second in a container on the skin, and one on no skin.
  kv::TBannerContainer& container = project->BannerContainers.Add(project->Random());
  container.SkinID = 5;
  container.Left = BannerPlace.x();
  container.Top = BannerPlace.y();
  for (const kv::TColor32 colour : {0xFFFFFF00u, 0xFF00FFFFu}) {
    kv::TBanner& banner = project->Banners.Add(project->Random());
    kv::TBitmap32 picture(BannerPlace.width(), BannerPlace.height());
    picture.Clear(colour);
    picture.SaveToStream(banner.Data);
    banner.TypeData = 1; // BMP
    banner.Interval = 500;
    banner.SetEventID(5);
    banner.ComputeSize(kv::ReadPictureSize);
    container.AddBanner(&banner);
  }
  kv::TBannerContainer& elsewhere = project->BannerContainers.Add(project->Random());
  elsewhere.SkinID = 6;
  elsewhere.AddBanner(project->Banners.Items(0));
  if (adjust) adjust(*project);
  return kvapptest::SavePackage(*project, dir,
                                "skinned" + std::to_string(style) + (adjust ? "-adjusted" : "") + ".kvj");
}

using kvapptest::TXPointer;

// What the X server shows at a point of the screen.
QRgb ScreenPixel(QPoint at) {
  return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0) |
         0xFF000000u;
}

void SaveScreen(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(JIGSAW_BINARY_DIR) / "tests" / "screens";
  std::filesystem::create_directories(folder);
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((folder / name).string()));
}

// A plain window behind the game's, so that what lies behind is known.
class TBehind : public QWidget {
public:
  int Clicks = 0;
  TBehind() {
    setWindowFlag(Qt::FramelessWindowHint);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::magenta);
    setPalette(palette);
    setAutoFillBackground(true);
  }

protected:
  void mousePressEvent(QMouseEvent*) override { ++Clicks; }
};

// Presses Play in the picture chooser when it is the modal window, else looks again shortly.
void PressPlay(int triesLeft = 50) {
  if (QWidget* modal = QApplication::activeModalWidget())
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->text() == "Play") {
        button->click();
        return;
      }
  if (triesLeft > 0) QTimer::singleShot(100, [triesLeft] { PressPlay(triesLeft - 1); });
}

bool Settled(TfrmMain& window) {
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QElapsedTimer timer;
  timer.start();
  while (window.PlayingArea()->FramesPresented() == 0 && timer.elapsed() < 30000) QTest::qWait(50);
  QTest::qWait(300);
  return window.PlayingArea()->FramesPresented() > 0;
}

} // namespace

class SkinScreenTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display (run under xvfb-run)");
  }

  void aSkinShapesTheWindowAndItsButtonsClockAndGripWork() {
    TXPointer pointer;
    QVERIFY(pointer.Ready());
    TBehind behind;
    behind.show();
    QVERIFY(QTest::qWaitForWindowExposed(&behind));
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(), {WriteSkinnedPackage(Dir, 19)}, &boxes);
    std::string saved;
    window.AskSaveFileName = [&](const std::string&, const std::string&, const std::string&) {
      saved = Dir.file("skin-save.jsw");
      return saved;
    };
    QVERIFY(Settled(window));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.size(), QSize(SkinWidth, SkinHeight));
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    // The playing area lies at the skin's rectangle.
    QCOMPARE(window.PlayingArea()->geometry(), Area);
    QCOMPARE(window.PlayingArea()->mapToGlobal(QPoint(0, 0)), origin + Area.topLeft());
    SaveScreen("style-19.png");

    // The black corner and the hole show what lies behind, and a click there reaches it, not the game.
    for (const QPoint inside : {QPoint(2, 2), QPoint(350, 515)}) {
      QCOMPARE(ScreenPixel(origin + inside), QRgb(0xFFFF00FFu));
      const int before = behind.Clicks;
      pointer.MoveTo(origin + inside);
      pointer.Button(true);
      pointer.Button(false);
      QTRY_COMPARE(behind.Clicks, before + 1);
    }
    QCOMPARE(ScreenPixel(origin + QPoint(20, 300)), QRgb(SkinColour));

    // The skin's banners at their container's place, switching; a hand over them, since a click runs a
    // command.
    QTRY_COMPARE(ScreenPixel(origin + BannerPlace.center()), QRgb(0xFFFFFF00u));
    QTRY_COMPARE_WITH_TIMEOUT(ScreenPixel(origin + BannerPlace.center()), QRgb(0xFF00FFFFu), 10000);
    const QList<QLabel*> banners =
        window.Backdrop()->findChildren<QLabel*>(QRegularExpression("^imgSkinBanner"));
    QCOMPARE(banners.size(), 1);
    QCOMPARE(banners.front()->geometry(), BannerPlace);
    QCOMPARE(banners.front()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!window.BannerPanel()->isVisible());

    // The clock display shows the running time on the skin, as the status panel would.
    QTRY_VERIFY_WITH_TIMEOUT(window.Backdrop()->ClockText() != "00:00:00", 5000);
    QTRY_COMPARE(window.Backdrop()->ClockText(), QString::fromStdString(window.StatusText(2)));
    const QImage clock =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, origin.x() + Clock.x(), origin.y() + Clock.y(), Clock.width(), Clock.height())
            .toImage();
    int white = 0;
    for (int y = 0; y < clock.height(); ++y)
      for (int x = 0; x < clock.width(); ++x) white += (clock.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    QVERIFY2(white > 30, "no digits in the clock display");

    // Save acts on a click released over it; pressing shows the pressed picture, hovering the hot one.
    const QPoint save = origin + SaveButton.center();
    pointer.MoveTo(save);
    QTRY_COMPARE(ScreenPixel(save), QRgb(ButtonColours[1][1]));
    pointer.Button(true);
    QTRY_COMPARE(ScreenPixel(save), QRgb(ButtonColours[1][2]));
    QVERIFY(saved.empty());
    pointer.Button(false);
    QTRY_VERIFY_WITH_TIMEOUT(!saved.empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(saved), 10000);
    QTRY_COMPARE(ScreenPixel(save), QRgb(ButtonColours[1][1]));
    pointer.MoveTo(save + QPoint(0, 60));

    // New game acts on the press itself: a new board before the button is let go.
    const kv::TKVJigsawBoard* board = window.Session().Board();
    const QPoint newGame = origin + NewGameButton.center();
    pointer.MoveTo(newGame);
    pointer.Button(true);
    QTRY_VERIFY_WITH_TIMEOUT(window.Session().Board() != board && window.Session().Board() != nullptr, 20000);
    pointer.Button(false);

    // Dragging the skin outside the playing area moves the window.
    const QPoint grip = origin + QPoint(20, 300);
    pointer.MoveTo(grip);
    pointer.Button(true);
    for (int step = 1; step <= 5; ++step) pointer.MoveTo(grip + QPoint(6 * step, 4 * step));
    pointer.Button(false);
    QTRY_COMPARE(window.mapToGlobal(QPoint(0, 0)), origin + QPoint(30, 20));
    window.Flow().SetQuitConfirmed(true);
  }

  void fullScreenWithTheClockInTheMenuBar() {
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(), {WriteSkinnedPackage(Dir, 49)}, &boxes);
    QVERIFY(Settled(window));
    QTRY_COMPARE(window.frameGeometry(), window.screen()->geometry());
    QVERIFY(window.menuBar()->isVisible());
    QVERIFY(!window.statusBar()->isVisible());
    const QList<QAction*> entries = window.menuBar()->actions();
    QVERIFY(!entries.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        entries.back()->text().startsWith("00:00:0") && entries.back()->text() != "00:00:00", 5000);
    SaveScreen("style-49.png");
    window.Flow().SetQuitConfirmed(true);
  }

  void fullScreenWithAMenuBarThatFadesInAtTheTop() {
    TXPointer pointer;
    QVERIFY(pointer.Ready());
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(), {WriteSkinnedPackage(Dir, 50)}, &boxes);
    QVERIFY(Settled(window));
    QTRY_COMPARE(window.frameGeometry(), window.screen()->geometry());
    QVERIFY(!window.menuBar()->isVisible());
    QMenuBar* bar = window.Style().FadingMenuBar();
    QVERIFY(bar != nullptr);
    QVERIFY(!bar->isVisible());
    const QSize board = window.PlayingArea()->size();
    // Resting in the top band for half a second brings the bar; the board keeps its size.
    // The top band of the playing area, under the banner strip.
    const QPoint top = window.PlayingArea()->mapToGlobal(QPoint(400, 10));
    pointer.MoveTo(top + QPoint(0, 300));
    pointer.MoveTo(top);
    QTest::qWait(250);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
    QCOMPARE(window.PlayingArea()->size(), board);
    QCOMPARE(bar->actions().size(), window.menuBar()->actions().size());
    QTest::qWait(500);
    SaveScreen("style-50.png");
    // Away from the band, it fades out again: the curtain runs its 13 ticks and the bar goes.
    QCOMPARE(bar->mapToGlobal(QPoint(0, 0)), window.PlayingArea()->mapToGlobal(QPoint(0, 0)));
    pointer.MoveTo(top + QPoint(0, 300));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
    window.Flow().SetQuitConfirmed(true);
  }

  // The skinned demo as a player gets it: the picture chosen in its chooser, then the shaped window with its
  // five buttons, its clock and its switching banners.
  void theSkinnedDemoPlaysInItsShapedWindow() {
    const std::string demo = (std::filesystem::path(JIGSAW_BINARY_DIR) / "skinned-demo.kvj").string();
    if (!std::filesystem::exists(demo)) QSKIP("the skinned demo is not built");
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    // The chooser is modal while the window is made: its Play button is pressed once it shows.
    QTimer::singleShot(300, [] { PressPlay(); });
    TfrmMain window(kvapptest::Self(), {demo}, &boxes);
    QVERIFY(Settled(window));
    QVERIFY(boxes.Shown.empty());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!window.mask().isEmpty());
    QVERIFY(!window.mask().contains(QPoint(0, 0))); // a rounded corner
    QCOMPARE(window.Style().Buttons().size(), std::size_t{5});
    QVERIFY(window.Style().Skin() && window.Style().Skin()->PlayingArea);
    QTRY_VERIFY_WITH_TIMEOUT(window.Backdrop()->ClockText() != "00:00:00", 5000);
    QCOMPARE(window.Backdrop()->findChildren<QLabel*>(QRegularExpression("^imgSkinBanner")).size(), 1);
    SaveScreen("skinned-demo.png");
    window.Flow().SetQuitConfirmed(true);
  }

  // The skin chooser applies the chosen skin to the window: its size and shape.
  void theChosenSkinDressesTheWindow() {
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(),
                    {WriteSkinnedPackage(Dir, 19,
                                         [](kv::TJigsawProject2& project) {
                                           auto second = std::make_unique<kv::TSkinEntry>();
                                           second->ID = 6;
                                           second->SkinMode = 19;
                                           kv::TBitmap32 plain(500, 420);
                                           plain.Clear(0xFF806040u);
                                           plain.FillRect(0, 0, 10, 10, kv::clBlack32);
                                           plain.SaveToStream(second->Data);
                                           second->Area = {20, 20, 460, 360, 0};
                                           project.Skins.push_back(std::move(second));
                                         })},
                    &boxes);
    QVERIFY(Settled(window));
    QCOMPARE(window.size(), QSize(SkinWidth, SkinHeight));
    kvapptest::TDialogScript dialogs(window);
    dialogs.Answers["Select Skin"] = [](QDialog& dialog) {
      dialog.findChild<QListWidget*>("lbSkins")->setCurrentRow(1);
      QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      return kv::mrOk;
    };
    window.ExecuteCommand(nullptr, 9, kv::TScriptParameter());
    QCOMPARE(window.size(), QSize(500, 420));
    QCOMPARE(window.PlayingArea()->geometry(), QRect(20, 20, 460, 360));
    QVERIFY(!window.mask().contains(QPoint(5, 5)));
    QVERIFY(window.mask().contains(QPoint(15, 5)));
    // The other skin has no buttons; the window is centred on the screen.
    QVERIFY(window.Style().Buttons().empty() || !window.Style().Buttons().front());
    const QRect screen = window.screen()->geometry();
    QCOMPARE(window.frameGeometry().center(), screen.center());
    QCOMPARE(window.Session().State(), kv::TGameState::Running);
    window.Flow().SetQuitConfirmed(true);
  }

  // A banner whose picture cannot be decoded (its size is there, its pixels are not) is skipped: the one
  // before stays on the skin, and nothing is said.
  void aBannerThatCannotBeDecodedIsSkipped() {
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(),
                    {WriteSkinnedPackage(Dir, 19,
                                         [](kv::TJigsawProject2& project) {
                                           kv::TBanner& broken = *project.Banners.Items(1);
                                           std::vector<uint8_t> jpeg =
                                               kvtest::MakeJpeg(BannerPlace.width(), BannerPlace.height());
                                           jpeg.resize(jpeg.size() / 3);
                                           broken.Data = kv::TMemoryStream(jpeg);
                                           broken.TypeData = 0; // JPEG
                                         })},
                    &boxes);
    QVERIFY(Settled(window));
    const QPoint banner = window.mapToGlobal(BannerPlace.center());
    QTRY_COMPARE(ScreenPixel(banner), QRgb(0xFFFFFF00u));
    // Past the switch to the broken one and back.
    QTest::qWait(1200);
    QCOMPARE(ScreenPixel(banner), QRgb(0xFFFFFF00u));
    QVERIFY(boxes.Shown.empty());
    QCOMPARE(window.Session().State(), kv::TGameState::Running);
    window.Flow().SetQuitConfirmed(true);
  }

  // A skin whose picture cannot be read: the game's error box, no shaped window, no crash.
  void anUnreadableSkinIsSaid() {
    kv::TScriptedMessageBoxes boxes;
    const kvapptest::TStateFolder state;
    TfrmMain window(kvapptest::Self(),
                    {WriteSkinnedPackage(Dir, 19,
                                         [](kv::TJigsawProject2& project) {
                                           project.Skins[0]->Data = kv::TMemoryStream({'B', 'M', 1, 2, 3});
                                         })},
                    &boxes);
    QVERIFY(!boxes.Shown.empty());
    QCOMPARE(QString::fromStdString(boxes.Shown.front().Kind), QString("error"));
    QVERIFY(window.TerminateRequested() || window.isVisible());
    window.Flow().SetQuitConfirmed(true);
  }

private:
  kvtest::TempDir Dir;
};

int main(int argc, char** argv) {
  kv::TGuardedApplication application(argc, argv);
  SkinScreenTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "SkinScreenTest.moc"
