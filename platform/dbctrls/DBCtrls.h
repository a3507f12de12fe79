// Data-aware controls: an edit box, a memo and a picture that show one field
// of a data source's current record and, where allowed, write it back.
//
// Common rules:
// - The control shows the field of the current record and follows the
//   dataset by itself (another record, a cancel, a refresh).
// - A user's change first starts editing the record through the data link,
//   which needs the data source's AutoEdit (or a record already being edited);
//   when editing cannot start, or the control is ReadOnly, the change is
//   refused and the control stays as it was.
// - A changed control writes its value into the field when it is left and
//   when the record is posted. A failing write (a refused value, a dataset not
//   in edit mode) is reported as an error and the focus returns to the control,
//   which keeps the text.
// - Escape restores the control from the field and forgets the change.
// - When a post finds the field empty but required, the control takes the focus.
#pragma once

#include "HeaderBegin.h"

#include "Controls.h"
#include "DataSource.h"
#include "Form.h"

#include <memory>

class QLineEdit;
class QImage;
class QPlainTextEdit;

namespace lp {

class TField;

// The field link shared by the data-aware controls: a control class derives
// from TFieldControl<its Qt-backed base> and gets the DataSource/DataField
// properties, ReadOnly and a TFieldDataLink already wired to three hooks.
// The link's notifications reach the hooks only while this object is alive:
// the destructor unhooks them before the base control is torn down. A dataset
// asking for a field's control (a required field found empty) gives this one
// the focus when it can take it.
template <class TBase> class TFieldControl : public TBase {
public:
  // The source is not owned; the link forgets it when it is destroyed.
  TDataSource *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource *Value);
  const String &DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const String &Value);
  // The bound field, or null.
  TField *Field() const { return FDataLink.Field(); }
  // A read-only control refuses every change by the user; setting it takes
  // effect at once (EditingChange runs).
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

protected:
  explicit TFieldControl(TComponent *AOwner);
  ~TFieldControl() override;

  // Show the field's value (another record, field, or the dataset opened or
  // closed). Runs after EditingChange when the dataset opens or closes.
  virtual void DataChange() {}
  // Editing of the record started or ended, or ReadOnly changed: bring the
  // control's own read-only state in line.
  virtual void EditingChange() {}
  // Write the control's value into Field() (before a post, on leaving).
  virtual void UpdateData() {}

  // Whether the user may change the field now: not ReadOnly, bound, and the
  // record is (or could be put) in edit mode. May start editing the record.
  bool CanEdit();
  // Sets Text from the field with FShowing raised, so that TextChanged does not
  // take the field's own value for a change by the user.
  void ShowText(const String &Value);

  TFieldDataLink FDataLink;
  bool FReadOnly = false;
  bool FShowing = false; // the text is being set from the field
};

extern template class TFieldControl<TWinControl>;
extern template class TFieldControl<TCustomControl>;

// The part the text boxes share: the keys that change text ask to start
// editing the record first (and are dropped when it cannot start, or the box
// is ReadOnly); Escape restores the box from the field; the text typed into
// the native body becomes Text and marks the box changed; leaving the box
// writes it back (a refused value keeps the text and takes the focus back).
// A derived box supplies its native body through the Native... hooks.
class TFieldTextControl : public TFieldControl<TWinControl> {
protected:
  explicit TFieldTextControl(TComponent *AOwner);

  void KeyDown(Word &Key, TShiftState Shift) override;
  void KeyPress(char &Key) override;
  void DoExit() override;
  void TextChanged() override;
  // The native body is editable (a caret, Paste in its menu, "editable" to a
  // screen reader) wherever the user could change the field: the box is not
  // ReadOnly, the field can be modified, and the record is being edited or
  // editing would start (AutoEdit). Typing into it starts editing first.
  void EditingChange() override;

  // The native body: its text, its read-only state, selecting all of it,
  // where its caret stands.
  virtual String NativeText() const = 0;
  virtual void SetNativeText(const String &Value) = 0;
  virtual void SetNativeReadOnly(bool Value) = 0;
  virtual void SelectAllNative() {}
  virtual int NativeCursor() const = 0;
  virtual void SetNativeCursor(int Position) = 0;
  // Whether Return types a line break rather than going to the form.
  virtual bool ReturnTypes() const { return false; }

  // The native body's signal that its text changed: copies it into Text unless
  // the change came from Text itself.
  void NativeTextChanged();

private:
  // A change of the native body that no key announced (Paste from its menu,
  // a drop, an undo) while the record is not being edited: starts editing
  // and keeps the change, as typing does. When editing cannot start, the
  // body shows Text again and false is returned.
  bool EditForNativeChange();

  bool FSyncing = false; // the text is being copied between Text and the native body
};

// An edit box for one field. While the box has the focus and the field can be
// modified it shows the field's EditText (a price as "1234.50"), otherwise its
// DisplayText ("$ 1,234.50"). Text fields limit typing to the field's size,
// counted in characters as the field counts them; a stored text is always
// shown whole; a value wider than the box is shown from its start while the
// box does not have the focus. Text, read and set, is the text the box shows; setting it from
// code marks the box as changed like typing does, but does not itself start
// editing.
class TDBEdit : public TFieldTextControl {
public:
  explicit TDBEdit(TComponent *AOwner);

protected:
  void DoEnter() override;
  void DoExit() override;
  void DataChange() override;
  void UpdateData() override;
  String NativeText() const override;
  void SetNativeText(const String &Value) override;
  void SetNativeReadOnly(bool Value) override;
  void SelectAllNative() override;
  int NativeCursor() const override;
  void SetNativeCursor(int Position) override;

private:
  class TSizeValidator;
  QLineEdit *FEdit;           // the native body, owned by the widget tree
  TSizeValidator *FValidator; // owned by FEdit
  bool FFocused = false;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line box for a memo (or text) field; same rules as TDBEdit.
// Return types a line break.
class TDBMemo : public TFieldTextControl {
public:
  explicit TDBMemo(TComponent *AOwner);

  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

protected:
  void ColorChanged() override;
  void DataChange() override;
  void UpdateData() override;
  String NativeText() const override;
  void SetNativeText(const String &Value) override;
  void SetNativeReadOnly(bool Value) override;
  int NativeCursor() const override;
  void SetNativeCursor(int Position) override;
  bool ReturnTypes() const override { return true; }

private:
  QPlainTextEdit *FMemo; // the native body, owned by the widget tree
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
};

// A picture field (the bytes of an image file) drawn from the top-left corner,
// centred (Center) or scaled to the control (Stretch), on the control's Color.
// A cut (Shift+Delete, Ctrl+X) takes the picture off the record to the
// clipboard, Escape restores it (both only where the field may change); a
// plain Delete or Backspace changes nothing. A picture that does not decode
// shows nothing. BorderStyle bsSingle draws a frame, flat or sunken by Flat.
//
// The focused picture shows a dotted frame; Return on it raises OnDblClick,
// the keyboard's way to whatever a double click does.
class TDBImage : public TFieldControl<TCustomControl> {
public:
  explicit TDBImage(TComponent *AOwner);
  ~TDBImage() override;

  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // bsNone or bsSingle.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

  // The picture on show (null image when none); for tests and printing.
  const QImage &Picture() const;

protected:
  void Paint() override;
  void PaintBorder() override;
  int BorderInset() const override { return FBorderStyle == bsSingle ? 2 : 0; }
  void KeyDown(Word &Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DataChange() override;
  void DoEnter() override;
  void DoExit() override;

private:
  std::unique_ptr<QImage> FPicture;
  bool FCenter = true;
  bool FStretch = false;
  bool FFlat = false;
  TBorderStyle FBorderStyle = bsSingle;
};

} // namespace lp

#include "HeaderEnd.h"
