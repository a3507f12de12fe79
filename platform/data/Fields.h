// Field objects: typed access to one field of a dataset's current record.
//
// A persistent field is created by a form (owner: the form), given its FieldName
// and attached with SetDataSet before the dataset opens; the open binds it to the
// table's field of that name. Fields the dataset creates itself (when none were
// declared) belong to the dataset and live while it is open.
//
// Reading a field of a closed dataset gives an empty value. Setting a value
// needs the dataset in edit or insert mode ("Dataset not in edit or insert
// mode" otherwise); a refused value throws and leaves the field as it was.
// Empty text sets the field empty (null).
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"
#include "DbEngine.h"

#include <QByteArray>

namespace lp {

class TDataSet;

class TField : public TComponent {
public:
  explicit TField(TComponent *AOwner);
  // Leaves the dataset's field list.
  ~TField() override;

  // The dataset the field belongs to (null when none). Attaching to an open
  // dataset throws "Cannot perform this operation on an open dataset".
  TDataSet *DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet *Value);
  const String &FieldName() const { return FFieldName; }
  void SetFieldName(const String &Value);
  TFieldType DataType() const { return FDataType; }
  // Maximum length in characters of a TStringField (0: taken from the table at
  // open). Other fields keep it as information only (a memo's in-record part).
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  // A required field must have a value when the record is posted.
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  // A read-only field refuses every write ("Field '%s' cannot be modified").
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Whether the field can be written now: dataset editable and field not read-only.
  bool CanModify() const;

  bool IsNull() const;
  void Clear();

  // Conversions. AsInteger of an empty numeric field is 0, AsString of an empty
  // field is "". A text that does not convert throws EConvertError.
  virtual String AsString() const;
  virtual void SetAsString(const String &Value);
  virtual int AsInteger() const;
  virtual void SetAsInteger(int Value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double Value);
  double AsCurrency() const { return AsFloat(); }
  void SetAsCurrency(double Value) { SetAsFloat(Value); }

  // The text a control shows while browsing, and while its user edits the field.
  virtual String DisplayText() const { return AsString(); }
  virtual String EditText() const { return AsString(); }
  // Sets the field from a user's text (as a control writes it back).
  void SetEditText(const String &Value) { SetAsString(Value); }

  // Asks the data-aware control that shows this field to take the focus.
  void FocusControl();

  // Binding by the dataset at open: the index of the table field, or -1.
  int FieldNo() const { return FFieldNo; }
  void Bind(int FieldNo, const TFieldDef &Def);

protected:
  TField(TComponent *AOwner, TFieldType DataType);
  const TFieldValue &Data() const;
  // Stores a checked value in the record buffer (checks edit mode and ReadOnly).
  void SetData(TFieldValue Value);
  // Refuses text longer than Size characters (when Size > 0).
  void CheckTextSize(const String &Value) const;

private:
  TDataSet *FDataSet = nullptr;
  String FFieldName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  bool FRequired = false;
  bool FReadOnly = false;
  int FFieldNo = -1;
};

// A signed 16-bit integer. Values outside -32768..32767 throw EDatabaseError
// "%g is not a valid value for field '%s'. The allowed range is %g to %g".
class TSmallintField : public TField {
public:
  explicit TSmallintField(TComponent *AOwner);
  String AsString() const override;
  void SetAsString(const String &Value) override;
  int AsInteger() const override;
  void SetAsInteger(int Value) override;
  double AsFloat() const override;
  // Rounds to the nearest integer, then checks the range.
  void SetAsFloat(double Value) override;
  int MinValue() const { return -32768; }
  int MaxValue() const { return 32767; }
};

// Text of at most Size characters. A longer text is refused with EDatabaseError
// "Value of field '%s' is longer than %d characters" (never cut silently).
class TStringField : public TField {
public:
  explicit TStringField(TComponent *AOwner);
  void SetAsString(const String &Value) override;
};

// A money amount (64-bit floating point). DisplayText follows the currency
// settings (CurrencySettings.h): currency string, format, decimals, thousands and
// decimal separators; EditText is the plain amount with the currency decimals
// and the decimal separator only. Both are "" when the field is empty. Text
// written back is read by ParseAmount: the locale's decimal separator, thousands
// separators only where they group three digits, the currency string and a
// sign; anything else throws EConvertError "'%s' is not a valid amount; type it
// as 1234.56 or 1,234.56" (in the settings' separators) and stores nothing.
class TCurrencyField : public TField {
public:
  explicit TCurrencyField(TComponent *AOwner);
  String AsString() const override;
  void SetAsString(const String &Value) override;
  int AsInteger() const override;
  void SetAsInteger(int Value) override;
  double AsFloat() const override;
  void SetAsFloat(double Value) override;
  String DisplayText() const override;
  String EditText() const override;
};

// Text of any length.
class TMemoField : public TField {
public:
  explicit TMemoField(TComponent *AOwner);
};

// A picture kept as the bytes of an image file (a bitmap in the programs).
class TGraphicField : public TField {
public:
  explicit TGraphicField(TComponent *AOwner);
  QByteArray AsBytes() const;
  // Empty bytes make the field empty.
  void SetAsBytes(const QByteArray &Value);
  // Reads the file; its bytes become the field's value. A file that cannot be
  // read throws EDatabaseError "Cannot open file \"%s\". <reason>"; one over
  // the picture limit (PictureLimits.h), as a file or decoded, throws "File
  // \"%s\" is too big for a picture: <the size, the limit and why>", and a
  // file over the limit is not read at all; one that holds no picture Qt can
  // decode throws "File \"%s\" does not hold a valid picture". Either way the
  // field keeps its value.
  void LoadFromFile(const String &FileName);
  // AsString is the bytes as Latin-1, for completeness; programs use AsBytes.
  String AsString() const override;
  void SetAsString(const String &Value) override;
};

// A new field object of the class that holds DataType (TSmallintField for
// ftSmallint, ...), owned by AOwner. Throws EDatabaseError for ftUnknown.
TField *CreateField(TComponent *AOwner, TFieldType DataType);

} // namespace lp

#include "HeaderEnd.h"
