// paradox_fixture: writes a legacy review table of generated reviews with pxlib,
// for the benchmark and the fuzz target's seeds.
//
//   paradox_fixture PATH.db COUNT [--version 50|70] [--covers]
//
// Each review has every field filled and a review text of about 100 bytes
// (kept in the blob file's shared blocks); with --covers every tenth review also
// gets a small bitmap cover. Exit status 0 on success, 1 on failure, 2 on a
// usage error.
#include "ParadoxFixture.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: paradox_fixture PATH.db COUNT [--version 50|70] [--covers]\n");
    return 2;
  }
  try {
    std::string path = argv[1];
    long count = std::stol(argv[2]);
    TPxOptions options;
    bool covers = false;
    for (int i = 3; i < argc; ++i) {
      std::string arg = argv[i];
      if (arg == "--version" && i + 1 < argc)
        options.Version = std::stoi(argv[++i]);
      else if (arg == "--covers")
        covers = true;
      else
        throw std::invalid_argument("unexpected argument '" + arg + "'");
    }
    static const char *const kCodes[] = {"CD-ROM", "Disk", "None", "On-line"};
    std::string cover = MakeBmp(24, 32, 7);
    options.Capacity = (16u << 20) + static_cast<std::size_t>(count) * 400;
    TPxWriter writer(path, LegacyReviewFields(), options);
    for (long i = 0; i < count; ++i) {
      std::string n = std::to_string(i + 1);
      TPxReview r{static_cast<int>(i % 3) + 1,
                  static_cast<int>(i % 5) + 1,
                  static_cast<int>((i / 5) % 5) + 1,
                  static_cast<int>((i / 25) % 5) + 1,
                  static_cast<int>((i / 125) % 5) + 1,
                  "P-" + std::to_string(1000000 + i),
                  "Imported Review Number " + n,
                  "Q. Writer " + std::to_string(i % 97),
                  "Lantern House",
                  10 + static_cast<double>(i % 5000) / 100,
                  kCodes[i % 4],
                  "Review " + n +
                      ". A steady book with clear examples; the later chapters "
                      "assume more than they explain.",
                  covers && i % 10 == 0 ? cover : ""};
      writer.Add(LegacyReviewCells(r));
    }
    writer.Close();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "paradox_fixture: %s\n", e.what());
    return 1;
  }
  return 0;
}
