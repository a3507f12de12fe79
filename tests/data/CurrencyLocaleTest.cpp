// Money amounts typed under the user's locale: which texts a price field takes
// and what it stores, read back from a real table file. The test runs once
// per locale (ctest sets LC_ALL); the locale must exist on the machine.
#include "CurrencySettings.h"
#include "DataSet.h"
#include "DbError.h"
#include "Fields.h"

#include <QLocale>
#include <QTemporaryDir>
#include <array>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

// Failing rows print texts, not UTF-16 code units.
void PrintTo(const QString &text, std::ostream *out) {
  *out << '"' << text.toStdString() << '"';
}

using namespace lp;

namespace {

// The locales of the table's columns, as LC_ALL names them.
constexpr std::array<const char *, 4> kLocales = {"C", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"};

int LocaleColumn() {
  const char *name = std::getenv("LC_ALL");
  for (std::size_t i = 0; i < kLocales.size(); ++i)
    if (name && std::string(name) == kLocales[i]) return static_cast<int>(i);
  return -1;
}

using TAmount = std::optional<double>; // empty: refused
const TAmount kRefused;

// Inputs a user might type; what each locale stores (C, en_US, de_DE, fr_FR).
struct TCase {
  const char *name;
  const char *input;
  std::array<TAmount, 4> stored;
};
const TCase kCases[] = {
    {"whole number", "12", {12, 12, 12, 12}},
    {"decimal point", "12.50", {12.5, 12.5, kRefused, kRefused}},
    {"decimal comma", "12,50", {kRefused, kRefused, 12.5, 12.5}},
    {"comma grouping", "1,234.50", {1234.5, 1234.5, kRefused, kRefused}},
    {"point grouping", "1.234,50", {kRefused, kRefused, 1234.5, kRefused}},
    {"narrow no-break space grouping", "1\u202F234,50", {kRefused, kRefused, kRefused, 1234.5}},
    {"plain space grouping", "1 234,50", {kRefused, kRefused, kRefused, 1234.5}},
    {"no-break space grouping", "1\u00A0234,50", {kRefused, kRefused, kRefused, 1234.5}},
    {"three decimals or a group", "1.234", {1.234, 1.234, 1234, kRefused}},
    {"millions grouped", "1,234,567.89", {1234567.89, 1234567.89, kRefused, kRefused}},
    {"millions grouped the German way", "1.234.567,89", {kRefused, kRefused, 1234567.89, kRefused}},
    {"group of two digits", "1,23.00", {kRefused, kRefused, kRefused, kRefused}},
    {"group of four digits", "1,2345", {kRefused, kRefused, 1.2345, 1.2345}},
    {"separator after the decimal mark", "1.234,5", {kRefused, kRefused, 1234.5, kRefused}},
    {"group separator in the decimals", "0.123,456", {kRefused, kRefused, kRefused, kRefused}},
    {"leading group separator", ",123", {kRefused, kRefused, 0.123, 0.123}},
    {"two decimal marks", "1.2.3", {kRefused, kRefused, kRefused, kRefused}},
    {"currency string and sign", "-$ 3", {-3, -3, -3, -3}},
    {"parentheses", "($ 7)", {-7, -7, -7, -7}},
    {"exponent", "1e3", {kRefused, kRefused, kRefused, kRefused}},
    {"letters", "12x", {kRefused, kRefused, kRefused, kRefused}},
    {"two signs", "--5", {kRefused, kRefused, kRefused, kRefused}},
    {"a decimal mark alone", ".", {kRefused, kRefused, kRefused, kRefused}},
};

// A table file with one priced record, opened for shared use so that the test
// can read the file beside it.
struct TPriceTable {
  QTemporaryDir Dir;
  TTable Table{nullptr};

  TPriceTable() {
    sqlite3 *db = nullptr;
    sqlite3_open((Dir.path() + "/prices.db").toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE prices (RecId INTEGER PRIMARY KEY AUTOINCREMENT, Price CURRENCY "
                 "DOUBLE); INSERT INTO prices (Price) VALUES (99.0)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Table.SetDatabaseName(Dir.path());
    Table.SetTableName("prices.db");
    Table.Open();
  }

  // The stored price, read from the file by a connection of its own.
  double Stored() const {
    sqlite3 *db = nullptr;
    sqlite3_open_v2((Dir.path() + "/prices.db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT Price FROM prices", -1, &stmt, nullptr);
    double price = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return price;
  }
};

class CurrencyLocale : public ::testing::Test {
protected:
  void SetUp() override {
    Column = LocaleColumn();
    ASSERT_GE(Column, 0) << "run with LC_ALL set to one of C, en_US.UTF-8, de_DE.UTF-8, "
                            "fr_FR.UTF-8 (ctest does)";
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
        << "the locale " << kLocales[Column] << " is not installed; scripts/setup generates it";
    Saved = CurrencySettings();
    // What the review window sets at start-up; the separators stay the locale's.
    CurrencySettings().CurrencyString = "$ ";
    CurrencySettings().CurrencyFormat = 0;
    CurrencySettings().CurrencyDecimals = 2;
  }
  void TearDown() override { CurrencySettings() = Saved; }

  int Column = -1;
  TCurrencySettings Saved;
};

TEST_F(CurrencyLocale, SeparatorsComeFromTheLocale) {
  const QChar decimal[] = {'.', '.', ',', ','};
  const QChar group[] = {',', ',', '.', QChar(0x202F)};
  EXPECT_EQ(CurrencySettings().DecimalSeparator, decimal[Column]) << kLocales[Column];
  EXPECT_EQ(CurrencySettings().ThousandSeparator, group[Column]) << kLocales[Column];
}

TEST_F(CurrencyLocale, TypedAmountIsStoredOrRefusedBeforeAnythingIsStored) {
  TPriceTable table;
  TField *price = table.Table.FieldByName("Price");
  for (const TCase &c : kCases) {
    const TAmount expected = c.stored[static_cast<std::size_t>(Column)];
    const double before = table.Stored();
    table.Table.Edit();
    String message;
    try {
      price->SetAsString(String::fromUtf8(c.input));
      table.Table.Post();
    } catch (const Exception &e) {
      message = e.Message();
      table.Table.Cancel();
    }
    if (expected) {
      EXPECT_TRUE(message.isEmpty()) << c.name << " '" << c.input << "': " << message.toStdString();
      EXPECT_DOUBLE_EQ(table.Stored(), *expected) << c.name << " '" << c.input << "'";
    } else {
      const auto [plain, grouped] = AmountForms(CurrencySettings());
      EXPECT_EQ(message, "'" + String::fromUtf8(c.input) + "' is not a valid amount; type it as " +
                             plain + " or " + grouped)
          << c.name << " '" << c.input << "'";
      EXPECT_EQ(table.Stored(), before) << c.name << " '" << c.input << "': nothing stored";
    }
  }
}

// What the field shows reads back as the same amount, in every locale.
TEST_F(CurrencyLocale, ShownAmountsReadBack) {
  const char *display[] = {"$ 1,234,567.50", "$ 1,234,567.50", "$ 1.234.567,50",
                           "$ 1\u202F234\u202F567,50"};
  TPriceTable table;
  TField *price = table.Table.FieldByName("Price");
  for (double amount : {1234567.5, 0.1 + 0.2, -42.25, 1e20}) {
    table.Table.Edit();
    price->SetAsFloat(amount);
    for (const String &shown : {price->DisplayText(), price->EditText(), price->AsString()}) {
      double read = 0;
      EXPECT_TRUE(ParseAmount(shown, CurrencySettings(), read)) << shown.toStdString();
      if (shown == price->AsString())
        EXPECT_EQ(read, amount) << shown.toStdString();
      else
        EXPECT_NEAR(read, amount, 0.005) << shown.toStdString();
    }
    table.Table.Cancel();
  }
  table.Table.Edit();
  price->SetAsFloat(1234567.5);
  EXPECT_EQ(price->DisplayText(), String::fromUtf8(display[Column]));
  table.Table.Cancel();
}

} // namespace
