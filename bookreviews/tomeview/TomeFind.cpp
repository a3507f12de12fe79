/*
 * Scans an open table and reports on it as rows or as lines about ISBNs. FieldNumbers turns names
 * into column numbers for ScanFields, whose callback gets the values in that order and an index
 * that is written plus one as the record number. FindReviews passes matches to a TRowWriter during
 * the scan, while ListReviews gathers its rows first because it may have to sort them. CheckIsbns
 * prints wrong check digits while scanning and shared ISBNs afterwards, once all holders are
 * known.
 */
#include "TomeFind.h"

#include "DataSet.h"
#include "Isbn.h"
#include "ReviewRecord.h"
#include "SearchText.h"
#include "TomeExport.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>
#include <stdexcept>
#include <vector>

using namespace lp;

namespace tome {

namespace {

// The cursor's numbers of the named fields (the table's own spelling may
// differ in letter case).
std::vector<int> FieldNumbers(TTable &Table, const std::vector<std::string> &Names) {
  // The result keeps the order of Names, not of the table, and callers index the scanned values by
  // it. An unknown name throws instead of shifting the later positions.
  const std::vector<TFieldDef> &defs = Table.Handle()->FieldDefs();
  std::vector<int> numbers;
  for (const std::string &name : Names) {
    const auto it = std::find_if(defs.begin(), defs.end(), [&](const TFieldDef &def) {
      return QString::fromStdString(def.Name).compare(QString::fromStdString(name),
                                                      Qt::CaseInsensitive) == 0;
    });
    if (it == defs.end()) throw std::runtime_error("the table has no field '" + name + "'");
    numbers.push_back(static_cast<int>(it - defs.begin()));
  }
  return numbers;
}

// A null value gives an empty string, so callers that must tell null from empty text test the
// variant themselves.
std::string Text(const TFieldValue &Value) {
  if (const auto *text = std::get_if<std::string>(&Value)) return *text;
  if (const auto *number = std::get_if<std::int64_t>(&Value)) return std::to_string(*number);
  if (const auto *amount = std::get_if<double>(&Value)) {
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // such as 0.1. That takes at most 24 characters, so the buffer cannot run out.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *amount).ptr;
    return std::string(buffer, end);
  }
  return {};
}

// Each such character becomes one blank, so a CR LF pair leaves two. A raw tab or line break would
// split a value or row in the text format.
std::string OneLine(std::string Text) {
  std::replace_if(
      Text.begin(), Text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return Text;
}

// Writes rows of (name, value) pairs in Format; a value of the field named
// "record" or a number is written bare in JSON.
class TRowWriter {
public:
  // The JSON array is opened here, even if no row follows, so Finish must be called once to close
  // it.
  TRowWriter(TListFormat Format, std::FILE *Out) : FFormat(Format), FOut(Out) {
    if (FFormat == lfJson) std::fputs("[", FOut);
  }
  // Names and Values run in parallel: Values needs at least as many entries as Names.
  void Row(const std::vector<std::string> &Names, const std::vector<TFieldValue> &Values) {
    std::string line;
    for (std::size_t i = 0; i < Names.size(); ++i) {
      const TFieldValue &value = Values[i];
      if (FFormat == lfText) {
        line += (i ? "\t" : "") + OneLine(Text(value));
      } else {
        const bool bare =
            std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value);
        line += (i ? ", " : "") + JsonQuoted(Names[i]) + ": " +
                (std::holds_alternative<std::monostate>(value) ? std::string("null")
                 : bare                                        ? Text(value)
                                                               : JsonQuoted(Text(value)));
      }
    }
    // The comma is written before every row but the first, so none is left trailing at the end.
    if (FFormat == lfText)
      std::fprintf(FOut, "%s\n", line.c_str());
    else
      std::fprintf(FOut, "%s\n  {%s}", FRows ? "," : "", line.c_str());
    ++FRows;
  }
  std::int64_t Finish() {
    if (FFormat == lfJson) std::fputs(FRows ? "\n]\n" : "]\n", FOut);
    return FRows;
  }

private:
  TListFormat FFormat;
  std::FILE *FOut;
  std::int64_t FRows = 0;
};

bool Contains(const QByteArray &Folded, const QByteArray &Needle) {
  return Folded.contains(Needle);
}

} // namespace

std::int64_t FindReviews(TTable &Table, const QString &Text, TListFormat Format, std::FILE *Out) {
  const std::vector<std::string> searched = {"Title", "Author", "ISBN", "Publisher"};
  const std::vector<std::string> shown = {"record", "ISBN", "Title", "Author"};
  const QByteArray needle = FoldForSearch(Text);
  TRowWriter writer(Format, Out);
  // An empty needle is contained in every text and would match the whole table. Such a search
  // writes no rows, and JSON output is still a complete empty array.
  if (!needle.isEmpty()) {
    Table.Handle()->ScanFields(FieldNumbers(Table, searched), [&](std::int64_t index,
                                                                  const TRecordValues &values) {
      bool found = false;
      // Each field is tested by itself, so a match cannot span the end of a title and the start of
      // an author.
      for (const TFieldValue &value : values)
        if (!found && Contains(FoldForSearch(QString::fromStdString(tome::Text(value))), needle))
          found = true;
      // The values come in the order of `searched` and are rearranged here to that of `shown`.
      if (found) writer.Row(shown, {index + 1, values[2], values[0], values[1]});
      return true;
    });
  }
  return writer.Finish();
}

std::int64_t ListReviews(TTable &Table, const TListOptions &Options, std::FILE *Out) {
  std::vector<std::string> names = {"ISBN", "Title", "Author", "OverallAssessment"};
  bool descending = false;
  std::string sortField = Options.SortField;
  // "-Title" sorts by Title from the highest down. A lone "-" leaves the name empty, which
  // reverses the record order.
  if (!sortField.empty() && sortField[0] == '-') {
    descending = true;
    sortField.erase(0, 1);
  }
  int sortColumn = -1; // among `names`; -1 orders by record
  // compare returns zero for equal texts, so this branch is entered for any name except "record".
  if (!sortField.empty() &&
      QString::fromStdString(sortField).compare("record", Qt::CaseInsensitive)) {
    const auto field =
        std::find_if(std::begin(ReviewFields), std::end(ReviewFields), [&](const TReviewField &f) {
          return QString::fromLatin1(f.Name).compare(QString::fromStdString(sortField),
                                                     Qt::CaseInsensitive) == 0;
        });
    if (field == std::end(ReviewFields) || field->DataType == ftGraphic ||
        field->DataType == ftMemo)
      throw std::invalid_argument("cannot sort by '" + sortField +
                                  "': give a field of the record other than Comments and Cover");
    const auto known = std::find(names.begin(), names.end(), std::string(field->Name));
    // For a field not yet listed, `known` is the end, so the column is 4, just where push_back
    // then puts it. This must come before push_back, which can invalidate the iterator.
    sortColumn = static_cast<int>(known - names.begin());
    if (known == names.end()) names.push_back(field->Name);
  }

  struct TRow {
    std::int64_t Record;
    TRecordValues Values;
    QByteArray Key; // folded text of the sort field, when it is text
  };
  std::vector<TRow> rows;
  Table.Handle()->ScanFields(
      FieldNumbers(Table, names), [&](std::int64_t index, const TRecordValues &values) {
        // With a minimum set, a review without a rating is left out. Index 3 is OverallAssessment
        // because an added sort field goes behind the four fixed names.
        if (Options.MinRating) {
          const auto *rating = std::get_if<std::int64_t>(&values[3]);
          if (!rating || *rating < *Options.MinRating) return true;
        }
        // The sort text is folded once per row here, not again in every comparison.
        TRow row{index + 1, values, {}};
        if (sortColumn >= 0)
          if (const auto *text =
                  std::get_if<std::string>(&values[static_cast<std::size_t>(sortColumn)]))
            row.Key = FoldForSearch(QString::fromStdString(*text));
        rows.push_back(std::move(row));
        return true;
      });
  if (sortColumn >= 0 || descending) {
    const auto before = [&](const TRow &a, const TRow &b) {
      if (sortColumn < 0) return descending ? a.Record > b.Record : a.Record < b.Record;
      const TFieldValue &x = a.Values[static_cast<std::size_t>(sortColumn)];
      const TFieldValue &y = b.Values[static_cast<std::size_t>(sortColumn)];
      const bool xEmpty = std::holds_alternative<std::monostate>(x);
      const bool yEmpty = std::holds_alternative<std::monostate>(y);
      // This returns before `descending` is looked at. Two empty values compare as equal, as a
      // strict ordering requires.
      if (xEmpty || yEmpty) return !xEmpty && yEmpty; // empty values last either way
      const auto number = [](const TFieldValue &v) {
        if (const auto *i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        if (const auto *d = std::get_if<double>(&v)) return *d;
        return 0.0;
      };
      const bool texts =
          std::holds_alternative<std::string>(x) && std::holds_alternative<std::string>(y);
      // Descending swaps the operands instead of negating the result, so equal keys still compare
      // false both ways and stable_sort keeps their order.
      if (texts) return descending ? b.Key < a.Key : a.Key < b.Key;
      return descending ? number(y) < number(x) : number(x) < number(y);
    };
    std::stable_sort(rows.begin(), rows.end(), before);
  }

  std::vector<std::string> shown = {"record"};
  shown.insert(shown.end(), names.begin(), names.end());
  TRowWriter writer(Options.Format, Out);
  for (const TRow &row : rows) {
    // The record number goes in front of the values just as "record" goes in front of the names,
    // keeping both lists aligned.
    TRecordValues values = {row.Record};
    values.insert(values.end(), row.Values.begin(), row.Values.end());
    writer.Row(shown, values);
  }
  return writer.Finish();
}

std::int64_t CheckIsbns(TTable &Table, std::FILE *Out) {
  std::int64_t badDigits = 0;
  // Every ISBN key with the records (and their titles) that hold it.
  std::map<QByteArray, std::vector<std::pair<std::int64_t, std::string>>> holders;
  std::map<QByteArray, std::string> written; // the first spelling of each key
  Table.Handle()->ScanFields(
      FieldNumbers(Table, {"ISBN", "Title"}), [&](std::int64_t index, const TRecordValues &values) {
        const std::string isbn = Text(values[0]);
        const QString isbnText = QString::fromStdString(isbn);
        // Other verdicts of IsbnCheck are neither printed nor counted.
        if (IsbnCheck(isbnText) == icBadCheckDigit) {
          std::fprintf(Out, "record %lld: the check digit of the ISBN %s is wrong\n",
                       static_cast<long long>(index + 1), JsonQuoted(isbn).c_str());
          ++badDigits;
        }
        const QByteArray key = IsbnKey(isbnText);
        // Reviews whose ISBN yields no key are not grouped, or they would all be reported as
        // sharing one.
        if (!key.isEmpty()) {
          holders[key].emplace_back(index + 1, Text(values[1]));
          // emplace leaves an existing entry alone, which keeps the first spelling met in the
          // scan.
          written.emplace(key, isbn);
        }
        return true;
      });
  std::int64_t doubled = 0;
  for (const auto &[key, records] : holders) {
    // A key counts once however many reviews hold it: three holders add 1 to `doubled`, not 3.
    if (records.size() < 2) continue;
    ++doubled;
    std::string list;
    for (const auto &[record, title] : records)
      list += (list.empty() ? "" : ", ") + std::to_string(record) + " " + JsonQuoted(title);
    std::fprintf(Out, "ISBN %s is held by %zu reviews: %s\n", JsonQuoted(written[key]).c_str(),
                 records.size(), list.c_str());
  }
  std::fprintf(Out, "%lld wrong check digit%s, %lld ISBN%s held by more than one review\n",
               static_cast<long long>(badDigits), badDigits == 1 ? "" : "s",
               static_cast<long long>(doubled), doubled == 1 ? "" : "s");
  // One review can count in both numbers, when its ISBN has a wrong check digit and is also
  // shared.
  return badDigits + doubled;
}

} // namespace tome
