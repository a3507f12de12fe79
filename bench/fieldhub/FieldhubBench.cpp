// Decode + page of one 32,766-character request (the longest the decoder
// takes without overflow) for every class of input, from a typical
// form to the worst cases of each rule (every character markup, every character a separator, every
// character an escape, ...), per input character and as a ratio to memcpy of the same bytes
// measured in the same run.
#include "BStr.h"
#include "FieldPage.h"
#include "FormFields.h"
#include "Routines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lp;

namespace {

constexpr size_t kLength = 32766;
constexpr double kMaxNsPerChar = 3.0;
constexpr double kMaxTimesMemcpy = 150.0;

// A form such as a browser sends: short names, values with "+" spaces,
// escapes of punctuation and accented letters, and a few long fields.
std::u16string TypicalForm() {
  const std::u16string pieces[] = {
      u"name=John+Smith&",
      u"email=john.smith%40example.com&",
      u"comment=Caf%E9+au+lait%2C+s%27il+vous+pla%EEt%21+%3Cb%3Ebold%3C%2Fb%3E&",
      u"age=42&",
      u"text=Lorem+ipsum+dolor+sit+amet%2C+consectetur+adipiscing+elit+sed+do+eiusmod+tempor&",
  };
  std::u16string request;
  for (size_t k = 0; request.size() < kLength; ++k) request += pieces[k % std::size(pieces)];
  return request;
}

// PIECE repeated to kLength characters, the last few plain letters: a "%",
// "=" or "&" there would carry the decoder's position past its limit.
std::u16string Repeated(std::u16string_view piece) {
  std::u16string request;
  while (request.size() < kLength - 4) request += piece;
  request.resize(kLength - 4);
  return request + u"xxxx";
}

struct TInputClass {
  const char *Name;
  std::u16string Request;
};

const std::vector<TInputClass> &InputClasses() {
  static const std::vector<TInputClass> classes = [] {
    std::u16string typical = TypicalForm();
    typical.resize(kLength - 4);
    return std::vector<TInputClass>{
        {"typical form", typical + u"xxxx"},
        {"letters", Repeated(u"abcdefghij")},
        {"non-ASCII letters", Repeated(u"\u00e9\u4e2d")},
        {"plus signs", Repeated(u"+")},
        {"escapes %41", Repeated(u"%41")},
        {"malformed escapes %G1", Repeated(u"%G1")},
        {"escaped markup %3C", Repeated(u"%3C")},
        {"markup <", Repeated(u"<")},
        {"markup \"", Repeated(u"\"")},
        {"markup '", Repeated(u"'")},
        {"mixed markup <a\"b'>", Repeated(u"<a\"b'>")},
        {"separators &", Repeated(u"&")},
        {"equals =", Repeated(u"=")},
        {"short pairs a=b&", Repeated(u"a=b&")},
        {"empty pairs =&", Repeated(u"=&")},
    };
  }();
  return classes;
}

// Decode and page of one request, the page written into a buffer kept from
// one round to the next: the work the decoder and the page builder do,
// without the allocator's (a fresh string of several hundred kilobytes costs
// its page faults, which are the system's, not this code's).
void DecodeAndPage(benchmark::State &state, const std::u16string &request) {
  std::unique_ptr<char16_t[]> page;
  size_t room = 0;
  for (auto _ : state) {
    fieldhub::ParseFormFields(request);
    const size_t length = fieldhub::FieldPageLength();
    if (length > room) {
      page = std::make_unique_for_overwrite<char16_t[]>(length);
      room = length;
    }
    benchmark::DoNotOptimize(fieldhub::WriteFieldPage(page.get(), length));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

// The whole response of a call as a call builds it: under the lock, the
// decode, then the header block and the page written straight into the
// string handed back, allocated and freed each time.
void CallResponse(benchmark::State &state, const std::u16string &request) {
  for (auto _ : state) {
    BSTR response = fieldhub::CreateStdResponseString(u"calling the POST method", request);
    benchmark::DoNotOptimize(response);
    SysFreeString(response);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void Memcpy(benchmark::State &state) {
  const std::u16string &request = InputClasses().front().Request;
  std::vector<char16_t> target(kLength);
  for (auto _ : state) {
    std::memcpy(target.data(), request.data(), kLength * sizeof(char16_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLength));
}

// Keeps the console output and remembers each benchmark's fastest repetition:
// on a shared machine the minimum is the figure least disturbed by others,
// and baseline and subject are treated alike.
class TRecorder : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> aggregates;
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate) aggregates.push_back(run);
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime() * ToNanoseconds(run.time_unit);
      auto [it, added] = Nanoseconds.emplace(run.run_name.function_name, ns);
      if (!added && ns < it->second) it->second = ns;
    }
    ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
  }
  std::map<std::string, double> Nanoseconds;

private:
  static double ToNanoseconds(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kSecond:
      return 1e9;
    case benchmark::kMillisecond:
      return 1e6;
    case benchmark::kMicrosecond:
      return 1e3;
    default:
      return 1.0;
    }
  }
};

} // namespace

int main(int argc, char **argv) {
  for (const TInputClass &input : InputClasses()) {
    fieldhub::ParseFormFields(input.Request); // throws here, not in a timed loop, if it overflows
    benchmark::RegisterBenchmark(input.Name, DecodeAndPage, input.Request);
  }
  benchmark::RegisterBenchmark("whole call response", CallResponse, InputClasses().front().Request);
  benchmark::RegisterBenchmark("memcpy", Memcpy);
  benchmark::Initialize(&argc, argv);
  TRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();

  const double copy = recorder.Nanoseconds["memcpy"];
  if (copy <= 0) return 1;
  std::printf("\nfieldhub decode + page, %zu-character requests, fastest repetition of each\n"
              "(targets: at most %.0f ns per character and %.0f x memcpy of the same bytes):\n",
              kLength, kMaxNsPerChar, kMaxTimesMemcpy);
  bool allMet = true;
  for (const TInputClass &input : InputClasses()) {
    const double ns = recorder.Nanoseconds[input.Name];
    if (ns <= 0) continue;
    const double perChar = ns / static_cast<double>(input.Request.size());
    const double ratio = ns / copy;
    const bool met = perChar <= kMaxNsPerChar && ratio <= kMaxTimesMemcpy;
    allMet = allMet && met;
    std::printf("  %-24s %6.2f ns/char  %6.1f x memcpy  %s\n", input.Name, perChar, ratio,
                met ? "met" : "MISSED");
  }
  const double call = recorder.Nanoseconds["whole call response"];
  std::printf("  for reference, a call's whole response to the typical form (lock, header block,\n"
              "  page, its string allocated and freed): %.2f ns/char, %.1f x memcpy\n",
              call / kLength, call / copy);
  std::printf("  every input class %s\n", allMet ? "met the targets" : "did NOT meet the targets");
  return 0;
}
