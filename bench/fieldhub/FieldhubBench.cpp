// Decode + page of one 32,766-character request (the longest the decoder
// accepts without overflow), per input character, against memcpy of the same
// bytes measured in the same run.
#include "FieldPage.h"
#include "FormFields.h"
#include "Routines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kLength = 32766;

// A form such as a browser sends: short names, values with "+" spaces,
// escapes of punctuation and accented letters, and a few long fields.
std::u16string MakeRequest() {
  const std::u16string pieces[] = {
      u"name=John+Smith&",
      u"email=john.smith%40example.com&",
      u"comment=Caf%E9+au+lait%2C+s%27il+vous+pla%EEt%21+%3Cb%3Ebold%3C%2Fb%3E&",
      u"age=42&",
      u"text=Lorem+ipsum+dolor+sit+amet%2C+consectetur+adipiscing+elit+sed+do+eiusmod+tempor&",
  };
  std::u16string request;
  for (size_t k = 0; request.size() < kLength; ++k) request += pieces[k % std::size(pieces)];
  request.resize(kLength);
  // A request must not end inside an escape that would carry it past the limit.
  if (request.find(u'%', kLength - 3) != std::u16string::npos)
    request.replace(kLength - 3, 3, u"xyz");
  return request;
}

const std::u16string kRequest = MakeRequest();

void BM_DecodeAndPage(benchmark::State &state) {
  for (auto _ : state) {
    fieldhub::ParseFormFields(kRequest);
    std::u16string page = fieldhub::BuildFieldPage();
    benchmark::DoNotOptimize(page.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLength));
}
BENCHMARK(BM_DecodeAndPage);

void BM_StdResponse(benchmark::State &state) {
  for (auto _ : state) {
    std::u16string response = fieldhub::CreateStdResponseText(u"calling the POST method", kRequest);
    benchmark::DoNotOptimize(response.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLength));
}
BENCHMARK(BM_StdResponse);

void BM_Memcpy(benchmark::State &state) {
  std::vector<char16_t> target(kLength);
  for (auto _ : state) {
    std::memcpy(target.data(), kRequest.data(), kLength * sizeof(char16_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLength));
}
BENCHMARK(BM_Memcpy);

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
  benchmark::Initialize(&argc, argv);
  TRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const double decode = recorder.Nanoseconds["BM_DecodeAndPage"];
  const double response = recorder.Nanoseconds["BM_StdResponse"];
  const double copy = recorder.Nanoseconds["BM_Memcpy"];
  if (decode <= 0 || copy <= 0) return 1;
  const double perChar = decode / kLength;
  const double ratio = decode / copy;
  std::printf("\nfieldhub decode + page, %zu-character request (fastest repetition of each):\n",
              kLength);
  std::printf("  %.2f ns per character (target <= 3)        %s\n", perChar,
              perChar <= 3.0 ? "met" : "MISSED");
  std::printf("  %.1f x memcpy of the same bytes (target <= 75) %s\n", ratio,
              ratio <= 75.0 ? "met" : "MISSED");
  std::printf(
      "  whole standard response (lock, header, page): %.2f ns per character, %.1f x memcpy\n",
      response / kLength, response / copy);
  return 0;
}
