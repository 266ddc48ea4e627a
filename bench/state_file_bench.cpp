// The state file's reader and writers against the JSON libraries a C++ developer would pick.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <string>

#include "lib/workspace/state_text.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "workspace_generator.hpp"

namespace {

using bench::Size;

// Each size's text is generated and serialized once, on first use, and kept for the process, so
// the generator stays out of the timed loops; an empty slot means not yet built, indexed by Size
// 0, 1 or 2.
const std::string& state_text(Size size) {
  static std::string texts[3];
  std::string& text = texts[static_cast<int>(size)];
  if (text.empty())
    text = workspace::write_app_state_file(bench::generate_workspace(size));
  return text;
}

Size size_of(const benchmark::State& state) {
  return static_cast<Size>(state.range(0));
}

// Throughput base: iterations times the bytes handled in each one.
void bytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// Times `read` on the state file's text; `read` reports its own failure.
template <class Read>
void time_reads(benchmark::State& state, Read read) {
  // The text is fetched before the loop, so only the read itself is timed.
  const std::string& text = state_text(size_of(state));
  for (auto _ : state) read(text);
  bytes(state, text.size());
}

// A text that does not read back fails the run with the reader's own message.
void read_ours(benchmark::State& state) {
  time_reads(state, [&](const std::string& text) {
    auto workspace = workspace::read_app_state_file(text);
    if (!workspace)
      state.SkipWithError(workspace.error().c_str());
    benchmark::DoNotOptimize(workspace);
  });
}

void read_simdjson_dom(benchmark::State& state) {
  // simdjson needs padded input, so the text is copied once, untimed, into a padded_string; the
  // lambda ignores its argument and parses that copy with one reused parser.
  simdjson::padded_string padded(state_text(size_of(state)));
  simdjson::dom::parser parser;
  time_reads(state, [&](const std::string&) {
    auto doc = parser.parse(padded);
    if (doc.error())
      state.SkipWithError("simdjson");
    benchmark::DoNotOptimize(doc);
  });
}

void read_rapidjson(benchmark::State& state) {
  time_reads(state, [&](const std::string& text) {
    // A fresh Document each iteration, so its allocation is timed as part of the read.
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError())
      state.SkipWithError("rapidjson");
    benchmark::DoNotOptimize(doc);
  });
}

void read_nlohmann(benchmark::State& state) {
  // ordered_json keeps object keys in the order they appear in the text.
  time_reads(state, [](const std::string& text) {
    auto doc = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(doc);
  });
}

// Times `write`, which gives the text, and counts the text's bytes as processed.
template <class Write>
void time_writes(benchmark::State& state, Write write) {
  // n keeps the last text's size; every iteration writes the same input, so one size stands for
  // all.
  std::size_t n = 0;
  for (auto _ : state) {
    std::string text = write();
    n = text.size();
    benchmark::DoNotOptimize(text);
  }
  bytes(state, n);
}

// Times rapidjson writing the parsed state file with `Writer` (compact or pretty).
template <class Writer>
void time_rapidjson_writes(benchmark::State& state) {
  // The state file is parsed once before timing, so only the writing is measured.
  rapidjson::Document doc;
  const std::string& source = state_text(size_of(state));
  doc.Parse(source.data(), source.size());
  std::size_t n = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    // Only the pretty writer has SetIndent, so the requires test drops the call from the compact
    // instantiation instead of failing to compile.
    if constexpr (requires { writer.SetIndent(' ', 2); })  // the pretty writer, as ours: two spaces
      writer.SetIndent(' ', 2);
    doc.Accept(writer);
    n = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  bytes(state, n);
}

void write_ours(benchmark::State& state) {
  // Ours writes from the generated records, not from parsed JSON, so turning records into text is
  // part of the time.
  const auto workspace = bench::generate_workspace(size_of(state));
  time_writes(state, [&] { return workspace::write_app_state_file(workspace); });
}

void write_nlohmann_pretty(benchmark::State& state) {
  // dump(2) indents by two spaces.
  const auto doc = nlohmann::ordered_json::parse(state_text(size_of(state)));
  time_writes(state, [&] { return doc.dump(2); });
}

void write_rapidjson_pretty(benchmark::State& state) {
  time_rapidjson_writes<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(state);
}

void compact_ours(benchmark::State& state) {
  // Parsed once into a json::Value, so only compact writing is timed; a text that does not parse
  // skips the run.
  const auto value = json::parse(state_text(size_of(state)));
  if (!value) {
    state.SkipWithError(value.error().c_str());
    return;
  }
  time_writes(state, [&] { return json::write_compact(*value); });
}

void compact_nlohmann(benchmark::State& state) {
  // Plain json here, not ordered_json; dump() without an indent gives compact text.
  const auto doc = nlohmann::json::parse(state_text(size_of(state)));
  time_writes(state, [&] { return doc.dump(); });
}

void compact_rapidjson(benchmark::State& state) {
  time_rapidjson_writes<rapidjson::Writer<rapidjson::StringBuffer>>(state);
}

// Sizes 0, 1 and 2, that is S, M and L, reported in microseconds.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(read_ours)->Apply(sizes);
BENCHMARK(read_simdjson_dom)->Apply(sizes);
BENCHMARK(read_rapidjson)->Apply(sizes);
BENCHMARK(read_nlohmann)->Apply(sizes);
BENCHMARK(write_ours)->Apply(sizes);
BENCHMARK(write_nlohmann_pretty)->Apply(sizes);
BENCHMARK(write_rapidjson_pretty)->Apply(sizes);
BENCHMARK(compact_ours)->Apply(sizes);
BENCHMARK(compact_nlohmann)->Apply(sizes);
BENCHMARK(compact_rapidjson)->Apply(sizes);

BENCHMARK_MAIN();
