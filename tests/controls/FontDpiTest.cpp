// Radio groups and check boxes on a desktop whose font dpi is 144 with
// scaling off (this executable runs so): the layer's fonts keep their pixel
// sizes, so every item must still hold its indicator and its whole text in
// the place the form gives it.
#include "Application.h"
#include "CheckBox.h"
#include "Form.h"
#include "RadioGroup.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

using namespace lp;

namespace {

// A form with the dialog face the programs' forms use.
TForm *DialogForm() {
  auto *form = CreateForm<TForm>(nullptr);
  form->Font()->SetName(QStringLiteral("MS Sans Serif"));
  form->Font()->SetHeight(-11);
  return form;
}

TEST(FontDpi, TheDesktopSetsTheFontDpi) {
  TApplication app;
  std::unique_ptr<TForm> form(DialogForm());
  ASSERT_EQ(form->logicalDpiY(), 144) << "QT_FONT_DPI is not in effect";
}

TEST(FontDpi, EveryItemOfANarrowRadioGroupShowsItsWholeText) {
  TApplication app;
  std::unique_ptr<TForm> form(DialogForm());
  const struct {
    const char *Name;
    int Width, Height, Columns;
    QStringList Items;
  } cases[] = {
      {"five ratings in a row", 245, 32, 5, {"Bad", "Poor", "Fair", "Good", "Best"}},
      {"two columns, two rows", 120, 60, 2, {"Never", "Daily", "Weekly", "Always"}},
  };
  for (const auto &c : cases) {
    auto *group =
        CreateControl<TRadioGroup>(form.get(), "Group", form.get(), 8, 8, c.Width, c.Height);
    group->SetCaption(QStringLiteral("4"));
    group->SetColumns(c.Columns);
    group->SetItems(c.Items);
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    ASSERT_EQ(buttons.size(), c.Items.size()) << c.Name;
    for (QRadioButton *b : buttons) {
      // The circle, the gap and the text as the style lays them out.
      EXPECT_LE(b->sizeHint().width(), b->width()) << c.Name << ": " << b->text().toStdString();
    }
    delete group;
  }
}

TEST(FontDpi, ACheckBoxHoldsItsBoxAndCaptionInItsDesignedSize) {
  TApplication app;
  std::unique_ptr<TForm> form(DialogForm());
  auto *box = CreateControl<TCheckBox>(form.get(), "Box", form.get(), 8, 8, 97, 17);
  box->SetCaption(QStringLiteral("Toolbar 1"));
  const QCheckBox *native = box->findChild<QCheckBox *>();
  ASSERT_NE(native, nullptr);
  // Where the style puts the box and the caption inside the control.
  QStyleOptionButton option;
  option.initFrom(native);
  option.text = native->text();
  const QStyle *style = native->style();
  const QRect mark = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, native);
  const QRect text = style->subElementRect(QStyle::SE_CheckBoxContents, &option, native);
  EXPECT_TRUE(native->rect().contains(mark)) << "box " << mark.width() << "x" << mark.height();
  EXPECT_LE(mark.right(), text.left());
  EXPECT_GE(text.width(), native->fontMetrics().horizontalAdvance(native->text()));
}

} // namespace
