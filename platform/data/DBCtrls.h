// Data-aware controls: an edit box, a memo and a picture that show one field
// of a data source's current record and, where allowed, write it back.
//
// Common rules (the platform's):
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

#include "Controls.h"
#include "DataSource.h"
#include "Forms.h"

#include <memory>

class QLineEdit;
class QImage;
class QPlainTextEdit;
class TField;

// An edit box for one field. While the box has the focus and the field can be
// modified it shows the field's EditText (a price as "1234.50"), otherwise its
// DisplayText ("$ 1,234.50"). Text fields limit typing to the field's size.
// Text, read and set, is the text the box shows; setting it from code marks
// the box as changed like typing does, but does not itself start editing.
class TDBEdit : public TWinControl {
public:
  explicit TDBEdit(TComponent *AOwner);
  ~TDBEdit() override;

  // The source is not owned; the link forgets it when it is destroyed.
  TDataSource *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource *Value);
  const String &DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const String &Value);
  // The bound field, or null.
  TField *Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);

protected:
  void KeyDown(Word &Key, TShiftState Shift) override;
  void KeyPress(char &Key) override;
  void DoEnter() override;
  void DoExit() override;
  void TextChanged() override;

private:
  void DataChange();
  void EditingChange();
  void UpdateData();
  void ShowText(const String &Value);
  bool CanEdit();
  void ApplyReadOnly();

  TFieldDataLink FDataLink;
  QLineEdit *FEdit; // the native body, owned by the widget tree
  bool FReadOnly = false;
  bool FFocused = false;
  bool FShowing = false; // the text is being set from the field
  bool FSyncing = false; // the text is being copied from the native box
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line box for a memo (or text) field; same rules as TDBEdit.
// Return types a line break.
class TDBMemo : public TWinControl {
public:
  explicit TDBMemo(TComponent *AOwner);
  ~TDBMemo() override;

  TDataSource *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource *Value);
  const String &DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const String &Value);
  TField *Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

protected:
  void KeyDown(Word &Key, TShiftState Shift) override;
  void KeyPress(char &Key) override;
  void DoExit() override;
  void TextChanged() override;
  void ColorChanged() override;

private:
  void DataChange();
  void EditingChange();
  void UpdateData();
  void ShowText(const String &Value);
  bool CanEdit();
  void ApplyReadOnly();

  TFieldDataLink FDataLink;
  QPlainTextEdit *FMemo; // the native body, owned by the widget tree
  bool FReadOnly = false;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FShowing = false;
  bool FSyncing = false;
};

// A picture field (the bytes of an image file) drawn from the top-left corner,
// centred (Center) or scaled to the control (Stretch), on the control's Color.
// Delete clears the picture, Escape restores it (both only where the field may
// change). A picture that does not decode shows nothing. BorderStyle bsSingle
// draws a frame, flat or sunken by Flat.
class TDBImage : public TCustomControl {
public:
  explicit TDBImage(TComponent *AOwner);
  ~TDBImage() override;

  TDataSource *DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource *Value);
  const String &DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const String &Value);
  TField *Field() const { return FDataLink.Field(); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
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

private:
  void DataChange();

  TFieldDataLink FDataLink;
  std::unique_ptr<QImage> FPicture;
  bool FReadOnly = false;
  bool FCenter = true;
  bool FStretch = false;
  bool FFlat = false;
  TBorderStyle FBorderStyle = bsSingle;
};
