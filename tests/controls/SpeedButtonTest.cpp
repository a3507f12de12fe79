// Speed buttons: groups driven by real clicks and the glyph on pixels in
// every state.
#include "SpeedButton.h"
#include "Application.h"
#include "Form.h"
#include "GuiTestSupport.h"
#include "Panel.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// Drives speed buttons with simulated mouse events and with setter calls, then checks which are
// down, what OnClick recorded and which pixels are drawn. Buttons builds an application, a form
// and a row of buttons; a test acts on them and compares the Downs and Clicks strings with the
// expected text. Buttons added later can be pushed into B so that Downs covers them too. The pixel
// test does without Buttons: it makes a form for each table row, takes its glyph from GlyphStrip
// and reads colours from a grab of the button.
struct ButtonRow {
  int GroupIndex;
  bool AllowAllUp;
};

// A form holding one speed button per row, side by side, all with a parent.
struct Buttons {
  // Must stay ahead of Form: members are initialised in this order, so the application exists
  // before the form is made. The destructor body deletes the form before the members go, so the
  // application also outlives it.
  TApplication App;
  TForm *Form = CreateForm<TForm>(nullptr);
  std::vector<TSpeedButton *> B;
  std::string Clicks;
  explicit Buttons(std::initializer_list<ButtonRow> rows) {
    for (const ButtonRow &row : rows) {
      auto *b = new TSpeedButton(Form);
      // B.size() is still the index of the button being made, so the left edges are 0, 25, 50 and
      // so on. At 23 pixels wide, neighbours never overlap.
      b->SetBounds(static_cast<int>(B.size()) * 25, 0, 23, 22);
      b->SetGroupIndex(row.GroupIndex);
      b->SetAllowAllUp(row.AllowAllUp);
      b->SetParent(Form);
      // Read before push_back, so the first button is 'a' and the fourth 'd'. The handler keeps
      // its own copy of the letter but refers to this object, which therefore must stay where it
      // was built.
      const char name = static_cast<char>('a' + B.size());
      b->OnClick = [this, name](TObject *) { Clicks += name; };
      B.push_back(b);
    }
  }
  // The form was passed as owner to the buttons, so they go with it; B holds plain pointers and
  // deletes nothing.
  ~Buttons() { delete Form; }
  // Gives one character per entry of B, in order: "D--D-" means the first and fourth of five
  // buttons are down.
  std::string Downs() const {
    std::string s;
    for (TSpeedButton *b : B) s += b->Down() ? 'D' : '-';
    return s;
  }
};

// Each text in clicks is both the script and the expected OnClick log. In row "ad", a goes down in
// group 1 and d in group 2, which leaves "D--D-".
TEST(SpeedButton, ClicksInGroups) {
  // Buttons a, b, c form group 1; d is group 2 with AllowAllUp; e has no group.
  const struct {
    const char *name;
    const char *clicks; // the buttons clicked, in order
    const char *downs;  // Down of a..e afterwards
  } rows[] = {
      {"a click puts a grouped button down", "a", "D----"},
      {"the next one of the group takes over", "ab", "-D---"},
      {"a down button without AllowAllUp stays down", "aa", "D----"},
      {"groups do not touch each other", "ad", "D--D-"},
      {"AllowAllUp: a second click puts it up", "dd", "-----"},
      {"a button without a group never stays down", "e", "-----"},
  };
  for (const auto &row : rows) {
    // Built anew for each row, so neither Down states nor recorded clicks carry over.
    Buttons t{{1, false}, {1, false}, {1, false}, {2, true}, {0, false}};
    // The letter selects the index, so 'd' clicks B[3]; a letter past 'e' would run off the five
    // buttons.
    for (const char *c = row.clicks; *c; ++c)
      QTest::mouseClick(t.B[static_cast<size_t>(*c - 'a')], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(t.Downs(), row.downs) << row.name;
    EXPECT_EQ(t.Clicks, row.clicks) << row.name << ": every click raises OnClick";
  }
}

TEST(SpeedButton, PressReleasedOutsideIsNoClick) {
  Buttons t{{1, false}};
  QTest::mousePress(t.B[0], Qt::LeftButton, {}, QPoint(5, 5));
  // x = 40 lies beyond the 23 pixel width. The events still go to B[0] itself, so the button has
  // to tell from the position that the pointer has left it.
  QTest::mouseMove(t.B[0], QPoint(40, 5));
  QTest::mouseRelease(t.B[0], Qt::LeftButton, {}, QPoint(40, 5));
  EXPECT_EQ(t.Downs(), "-");
  EXPECT_EQ(t.Clicks, "");
}

TEST(SpeedButton, OnClickSeesTheNewDown) {
  Buttons t{{1, false}, {1, false}};
  // Starts with a down, so that the click on b has a button to release.
  t.B[0]->SetDown(true);
  std::string seen;
  // Replaces the recording handler of b. Downs is read while the handler runs, so "-D" proves that
  // the whole group was switched before the event, not just the clicked button.
  t.B[1]->OnClick = [&](TObject *) { seen = t.Downs(); };
  QTest::mouseClick(t.B[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(seen, "-D");
}

// The steps build on one another: b stays down from the second call on, and the later calls must
// leave "-D-" unchanged.
TEST(SpeedButton, DownFromCode) {
  Buttons t{{3, false}, {3, false}, {0, false}};
  t.B[0]->SetDown(true);
  t.B[1]->SetDown(true);
  EXPECT_EQ(t.Downs(), "-D-") << "a button put down from code releases its group";
  t.B[1]->SetDown(false);
  EXPECT_EQ(t.Downs(), "-D-") << "the group keeps one button down without AllowAllUp";
  t.B[2]->SetDown(true);
  EXPECT_EQ(t.Downs(), "-D-") << "Down needs a group";
  EXPECT_EQ(t.Clicks, "") << "changes from code raise no OnClick";
}

TEST(SpeedButton, WithoutParentTwoButtonsOfAGroupMayBothStartDown) {
  // An empty list still makes the application and the form, but no buttons.
  Buttons t{};
  auto makeDown = [&] {
    auto *b = new TSpeedButton(t.Form);
    b->SetGroupIndex(2);
    // At this point the button has no parent, and a group only reaches the buttons of one parent,
    // so there is nobody to release. Setting the parent first would make the second button put the
    // first one up.
    b->SetDown(true);
    b->SetParent(t.Form); // parent last, as a toolbar builds its buttons
    return b;
  };
  TSpeedButton *first = makeDown(), *second = makeDown();
  EXPECT_TRUE(first->Down());
  EXPECT_TRUE(second->Down());
  auto *third = new TSpeedButton(t.Form);
  third->SetGroupIndex(2);
  third->SetParent(t.Form);
  // The event is sent straight to the third button, so it does not matter that none of the three
  // was given a position.
  QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(first->Down());
  EXPECT_FALSE(second->Down()) << "a click on another button releases both";
}

TEST(SpeedButton, AGroupEndsAtItsParent) {
  // a and b lie on the form, c on a panel of the form: all three in group 1.
  Buttons t{{1, false}, {1, false}};
  auto *panel = new TPanel(t.Form);
  panel->SetBounds(0, 30, 100, 30);
  panel->SetParent(t.Form);
  auto *c = new TSpeedButton(t.Form);
  c->SetBounds(0, 0, 23, 22);
  c->SetGroupIndex(1);
  c->SetParent(panel);
  // Adds c to the row so that Downs shows it as the third character. It has no recording handler,
  // so its clicks do not reach Clicks.
  t.B.push_back(c);
  QTest::mouseClick(t.B[0], Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(t.Downs(), "D-D") << "a click under another parent leaves the form's group alone";
  QTest::mouseClick(t.B[1], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(t.Downs(), "-DD") << "and the form's group leaves the panel's button alone";
  // Starts from "-DD". c stays down because it is the last one down in its group on the panel;
  // then a takes over from b on the form, which gives "D-D".
  c->SetDown(false);
  t.B[0]->SetDown(true);
  EXPECT_EQ(t.Downs(), "D-D") << "from code as well";
}

// A 16 x 16 glyph per colour, side by side: white ground (the bottom-left
// pixel, so transparent) and a 6 x 6 square of the colour at 5..10.
std::unique_ptr<TBitmap> GlyphStrip(std::initializer_list<QColor> colours) {
  // The format carries no alpha, so transparency can only come from the ground colour. Two colours
  // make a 32 x 16 strip, with the second square starting at x = 21.
  QImage image(16 * static_cast<int>(colours.size()), 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  int x = 0;
  for (const QColor &c : colours) {
    p.fillRect(x + 5, 5, 6, 6, c);
    x += 16;
  }
  // Painting has to be finished before the image is handed on.
  p.end();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(image);
  return bitmap;
}

TEST(SpeedButton, GlyphPixelsInEachState) {
  // The 23 x 22 button centres a 16 x 16 glyph at (3, 3): the square covers
  // 8..13 when up, 9..14 when sunken by a press or by Down.
  const QColor red(Qt::red), blue(Qt::blue);
  const QColor face = ColorToQColor(clBtnFace), shadow = ColorToQColor(clBtnShadow),
               highlight = ColorToQColor(clBtnHighlight);
  const struct {
    const char *name;
    std::initializer_list<QColor> glyphs;
    bool enabled, down;
    // The glyph fills 3..18, so (5, 5) is ground. (8, 8) is the square's top left corner when up,
    // and (14, 14) is covered only when something is drawn one pixel further right and down.
    QPoint at;
    // An invalid colour means that the pixel only has to differ from red.
    QColor want;
  } rows[] = {
      {"up: the glyph", {red}, true, false, {8, 8}, red},
      {"up: its white ground is transparent", {red}, true, false, {5, 5}, face},
      {"down: sunken by a pixel", {red}, true, true, {14, 14}, red},
      {"down: the old corner is uncovered", {red}, true, true, {8, 8}, QColor()},
      {"disabled: the ink in the shadow colour", {red}, false, false, {8, 8}, shadow},
      {"disabled: a highlight copy below right", {red}, false, false, {14, 14}, highlight},
      {"disabled with its own image", {red, blue}, false, false, {8, 8}, blue},
  };
  for (const auto &row : rows) {
    TApplication app;
    TForm *form = CreateForm<TForm>(nullptr);
    auto *b = new TSpeedButton(form);
    b->SetParent(form);
    // Without a group, SetDown(true) would have no effect and the sunken rows would test an up
    // button.
    b->SetGroupIndex(1);
    // The temporary bitmap is destroyed at the end of this statement.
    b->SetGlyph(GlyphStrip(row.glyphs).get());
    // Tells the button how many images lie side by side; with {red, blue} the disabled button
    // takes the second one.
    b->SetNumGlyphs(static_cast<int>(row.glyphs.size()));
    b->SetDown(row.down);
    b->SetEnabled(row.enabled);
    const QImage shot = b->grab().toImage();
    if (row.want.isValid())
      EXPECT_EQ(shot.pixelColor(row.at), row.want) << row.name;
    else
      EXPECT_NE(shot.pixelColor(row.at), red) << row.name;
    // A single probe could miss a leftover of the normal glyph, so the whole button is searched
    // for red. This holds for the row with its own disabled image too.
    if (!row.enabled) {
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          ASSERT_NE(shot.pixelColor(x, y), red)
              << row.name << ": no colour of the glyph at " << x << "," << y;
    }
    delete form;
  }
}

} // namespace
