// journal-gen [--folder DIR] [--plain] N [SEED]: writes a generated journal of N transactions to
// standard output; --plain writes the plain shape (see JournalGenerator.h). With --folder, the
// same journal goes into DIR laid out as the program keeps one: DIR/main.journal holds the
// directives and prices and includes one file per year, DIR/includes/<year>.journal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "JournalGenerator.h"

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
    if (!quintavel::bench::WriteYearFolder(text, folder)) {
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
