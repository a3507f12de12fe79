/*
 * Fills a new review table with demonstration rows, either from a fixed list of fictional books or
 * from a repeatable number mix. Both paths build a TSample and hand it to TInserter, which turns
 * it into a record in the table's field order and passes it to the TNewCollection. The fixed list
 * also gets a picture drawn for each book; generated rows carry none. Nothing here publishes the
 * table: the caller does that once the function has returned, and an exception from an insert
 * passes straight through to it.
 */
#include "TomeSample.h"

#include "ReviewRecord.h"
#include "TomeSchema.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace tome {

namespace {

// All fictional: titles, people, publishers and ISBNs are made up.
struct TSample {
  // Filled by position, and five ints in a row give the compiler no way to notice a swap: the
  // first sample's 2, 4, 2, 5, 3 means level 2, technical 4, writing 2, value 5, overall 3.
  int Level, Technical, Writing, Value, Overall;
  // Borrowed pointers: literals for the fixed samples, but buffers of local strings for generated
  // rows, so a TSample must not outlive those strings.
  const char *ISBN, *Title, *Author, *Publisher;
  double Price;
  const char *Code, *Comments;
  // 0xRRGGBB without alpha; read only when a cover is drawn.
  unsigned Colour;
};

// Rows are inserted in this order, so it is also the insertion order of the table.
const TSample kSamples[] = {
    {2, 4, 2, 5, 3, "0-4418-2201-7", "Component Design in C++", "Martha Lindqvist",
     "Northwind Press", 44.95, "CD-ROM",
     "A thorough walk through building reusable visual components. The chapters on "
     "ownership and streaming are excellent; the prose is dry and the index thin, but the "
     "examples on the disc compile cleanly and repay the price several times over.",
     0x2E5E8C},
    {1, 3, 4, 4, 4, "1-55832-107-X", "Your First Database Program", "Daniel Okafor",
     "Harbor Lane Books", 29.99, "Disk",
     "Gentle and friendly. Readers who have never opened a table will have a working "
     "address book by chapter five. Experienced developers will find little new.",
     0x8C3B2E},
    {3, 5, 3, 3, 4, "0-9312-4450-2", "Inside the Message Loop", "Priya Raman",
     "Coriander Technical", 54.5, "None",
     "Deep, precise and occasionally hard going. The explanation of how events are "
     "dispatched and re-entered is the best in print; the chapter on timers alone is "
     "worth the money.",
     0x3C6E3C},
    {2, 4, 4, 3, 4, "1-88604-311-5", "Client/Server Recipes", "Tomasz Wierzbicki",
     "Blue Heron Publishing", 39.95, "On-line",
     "Forty self-contained recipes for talking to database servers. Each one states the "
     "problem, shows the code and discusses the trade-offs. Some recipes feel padded.",
     0x6B4C9A},
    {1, 2, 3, 2, 2, "0-7735-1180-4", "Programming Made Painless", "Gloria Esteban-Ruiz",
     "Quillfeather Media", 24.95, "Disk",
     "Promises more than it delivers: the early chapters are clear, but the later ones "
     "rush through pointers and records with examples that do not quite run as printed.",
     0xB07A1E},
    {3, 5, 5, 4, 5, "1-90133-027-8", "Algorithms for Working Programmers", "Henrik Asplund",
     "Northwind Press", 49.0, "CD-ROM",
     "Superb. Sorting, hashing, trees and graphs, each explained with care and measured "
     "on real hardware. The writing is a pleasure and the exercises are well chosen.",
     0x1F6F78},
    {2, 3, 3, 4, 3, "0-5561-9034-6", "Reports and Printing Explained", "Ruth Abernathy",
     "Harbor Lane Books", 34.95, "Disk",
     "Covers page layout, previews and printer quirks sensibly. The sample reports are "
     "useful starting points, though the treatment of fonts is out of date.",
     0x7A2E5E},
    {3, 4, 2, 2, 3, "1-77420-566-1", "Advanced Graphics Techniques", "Kenji Morimoto",
     "Coriander Technical", 59.95, "CD-ROM",
     "Packed with clever drawing tricks: off-screen bitmaps, palettes and flicker-free "
     "animation. Badly edited, with code listings that break across pages.",
     0x4A4A8C},
    {1, 4, 5, 5, 5, "0-3320-7715-9", "Learning to Program with Objects", "Amelia Fairbanks",
     "Blue Heron Publishing", 27.5, "None",
     "The book to give a newcomer. Classes, inheritance and events are introduced with a "
     "small drawing program that grows chapter by chapter. Warmly recommended.",
     0x9A3C3C},
    {2, 3, 2, 3, 2, "1-64409-218-3", "Database Design Handbook", "Oleg Varga", "Quillfeather Media",
     45.0, "On-line",
     "Sound advice on normalisation and keys buried under heavy jargon. Keep it as a "
     "reference rather than reading it cover to cover.",
     0x2E7A4A},
    {3, 5, 4, 3, 4, "0-8852-3391-0", "Multithreading in Practice", "Sofia Castellanos",
     "Northwind Press", 52.95, "CD-ROM",
     "Careful and honest about what goes wrong: races, deadlocks and priority problems are "
     "shown failing before they are fixed. Demanding but rewarding.",
     0x5E5E2E},
    {2, 4, 3, 4, 4, "1-29915-640-6", "Debugging Techniques That Work", "Marcus Delacroix",
     "Harbor Lane Books", 31.95, "Disk",
     "Practical and systematic. The chapter on reading a stack trace should be required "
     "reading; the one on tools has aged quickly.",
     0x8C5E2E},
    {1, 2, 2, 4, 2, "0-6623-0852-1", "Internet Programming Basics", "Linda Sørensen",
     "Quillfeather Media", 19.95, "On-line",
     "Cheap and cheerful. It touches on sockets, forms and simple servers but rarely goes "
     "deep enough to build anything real.",
     0x3C5E8C},
    {3, 4, 4, 4, 4, "1-50872-923-4", "Writing Custom Controls", "Benedikt Hofmann",
     "Coriander Technical", 47.5, "CD-ROM",
     "Everything about properties, painting and events for control writers. The worked "
     "calendar and toolbar examples are models of clarity.",
     0x6E2E7A},
};

// A small cover: a coloured board with a light band and the title in white.
std::string DrawCover(const TSample &s) {
  QImage image(96, 128, QImage::Format_RGB32);
  // The OR sets the alpha byte: 0x2E5E8C becomes 0xFF2E5E8C, an opaque blue.
  QColor board(QRgb(0xFF000000u | s.Colour));
  // A new QImage has uninitialised pixels, so the whole area is filled before anything is drawn on
  // it.
  image.fill(board);
  QPainter p(&image);
  // The percentages scale the colour's brightness. For 0x2E5E8C, whose strongest channel is 140,
  // the spine drops to 100 (divided by 1.4) and the band rises to 210 (times 1.5).
  p.fillRect(0, 0, 8, 128, board.darker(140));
  p.fillRect(8, 84, 88, 10, board.lighter(150));
  p.setPen(Qt::white);
  QFont font(QStringLiteral("Sans Serif"));
  // Pixels rather than points, so the text keeps its proportion to the 96 by 128 image whatever
  // the resolution.
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  // The box starts right of the 8-pixel spine and ends at y 80, just above the band at 84.
  p.drawText(QRect(14, 8, 78, 72), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QString::fromUtf8(s.Title));
  font.setBold(false);
  font.setPixelSize(9);
  // The painter holds its own copy of the font, so the changes above take effect only when it is
  // set again.
  p.setFont(font);
  // Starts below the band, which ends at y 94. The text is decoded as UTF-8 because an author's
  // name may hold letters outside ASCII, such as "Sørensen".
  p.drawText(QRect(14, 98, 78, 26), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QString::fromUtf8(s.Author));
  // Painting is finished before the image is read for saving.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  // Copies by length, so zero bytes inside the picture data are kept.
  return bytes.toStdString();
}

// Turns samples into records of the new table.
class TInserter {
public:
  // Keeps a reference only; the table must outlive the inserter.
  explicit TInserter(TNewCollection &target) : FTarget(target) {}

  // Values are placed by field name, so the order of TSample's members need not follow the
  // record's. Texts and cover are copied into the record, so the caller's buffers are needed only
  // during the call.
  void Add(const TSample &s, const std::string *cover) {
    TRecordValues values(ReviewFieldCount);
    auto set = [&](const char *name, TFieldValue value) {
      values[static_cast<std::size_t>(ReviewFieldIndex(name))] = std::move(value);
    };
    set("Level", std::int64_t{s.Level});
    set("TechnicalContentsQuality", std::int64_t{s.Technical});
    set("QualityOfWriting", std::int64_t{s.Writing});
    set("ValueForMoney", std::int64_t{s.Value});
    set("OverallAssessment", std::int64_t{s.Overall});
    set("ISBN", std::string(s.ISBN));
    set("Title", std::string(s.Title));
    set("Author", std::string(s.Author));
    set("Publisher", std::string(s.Publisher));
    set("Price", s.Price);
    set("Code", std::string(s.Code));
    set("Comments", std::string(s.Comments));
    // With a null pointer the slot keeps its default-constructed value.
    if (cover) set("Cover", *cover);
    FTarget.Add(values);
  }

private:
  TNewCollection &FTarget;
};

} // namespace

void AddSampleReviews(TNewCollection &target) {
  TInserter inserter(target);
  for (const TSample &s : kSamples) {
    // Drawn and dropped row by row, so only one cover is held here at a time.
    std::string cover = DrawCover(s);
    inserter.Add(s, &cover);
  }
}

// Rows depend only on their index, not on a clock or random source. A count of zero or less adds
// nothing.
void AddGeneratedReviews(TNewCollection &target, std::int64_t count) {
  // The array lengths are repeated as the arguments of pick below (8, 6, 7, 4 and 4). Change both
  // together: a shorter array would be read past its end, and extra entries would never be chosen.
  static const char *const kSubjects[] = {"Databases",  "Graphics", "Networking", "Compilers",
                                          "Components", "Threads",  "Algorithms", "Testing"};
  static const char *const kKinds[] = {"A Primer", "In Depth",  "Recipes",
                                       "Handbook", "Explained", "Workshop"};
  static const char *const kAuthors[] = {"A. Novak",  "B. Iyer",   "C. Moreau",  "D. Kowalski",
                                         "E. Tanaka", "F. Haddad", "G. Lindgren"};
  static const char *const kPublishers[] = {"Northwind Press", "Harbor Lane Books",
                                            "Coriander Technical", "Blue Heron Publishing"};
  static const char *const kCodes[] = {"CD-ROM", "Disk", "None", "On-line"};
  TInserter inserter(target);
  for (std::int64_t i = 0; i < count; ++i) {
    // A cheap deterministic mix so that neighbouring rows differ.
    std::uint64_t h = static_cast<std::uint64_t>(i + 1) * 0x9E3779B97F4A7C15ull;
    // Returns 0 to n - 1 from the upper half of h. Each call also advances h, so successive picks
    // in a row differ. The seed uses i + 1 because a zero h would stay zero and make every pick 0.
    auto pick = [&](int n) {
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      return static_cast<int>((h >> 32) % static_cast<std::uint64_t>(n));
    };
    // Distinct for each row: index 0 gives "G-1000000", index 25 gives "G-1000025".
    std::string isbn = "G-" + std::to_string(1000000 + i);
    std::string title =
        std::string(kSubjects[pick(8)]) + ": " + kKinds[pick(6)] + " #" + std::to_string(i + 1);
    std::string comments = "Generated review " + std::to_string(i + 1) +
                           ". A fair introduction with some rough edges; examples run as printed.";
    // Braced initialisers run left to right, so picks are drawn in member order; inserting one
    // shifts the values of all that follow. The + 1 turns 0-based picks into levels 1 to 3 and
    // ratings 1 to 5. Prices run from 15.00 to 64.99: a pick of 2495 gives 39.95.
    TSample s{pick(3) + 1,
              pick(5) + 1,
              pick(5) + 1,
              pick(5) + 1,
              pick(5) + 1,
              isbn.c_str(),
              title.c_str(),
              kAuthors[pick(7)],
              kPublishers[pick(4)],
              15.0 + pick(5000) / 100.0,
              kCodes[pick(4)],
              comments.c_str(),
              0};
    // Must stay inside the iteration, while the strings behind the sample's pointers are alive. No
    // cover is passed, so the colour of 0 is never used.
    inserter.Add(s, nullptr);
  }
}

} // namespace tome
