// The record navigator: its hints in button order, and its buttons enabled by
// the dataset's state, acting before OnClick runs.
#include "DBNavigator.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Fields.h"
#include "MemoryEngine.h"

#include <gtest/gtest.h>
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
