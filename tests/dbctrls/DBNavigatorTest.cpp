// The record navigator: its hints in button order, and its buttons enabled by
// the dataset's state, acting before OnClick runs.
#include "DBNavigator.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Fields.h"
#include "MemoryEngine.h"
#include "NestedLoop.h"

#include "BoxCloser.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace lp;

TEST(Navigator, HintsFollowTheButtonOrder) {
  TDBNavigator navigator(nullptr);
  const QStringList expected = {"First record",  "Prior record",  "Next record", "Last record",
                                "Insert record", "Delete record", "Edit record", "Post edit",
                                "Cancel edit",   "Refresh data"};
  EXPECT_EQ(navigator.Hints(), expected);
  // Without a data source every button is disabled.
  for (int b = 0; b < NavButtonCount; ++b)
    EXPECT_FALSE(navigator.ButtonEnabled(static_cast<TNavigateBtn>(b)));
}

TEST(Navigator, OnClickRunsAfterTheAction) {
  TMemoryTable data;
  data.Defs = {{"Title", ftString, 64, false}};
  data.Rows = {{std::string("a")}, {std::string("b")}, {std::string("c")}};
  TMemoryEngine engine(data);
  TTable table(nullptr);
  table.SetEngine(&engine);
  table.SetTableName("t.db");
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  TDBNavigator navigator(nullptr);
  navigator.SetDataSource(&source);
  table.Open();
  std::vector<int> seen; // the record number each OnClick found, and its button
  navigator.OnClick = [&](TObject *, TNavigateBtn b) { seen.push_back(b * 10 + table.RecNo()); };
  EXPECT_FALSE(navigator.ButtonEnabled(nbPrior));
  navigator.BtnClick(nbNext);
  navigator.BtnClick(nbLast);
  EXPECT_FALSE(navigator.ButtonEnabled(nbNext));
  EXPECT_TRUE(navigator.ButtonEnabled(nbFirst));
  navigator.BtnClick(nbNext); // disabled at the last record: no action, no OnClick
  navigator.BtnClick(nbInsert);
  EXPECT_TRUE(navigator.ButtonEnabled(nbPost));
  navigator.BtnClick(nbCancel);
  EXPECT_EQ(seen, (std::vector<int>{nbNext * 10 + 2, nbLast * 10 + 3, nbInsert * 10 + 0,
                                    nbCancel * 10 + 3}));
  table.Close();
  EXPECT_FALSE(navigator.ButtonEnabled(nbRefresh));
}

// The delete confirmation runs the event loop; whatever happens meanwhile, the
// navigator touches nothing that died and changes no table that closed.
TEST(Navigator, WhatHappensWhileTheDeleteBoxShowsIsRespected) {
  const struct {
    const char *name;
    int during; // 0 nothing, 1 the navigator dies, 2 the table dies, 3 the table closes
    QMessageBox::StandardButton answer;
    int rowsLeft; // -1: the table is gone
    bool clicked; // OnClick ran
  } rows[] = {
      {"confirmed", 0, QMessageBox::Ok, 2, true},
      {"cancelled", 0, QMessageBox::Cancel, 3, true},
      {"the navigator dies", 1, QMessageBox::Ok, 3, false},
      {"the table dies", 2, QMessageBox::Ok, -1, false},
      {"the table closes", 3, QMessageBox::Ok, 3, true},
  };
  for (const auto &row : rows) {
    TMemoryTable data;
    data.Defs = {{"Title", ftString, 64, false}};
    data.Rows = {{std::string("a")}, {std::string("b")}, {std::string("c")}};
    TMemoryEngine engine(data);
    auto *table = new TTable(nullptr);
    table->SetEngine(&engine);
    table->SetTableName("t.db");
    TDataSource source(nullptr);
    source.SetDataSet(table);
    auto *navigator = new TDBNavigator(nullptr);
    navigator->SetDataSource(&source);
    table->Open();
    bool clicked = false;
    navigator->OnClick = [&](TObject *, TNavigateBtn) { clicked = true; };
    TBoxCloser boxes;
    boxes.Answer(row.answer);
    boxes.OnShow = [&](QMessageBox *) {
      if (row.during == 1) delete std::exchange(navigator, nullptr);
      if (row.during == 2) delete std::exchange(table, nullptr);
      if (row.during == 3) table->Close();
    };
    TNestedLoop caller({navigator});
    navigator->BtnClick(nbDelete);
    EXPECT_EQ(caller.Survived(), row.during != 1) << row.name;
    EXPECT_EQ(boxes.Boxes().size(), 1u) << row.name;
    EXPECT_EQ(static_cast<int>(data.Rows.size()), row.rowsLeft < 0 ? 3 : row.rowsLeft) << row.name;
    EXPECT_EQ(clicked, row.clicked) << row.name;
    delete navigator;
    delete table;
  }
}
