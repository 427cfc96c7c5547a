// journal-gen [--folder DIR] [--plain] N [SEED]: writes a generated journal of N transactions to
// standard output; --plain writes the plain shape (see JournalGenerator.h). With --folder, the
// same journal goes into DIR laid out as the program keeps one: DIR/main.journal holds the
// directives and prices and includes one file per year, DIR/includes/<year>.journal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "JournalGenerator.h"

namespace {

// Cuts `text` at its blank lines: dated blocks go to their year's file, the rest to the entry
// file, which includes the year files in order after it.
bool WriteFolder(const std::string& text, const std::filesystem::path& folder) {
  std::string entry;
  std::map<int, std::string> years;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\n\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    const std::string_view block(text.data() + start, end - start);
    start = end;
    if (block.size() >= 4 && block[0] >= '0' && block[0] <= '9') {
      years[std::stoi(std::string(block.substr(0, 4)))] += block;
    } else {
      entry += block;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(folder / "includes", error);
  if (error) return false;
  for (const auto& [year, records] : years) {
    const std::string name = "includes/" + std::to_string(year) + ".journal";
    entry += "include " + name + "\n";
    std::ofstream out(folder / name, std::ios::binary);
    out << records;
    if (!out) return false;
  }
  std::ofstream out(folder / "main.journal", std::ios::binary);
  out << entry;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--folder") == 0) {
    folder = argv[2];
    argc -= 2;
    argv += 2;
  }
  bool plain = false;
  if (argc > 1 && std::strcmp(argv[1], "--plain") == 0) {
    plain = true;
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: journal-gen [--folder DIR] [--plain] N [SEED]\n");
    return 2;
  }
  char* end = nullptr;
  const long count = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || count < 0 || count > 100'000'000) {
    std::fprintf(stderr, "journal-gen: N must be a number of transactions, not \"%s\"\n", argv[1]);
    return 2;
  }
  unsigned long long seed = 1;
  if (argc == 3) {
    seed = std::strtoull(argv[2], &end, 10);
    if (*end != '\0') {
      std::fprintf(stderr, "journal-gen: SEED must be a number, not \"%s\"\n", argv[2]);
      return 2;
    }
  }
  quintavel::bench::JournalGenerator generator(seed);
  if (folder) {
    const std::string text = plain ? generator.GeneratePlain(static_cast<int>(count))
                                   : generator.Generate(static_cast<int>(count));
    if (!WriteFolder(text, folder)) {
      std::perror("journal-gen");
      return 1;
    }
    return 0;
  }
  bool failed = false;
  const auto write = [&failed](std::string_view chunk) {
    if (!failed && std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
      failed = true;
    }
  };
  if (plain) {
    generator.WritePlain(static_cast<int>(count), write);
  } else {
    generator.Write(static_cast<int>(count), write);
  }
  if (std::fflush(stdout) != 0 || failed) {
    std::perror("journal-gen");
    return 1;
  }
  return 0;
}
