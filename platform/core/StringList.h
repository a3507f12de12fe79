// TStringList: the ordered list of text lines behind the layer's `Items`
// and `Lines` properties.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"

#include <QStringList>

namespace lp {

// An ordered list of strings, indexed from 0, duplicates and empty lines
// allowed. A control that publishes a list owns one and hands out a pointer
// to it; assigning a list through the control's setter copies the lines.
//
// Every call that changes the list raises OnChange once afterwards (not for
// a call that leaves the lines as they were). A bad index throws EListError
// "List index out of bounds (%d)" and leaves the list unchanged.
class TStringList : public TObject {
public:
  TStringList() = default;
  explicit TStringList(const QStringList &Lines) : FLines(Lines) {}
  TStringList(std::initializer_list<String> Lines) : FLines(Lines) {}

  int Count() const { return static_cast<int>(FLines.size()); }
  // Line Index; throws EListError for an index outside 0..Count-1.
  const String &Strings(int Index) const;
  const String &operator[](int Index) const { return Strings(Index); }
  // Replaces line Index; throws EListError outside 0..Count-1.
  void SetStrings(int Index, const String &Value);

  // Appends a line and returns its index.
  int Add(const String &S);
  // Inserts a line before line Index (Index == Count appends); throws
  // EListError outside 0..Count.
  void Insert(int Index, const String &S);
  // Removes line Index; throws EListError outside 0..Count-1.
  void Delete(int Index);
  void Clear();
  // Index of the first line equal to S (letter case ignored, as the
  // platform's lists compare), -1 when none.
  int IndexOf(const String &S) const;

  // Replaces every line with a copy of Source's lines.
  void Assign(const TStringList &Source) { SetLines(Source.FLines); }
  // The lines as a Qt list, and replacing them from one.
  const QStringList &Lines() const { return FLines; }
  void SetLines(const QStringList &Value);

  // The lines joined, each ended by a line break ("\n"); setting splits at
  // "\n", "\r\n" or "\r" (a last line break adds no empty line).
  String Text() const;
  void SetText(const String &Value);

  bool operator==(const TStringList &Other) const { return FLines == Other.FLines; }

  TNotifyEvent OnChange;

private:
  void CheckIndex(int Index, int Limit) const;
  void Changed() { Fire(OnChange, this); }

  QStringList FLines;
};

} // namespace lp

#include "HeaderEnd.h"
