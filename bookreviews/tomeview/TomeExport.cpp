#include "TomeExport.h"

#include "DataSet.h"
#include "Fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

using namespace lp;

namespace tome {

namespace {

// The shortest text that reads back as the same double.
std::string ExactNumber(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A field's value as bare text (no quoting); `isText` tells whether it is a
// string that needs quoting in JSON. An amount that is not a finite number
// (only a table made elsewhere can hold one) has no form in JSON, and in CSV
// would not read back as an amount: it stops the export.
std::string ValueText(TField *field, std::int64_t record, bool &isText) {
  isText = false;
  switch (field->DataType()) {
  case ftSmallint:
    return std::to_string(field->AsInteger());
  case ftCurrency:
    if (!std::isfinite(field->AsFloat()))
      throw std::runtime_error("record " + std::to_string(record) + ", field '" +
                               field->FieldName().toStdString() +
                               "': " + ExactNumber(field->AsFloat()) +
                               " is not a finite number; the export stops here, incomplete");
    return ExactNumber(field->AsFloat());
  case ftGraphic:
    isText = true;
    return static_cast<TGraphicField *>(field)->AsBytes().toBase64().toStdString();
  default:
    isText = true;
    return field->AsString().toUtf8().toStdString();
  }
}

std::string CsvQuoted(const std::string &text) {
  if (!text.empty() && text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void Put(std::FILE *out, const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace

std::string JsonQuoted(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
        out += buffer;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

void ExportTable(TTable &table, TExportFormat format, std::FILE *out) {
  int count = table.FieldCount();
  if (format == efCsv) {
    std::string header;
    for (int i = 0; i < count; ++i)
      header += (i ? "," : "") + CsvQuoted(table.Fields(i)->FieldName().toStdString());
    Put(out, header + "\r\n");
  } else {
    Put(out, "[");
  }
  bool first = true;
  std::int64_t record = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++record;
    std::string line = format == efCsv ? "" : (first ? "\n  {" : ",\n  {");
    first = false;
    for (int i = 0; i < count; ++i) {
      TField *field = table.Fields(i);
      bool isText = false;
      std::string value = field->IsNull() ? std::string() : ValueText(field, record, isText);
      if (format == efCsv) {
        line += (i ? "," : "") + (field->IsNull() ? std::string() : CsvQuoted(value));
      } else {
        line += (i ? ", " : "") + JsonQuoted(field->FieldName().toStdString()) + ": " +
                (field->IsNull() ? "null"
                 : isText        ? JsonQuoted(value)
                                 : value);
      }
    }
    Put(out, format == efCsv ? line + "\r\n" : line + "}");
  }
  if (format == efJson) Put(out, first ? "]\n" : "\n]\n");
}

} // namespace tome
