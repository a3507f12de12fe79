/*
 * Converts between the typed values in a dataset's record buffer and the text, numbers or bytes
 * that callers use. Reads go through Data(), which yields an empty value when no bound, open
 * record is available; writes end in SetData(), which hands the value to the dataset. Subclasses
 * check range, length or format before that last step, so a refused value never reaches the
 * buffer. A field must be attached while its dataset is closed and gets its column index from
 * Bind.
 */
#include "Fields.h"

#include "CurrencySettings.h"
#include "DataSet.h"
#include "DbError.h"
#include "PictureLimits.h"
#include "SysUtils.h"
#include "detail/DbConsts.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <cmath>
#include <cstdio>

namespace lp {

using namespace lp::detail;

namespace {

// The explicit size keeps embedded zero bytes, at which a plain C string would end.
String FromUtf8(const std::string &s) {
  return String::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string ToUtf8(const String &s) {
  return s.toUtf8().toStdString();
}

// Six significant digits, for error messages only: 40000 stays 40000, while 1234567 becomes
// 1.23457e+06.
String G(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return String::fromLatin1(buffer);
}

} // namespace

TField *CreateField(TComponent *AOwner, TFieldType DataType) {
  switch (DataType) {
  case ftSmallint:
    return new TSmallintField(AOwner);
  case ftString:
    return new TStringField(AOwner);
  case ftCurrency:
    return new TCurrencyField(AOwner);
  case ftMemo:
    return new TMemoField(AOwner);
  case ftGraphic:
    return new TGraphicField(AOwner);
  default:
    throw EDatabaseError("Unknown field type");
  }
}

// TField

TField::TField(TComponent *AOwner) : TComponent(AOwner) {}
TField::TField(TComponent *AOwner, TFieldType DataType) : TComponent(AOwner), FDataType(DataType) {}

TField::~TField() {
  if (FDataSet) FDataSet->UnregisterField(this);
}

void TField::SetDataSet(TDataSet *Value) {
  if (Value == FDataSet) return;
  // Both the old and the new dataset must be closed, and this is tested before either registration
  // changes, so a refusal leaves the field attached as it was.
  if ((Value && Value->Active()) || (FDataSet && FDataSet->Active()))
    throw EDatabaseError(SDataSetOpen);
  if (FDataSet) FDataSet->UnregisterField(this);
  FDataSet = Value;
  // The old index refers to the previous table's columns; -1 makes Data() return empty until the
  // next Bind.
  FFieldNo = -1;
  if (FDataSet) FDataSet->RegisterField(this);
}

void TField::SetFieldName(const String &Value) {
  if (FDataSet && FDataSet->Active()) throw EDatabaseError(SDataSetOpen);
  FFieldName = Value;
}

void TField::Bind(int FieldNo, const TFieldDef &Def) {
  FFieldNo = FieldNo;
  // A field without a table column keeps its declared size and required flag.
  if (FieldNo < 0) return;
  // A declared size wins over the table's: with a column of 30, a field declared 20 stays 20 and
  // one left at 0 becomes 30. The required flag can only be switched on here, not off.
  if (FSize == 0) FSize = Def.Size;
  if (Def.Required) FRequired = true;
}

bool TField::CanModify() const {
  return FDataSet && FDataSet->CanModify() && !FReadOnly;
}

const TFieldValue &TField::Data() const {
  // Static because the function returns a reference, which must outlive the call.
  static const TFieldValue empty;
  if (!FDataSet || FFieldNo < 0 || !FDataSet->Active()) return empty;
  return FDataSet->FieldData(FFieldNo);
}

void TField::SetData(TFieldValue Value) {
  // Tested first because CheckActive is called through this pointer; a field without a dataset
  // reports the same error text as a closed one.
  if (!FDataSet) throw EDatabaseError(SDataSetClosed);
  FDataSet->CheckActive();
  if (FReadOnly) throw EDatabaseError(String(SFieldReadOnly).arg(FFieldName));
  FDataSet->SetFieldData(this, std::move(Value));
}

void TField::CheckTextSize(const String &Value) const {
  // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair uses one
  // character of the limit.
  if (FSize > 0 && Value.toUcs4().size() > FSize)
    throw EDatabaseError(String(SFieldTooLong).arg(FFieldName).arg(FSize));
}

bool TField::IsNull() const {
  return std::holds_alternative<std::monostate>(Data());
}

void TField::Clear() {
  SetData(TFieldValue());
}

String TField::AsString() const {
  const TFieldValue &v = Data();
  if (auto *n = std::get_if<std::int64_t>(&v)) return String::number(*n);
  // Fifteen digits hide binary noise: 0.1 reads as 0.1, where seventeen would give
  // 0.10000000000000001.
  if (auto *d = std::get_if<double>(&v)) return String::number(*d, 'g', 15);
  if (auto *s = std::get_if<std::string>(&v)) return FromUtf8(*s);
  return String();
}

void TField::SetAsString(const String &Value) {
  if (Value.isEmpty()) {
    Clear();
    return;
  }
  SetData(ToUtf8(Value));
}

int TField::AsInteger() const {
  const TFieldValue &v = Data();
  if (auto *n = std::get_if<std::int64_t>(&v)) return static_cast<int>(*n);
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (auto *d = std::get_if<double>(&v)) return static_cast<int>(std::lround(*d));
  if (auto *s = std::get_if<std::string>(&v)) return StrToInt(FromUtf8(*s));
  return 0;
}

void TField::SetAsInteger(int Value) {
  // Goes through the virtual SetAsString so that subclass checks apply: a TStringField of size 3
  // refuses 1234.
  SetAsString(String::number(Value));
}

double TField::AsFloat() const {
  const TFieldValue &v = Data();
  if (auto *n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
  if (auto *d = std::get_if<double>(&v)) return *d;
  if (auto *s = std::get_if<std::string>(&v)) {
    bool ok = false;
    double d = FromUtf8(*s).toDouble(&ok);
    if (!ok) throw EConvertError(String(SInvalidFloat).arg(FromUtf8(*s)));
    return d;
  }
  return 0;
}

void TField::SetAsFloat(double Value) {
  SetAsString(String::number(Value, 'g', 15));
}

void TField::FocusControl() {
  // The request travels from dataset to sources to links, where the TFieldDataLink bound to this
  // field answers.
  if (FDataSet) FDataSet->DataEvent(deFocusControl, this);
}

// TSmallintField

TSmallintField::TSmallintField(TComponent *AOwner) : TField(AOwner, ftSmallint) {}

String TSmallintField::AsString() const {
  return IsNull() ? String() : String::number(AsInteger());
}

void TSmallintField::SetAsString(const String &Value) {
  if (Value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  // Text, integer and float setters chain into SetAsFloat, which holds the single range check.
  // "40000" converts here and is refused there.
  SetAsInteger(StrToInt(Value));
}

int TSmallintField::AsInteger() const {
  const TFieldValue &v = Data();
  if (auto *n = std::get_if<std::int64_t>(&v)) return static_cast<int>(*n);
  return 0;
}

void TSmallintField::SetAsInteger(int Value) {
  SetAsFloat(Value);
}

double TSmallintField::AsFloat() const {
  return AsInteger();
}

void TSmallintField::SetAsFloat(double Value) {
  // Rounding comes before the check, so 32767.4 is stored as 32767 while 32767.5 becomes 32768 and
  // is refused. The message quotes the value before rounding.
  double rounded = std::round(Value);
  if (!(rounded >= MinValue() && rounded <= MaxValue())) // also refuses NaN
    throw EDatabaseError(
        String("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
            .arg(G(Value), FieldName(), G(MinValue()), G(MaxValue())));
  SetData(static_cast<std::int64_t>(rounded));
}

// TStringField

TStringField::TStringField(TComponent *AOwner) : TField(AOwner, ftString) {}

void TStringField::SetAsString(const String &Value) {
  // The length is checked before anything is stored, so an overlong text leaves the old value in
  // place.
  CheckTextSize(Value);
  TField::SetAsString(Value);
}

// TCurrencyField

TCurrencyField::TCurrencyField(TComponent *AOwner) : TField(AOwner, ftCurrency) {}

double TCurrencyField::AsFloat() const {
  const TFieldValue &v = Data();
  if (auto *d = std::get_if<double>(&v)) return *d;
  if (auto *n = std::get_if<std::int64_t>(&v)) return static_cast<double>(*n);
  return 0;
}

void TCurrencyField::SetAsFloat(double Value) {
  // Infinity and NaN are stopped here, for amounts parsed from text as well, since SetAsString
  // also ends in this method.
  if (!std::isfinite(Value)) throw EDatabaseError(String(SInvalidFloat).arg(String::number(Value)));
  SetData(Value);
}

int TCurrencyField::AsInteger() const {
  return static_cast<int>(std::lround(AsFloat()));
}
void TCurrencyField::SetAsInteger(int Value) {
  SetAsFloat(Value);
}

// The shortest text that reads back as the same amount, without an exponent,
// so that SetAsString takes it again.
String TCurrencyField::AsString() const {
  if (IsNull()) return String();
  String text = String::number(AsFloat(), 'f', QLocale::FloatingPointShortest);
  // QString::number writes a point whatever the locale and no group separators, so this swaps just
  // the decimal mark: 1234.5 becomes 1234,5 where a comma is set.
  return text.replace(QLatin1Char('.'), CurrencySettings().DecimalSeparator);
}

// Takes what a user types or what EditText/DisplayText/AsString showed; see
// ParseAmount. A refused text changes nothing and says what form is expected.
void TCurrencyField::SetAsString(const String &Value) {
  if (Value.trimmed().isEmpty()) {
    Clear();
    return;
  }
  const TCurrencySettings &s = CurrencySettings();
  double amount = 0;
  if (!ParseAmount(Value, s, amount)) {
    const auto [plain, grouped] = AmountForms(s);
    throw EConvertError(String(SInvalidAmount).arg(Value, plain, grouped));
  }
  SetAsFloat(amount);
}

String TCurrencyField::DisplayText() const {
  if (IsNull()) return String();
  return FormatCurrency(AsFloat(), CurrencySettings());
}

String TCurrencyField::EditText() const {
  if (IsNull()) return String();
  const TCurrencySettings &s = CurrencySettings();
  // Uses the configured number of decimals, unlike AsString, which keeps every digit needed: with
  // two decimals, 1.239 has its third digit only in AsString.
  return FormatFixed(AsFloat(), s.CurrencyDecimals, s.DecimalSeparator);
}

// TMemoField

TMemoField::TMemoField(TComponent *AOwner) : TField(AOwner, ftMemo) {}

// TGraphicField

TGraphicField::TGraphicField(TComponent *AOwner) : TField(AOwner, ftGraphic) {}

QByteArray TGraphicField::AsBytes() const {
  // An empty field holds no string alternative and falls through to an empty array.
  if (auto *s = std::get_if<std::string>(&Data()))
    return QByteArray(s->data(), static_cast<qsizetype>(s->size()));
  return QByteArray();
}

void TGraphicField::SetAsBytes(const QByteArray &Value) {
  if (Value.isEmpty())
    Clear();
  else
    SetData(std::string(Value.constData(), static_cast<std::size_t>(Value.size())));
}

void TGraphicField::LoadFromFile(const String &FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EDatabaseError(String("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  // The size first: a file too big for a picture is not read at all.
  const auto tooBig = [&](const TPictureCheck &check) {
    return EDatabaseError(String("File \"%1\" is too big for a picture: %2")
                              .arg(FileName, String::fromStdString(check.Reason)));
  };
  if (TPictureCheck size = CheckPictureSize(file.size()); size.Verdict == pcTooBig)
    throw tooBig(size);
  // Never past the limit, should the file grow meanwhile.
  QByteArray bytes = file.read(kPictureLimitBytes + 1);
  // A failed read can return a partial array, so the error state is tested before the bytes are
  // judged.
  if (file.error() != QFileDevice::NoError)
    throw EDatabaseError(String("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  // The size test above saw only the file's length; this one examines the bytes read, including
  // one past the limit if the file grew.
  const TPictureCheck check =
      CheckPicture(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // Tested before the general refusal below, which would otherwise report an oversized picture as
  // an invalid one.
  if (check.Verdict == pcTooBig) throw tooBig(check);
  if (check.Verdict != pcPicture)
    throw EDatabaseError(String("File \"%1\" does not hold a valid picture").arg(FileName));
  // The only write, reached after all checks, so each earlier throw leaves the field's value
  // alone.
  SetAsBytes(bytes);
}

String TGraphicField::AsString() const {
  // Latin-1 maps each byte to one character and back, so byte 0xFF survives a round trip; the
  // inherited UTF-8 conversion would damage arbitrary bytes.
  return String::fromLatin1(AsBytes());
}
void TGraphicField::SetAsString(const String &Value) {
  SetAsBytes(Value.toLatin1());
}

} // namespace lp
