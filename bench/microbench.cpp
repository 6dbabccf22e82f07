// Microbenchmarks of the number reader, the screen-code conversion and the
// directory writer, on inputs made in memory.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/art_buffer.h"
#include "art/code_rules.h"
#include "art/number_list.h"
#include "disk/directory_writer.h"
#include "disk/disk_image.h"

namespace {

using namequilt::ArtBuffer;
using namequilt::kRowLength;

// Rows of sixteen numbers in the three written forms, as bench/run makes them.
std::vector<std::uint8_t> number_list_text(std::size_t rows) {
  static const char* const kForms[] = {"$20", "0x51", "81"};
  std::string text;
  std::size_t form = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < kRowLength; ++column) {
      text += kForms[form];
      // The counter runs on across rows, and 16 % 3 is 1, so each row starts one form later than
      // the last: row 0 with "$20", row 1 with "0x51", row 2 with "81".
      form = (form + 1) % 3;
      text += column + 1 < kRowLength ? ' ' : '\n';
    }
  }
  return {text.begin(), text.end()};
}

// The text is built once, before the timed loop. The loop body holds the read and also the freeing
// of the returned buffer.
void BM_LoadTextArt(benchmark::State& state) {
  const auto text = number_list_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    ArtBuffer art = namequilt::load_text_art(text);
    benchmark::DoNotOptimize(art.data());
  }
  // The rate is measured in bytes of input text, not in codes read, so it shifts with the length
  // of the written forms.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadTextArt)->Arg(1000)->Arg(160000)->Unit(benchmark::kMicrosecond);

// Mixed token lengths and forms, so the branches see no short period.
void BM_LoadTextArtMixed(benchmark::State& state) {
  std::string text;
  std::uint32_t seed = 12345;
  for (std::int64_t i = 0; i < state.range(0) * 16; ++i) {
    // A fixed start seed and wrapping unsigned arithmetic give the same text on every run. The
    // value, form and separator come from higher bits because the lowest bits of such a generator
    // repeat quickly.
    seed = seed * 1103515245u + 12345u;
    // The mask keeps values in 0 to 63, so the longest token is four characters, as in "0x3F", and
    // fits `token` with its terminator.
    const unsigned value = (seed >> 16) & 0x3F;
    char token[8];
    switch ((seed >> 24) % 4) {
      case 0:
        std::snprintf(token, sizeof token, "$%02x", value);
        break;
      case 1:
        std::snprintf(token, sizeof token, "0x%X", value);
        break;
      case 2:
        std::snprintf(token, sizeof token, "%u", value);
        break;
      default:
        std::snprintf(token, sizeof token, "%03u", value);
        break;
    }
    text += token;
    text += (i % 16 == 15) ? "\n" : ((seed >> 8) % 3 == 0 ? ", " : " ");
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  for (auto _ : state) {
    ArtBuffer art = namequilt::load_text_art(bytes);
    benchmark::DoNotOptimize(art.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadTextArtMixed)->Arg(160000)->Unit(benchmark::kMicrosecond);

void BM_ConvertScreencodeArt(benchmark::State& state) {
  ArtBuffer screen(static_cast<std::size_t>(state.range(0)) * kRowLength);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i % 0x60);
  ArtBuffer art;
  for (auto _ : state) {
    // The conversion works in place, so each pass needs a fresh copy of the screen codes; without
    // it, the second pass would convert its own output. The copy is kept out of the timing.
    state.PauseTiming();
    art = screen;
    state.ResumeTiming();
    namequilt::convert_screencode_art(art);
    benchmark::DoNotOptimize(art.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_ConvertScreencodeArt)->Arg(1000)->Arg(160000)->Unit(benchmark::kMicrosecond);

// A blank 35-track image: BAM with every sector free but track 18 sectors 0
// and 1, and an empty first directory sector.
namequilt::DiskImage blank_image() {
  namequilt::DiskImage image{std::vector<std::uint8_t>(namequilt::kImageKinds[0].file_size())};
  const namequilt::DiskFormat& d64 = namequilt::kD64;
  auto bam = namequilt::directory_track_sector(image, d64.header_sector);
  bam[0] = static_cast<std::uint8_t>(d64.directory_track);
  bam[1] = static_cast<std::uint8_t>(d64.first_directory_sector);
  for (int track = 1; track <= 35; ++track) {
    const int sectors = d64.sectors_in_track(track);
    // One bit per sector, lowest first: 21 sectors give 0x1FFFFF, stored as FF FF 1F. On track 18
    // with 19 sectors, clearing the two low bits leaves 0x7FFFC, stored as FC FF 07, with a free
    // count of 17.
    std::uint32_t bits = (1u << sectors) - 1;
    if (track == d64.directory_track) bits &= ~0x3u;
    const std::size_t entry = 4 * static_cast<std::size_t>(track);
    bam[entry] = static_cast<std::uint8_t>(track == d64.directory_track ? sectors - 2 : sectors);
    bam[entry + 1] = static_cast<std::uint8_t>(bits);
    bam[entry + 2] = static_cast<std::uint8_t>(bits >> 8);
    bam[entry + 3] = static_cast<std::uint8_t>(bits >> 16);
  }
  // Byte 0 stays zero, which ends the sector chain; 0xFF in byte 1 then says that the sector is
  // used to its last byte.
  namequilt::directory_track_sector(image, d64.first_directory_sector)[1] = 0xFF;
  return image;
}

void BM_WriteDirectoryArt(benchmark::State& state) {
  const namequilt::DiskImage blank = blank_image();
  ArtBuffer art(static_cast<std::size_t>(state.range(0)) * kRowLength);
  for (std::size_t i = 0; i < art.size(); ++i) art[i] = static_cast<std::uint8_t>(0x41 + i % 26);
  for (auto _ : state) {
    state.PauseTiming();
    // Writing changes the image, so each pass starts from an untimed copy of the blank one.
    namequilt::DiskImage image = blank;
    state.ResumeTiming();
    namequilt::write_directory_art(image, art);
    benchmark::DoNotOptimize(image.bytes.data());
  }
}
// Eight rows fill one directory sector; 144 are the most a standard D64 directory holds.
BENCHMARK(BM_WriteDirectoryArt)->Arg(8)->Arg(144)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
