// The forms of art as a user moves between them: namequilt-list --art writes
// them, namequilt-compose reads them back; its pictures are read back from
// PNG files, also scaled and framed by Pillow; the assembler forms are
// assembled by the assemblers themselves.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "c64/charset.h"
#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::find_installed_program;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

const std::string kComposeTool = NAMEQUILT_COMPOSE_EXE;

// Names of plain characters, 16 each (the listing's closing quote comes after
// them), one holding $C3, whose glyph $C0 shows too: the lowest code comes
// back from a picture.
const std::string kTypedNames =
    "HELLO, WORLD! 64\n"
    "ABC 0123456789 Z\n"
    "@[]<>=?$%&'()*+-\n"
    "./:;#{$c3}{$c1}XYZ!?ABCD\n";
// Must match the number of lines in kTypedNames. names_of looks for the names in sector 18/1
// alone, which has room for eight entries.
constexpr std::size_t kNames = 4;

// Gives each test its own temporary directory with names.d64 in it, made from kTypedNames by
// namequilt-compose. If making the disk fails, GoogleTest does not run the test body.
class ArtForms : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "names.txt", kTypedNames);
    const ProcessResult made = run(kComposeTool, {"--blank", "names.txt", "names.d64"});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // The tool runs inside the temporary directory, so tests pass bare file names, and messages on
  // standard error quote them just as bare.
  ProcessResult run(const std::string& tool, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(tool, args, options);
  }

  // namequilt-list --art=FORM of the disk into `file`.
  void list_into(const std::string& file, const std::vector<std::string>& options,
                 const std::string& disk = "names.d64") {
    std::vector<std::string> args = options;
    args.push_back(disk);
    const ProcessResult listed = run(kList, args);
    // ASSERT leaves only this helper, and only a function returning void may use it. After a
    // failed listing the file is not written, but the calling test goes on.
    ASSERT_EQ(listed.status, 0) << listed.err;
    write_file(dir / file, listed.out);
  }

  // The names of `disk` as namequilt-list --art=numbers gives them.
  std::string numbers_of(const std::string& disk) {
    const ProcessResult listed = run(kList, {"--art=numbers", disk});
    // EXPECT and not ASSERT, since the function returns a value; after a failure the caller still
    // gets whatever was printed.
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out;
  }

  // The names' PETSCII bytes, 16 a name, the padding as blanks.
  Bytes names_of(const std::string& disk) {
    const Bytes image = read_file(dir / disk);
    Bytes names;
    for (std::size_t slot = 0; slot < kNames; ++slot) {
      // A directory entry takes 32 bytes and its name starts at byte 5, so slot 3 is read from
      // byte 101 of the sector. This relies on the names filling the first slots of a blank disk.
      const std::size_t at = sector18(1) + 32 * slot + 5;
      for (std::size_t i = 0; i < 16; ++i) {
        // Names are padded with $A0 on the disk, while the assembled names they are compared with
        // have blanks there. A $A0 inside a name would turn into a blank too.
        names.push_back(image[at + i] == 0xA0 ? 0x20 : image[at + i]);
      }
    }
    return names;
  }

  TempDir dir;
};

// Every form namequilt-compose reads, from namequilt-list, back to the same
// names on a blank disk.
TEST_F(ArtForms, EveryWrittenFormComposesBackToTheSameNames) {
  struct Form {
    const char* art;
    const char* file;
    // What namequilt-compose is told besides the file: the two text forms share the ending .txt
    // and are told apart by --format, and the raw screen codes get their row length from --width.
    std::vector<std::string> read;
  };
  const std::vector<Form> forms{
      {"typed", "a.txt", {"--format=typed"}},
      {"numbers", "a.txt", {"--format=numbers", "--petscii"}},
      {"petmate", "a.petmate", {}},
      {"c-array", "a.c", {}},
      {"seq", "a.seq", {}},
      {"screen", "a.bin", {"--width=16"}},
      {"screen-prg", "a.prg", {"--width=16"}},
  };
  // Taken once, without --lower, and used for both rounds: when writer and reader are given the
  // same character set, the PETSCII bytes of the names must not change.
  const std::string wanted = numbers_of("names.d64");
  for (const auto lower : {false, true}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.art) + (lower ? " --lower" : ""));
      std::vector<std::string> options{std::string("--art=") + form.art};
      if (lower) options.push_back("--lower");
      list_into(form.file, options);
      std::vector<std::string> args = form.read;
      // The reader needs the option as well, or it would take the codes for those of the other
      // character set.
      if (lower) args.push_back("--lower");
      args.insert(args.end(), {form.file, "--blank", "back.d64"});
      const ProcessResult composed = run(kComposeTool, args);
      ASSERT_EQ(composed.status, 0) << composed.err;
      EXPECT_EQ(numbers_of("back.d64"), wanted);
    }
  }
}

TEST_F(ArtForms, BinaryFormsRefuseATerminalAsStandardOutput) {
  // script runs a command on a pseudo-terminal, which is how the tool comes to see a terminal as
  // its standard output.
  const auto script = find_installed_program("script");
  if (!script) GTEST_SKIP() << "script (util-linux) is not installed";
  for (const std::string form : {"seq", "screen", "screen-prg"}) {
    const ProcessResult result = run_process(
        *script,
        {"-qec", "'" + kList + "' --art=" + form + " '" + dir / "names.d64" + "'", "/dev/null"});
    // The -e of script hands on the command's own exit status. The terminal carries both output
    // streams, so the message is looked for in out, not in err.
    EXPECT_EQ(result.status, 1) << form;
    EXPECT_NE(result.out.find("Option --art=" + form +
                              " writes bytes, not text: send the standard output to a file"),
              std::string::npos)
        << result.out;
  }
  // Text forms go to a terminal as they are.
  const ProcessResult typed = run_process(
      *script, {"-qec", "'" + kList + "' --art=petmate '" + dir / "names.d64" + "'", "/dev/null"});
  EXPECT_EQ(typed.status, 0) << typed.out;
}

// The syntax goes into --asm=, while the program is the executable to look for and also decides
// which command line assembled() builds.
struct Assembler {
  const char* syntax;
  const char* program;
  // The source is given an origin where the assembler needs one.
  bool needs_origin;
};

// Each assembler's own build of the asm form: the bytes it assembles to.
Bytes assembled(const Assembler& assembler, const TempDir& dir, const std::string& source) {
  const std::string path = dir / "art.asm";
  // The origin only gives the assembler an address to start from; the options below keep it out of
  // the output, which holds the data bytes alone.
  write_file(path, (assembler.needs_origin ? std::string("* = $1000\n") : std::string()) + source);
  const std::string out = dir / "art.bin";
  // The result is used unchecked, so callers must first make sure that the program is installed,
  // and ld65 as well for ca65.
  const std::string program = *find_installed_program(assembler.program);
  ProcessResult result;
  if (std::string(assembler.program) == "acme") {
    result = run_process(program, {"--format", "plain", "--outfile", out, path});
  } else if (std::string(assembler.program) == "64tass") {
    // With --nostart, 64tass leaves out the load address that would otherwise put two more bytes
    // in front of the data.
    result = run_process(program, {"-q", "--nostart", "-o", out, path});
  } else {
    result = run_process(program, {"-o", dir / "art.o", path});
    // ca65 writes only an object file, which ld65 turns into raw bytes. If assembling fails,
    // linking is skipped and the result still carries ca65's own messages for the check below.
    if (result.status == 0) {
      result =
          run_process(*find_installed_program("ld65"), {"-t", "none", "-o", out, dir / "art.o"});
    }
  }
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  return read_file(out);
}

TEST_F(ArtForms, AssemblerFormsAssembleToTheScreenCodesOrThePetsciiNames) {
  list_into("screen.bin", {"--art=screen"});
  const Bytes screen_codes = read_file(dir / "screen.bin");
  // Exactly 64 bytes: four names of 16, with no load address, header or quotes around them.
  ASSERT_EQ(screen_codes.size(), 16 * kNames);
  const Bytes petscii = names_of("names.d64");
  for (const Assembler& assembler :
       {Assembler{"acme", "acme", true}, Assembler{"64tass", "64tass", true},
        Assembler{"ca65", "ca65", false}}) {
    SCOPED_TRACE(assembler.syntax);
    // A missing assembler only drops its own round. GTEST_SKIP would leave the whole test, and the
    // assemblers after it would not be tried.
    if (!find_installed_program(assembler.program) ||
        (std::string(assembler.program) == "ca65" && !find_installed_program("ld65"))) {
      std::printf("note: %s is not installed (Debian package %s): its form is not assembled\n",
                  assembler.program,
                  std::string(assembler.program) == "ca65" ? "cc65" : assembler.program);
      continue;
    }
    const std::string syntax = std::string("--asm=") + assembler.syntax;
    const ProcessResult codes = run(kList, {"--art=asm", syntax, "names.d64"});
    ASSERT_EQ(codes.status, 0) << codes.err;
    EXPECT_EQ(assembled(assembler, dir, codes.out), screen_codes);
    // The same names once more, as PETSCII instead of screen codes: a letter A is $41 here and $01
    // in the form above.
    const ProcessResult names = run(kList, {"--art=asm", syntax, "--petscii", "names.d64"});
    ASSERT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(assembled(assembler, dir, names.out), petscii);
  }
}

TEST_F(ArtForms, AsmOptionsGoTogether) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
      {{"--art=asm"}, "--art=asm needs --asm=kickass, acme, ca65 or 64tass"},
      {{"--asm=acme"}, "--asm is for --art=asm"},
      {{"--art=typed", "--petscii"}, "--petscii is for --art=asm"},
      {{"--art=asm", "--asm=tass"}, "--asm: tass not in {kickass,acme,ca65,64tass}"},
  };
  for (const auto& [options, message] : refused) {
    std::vector<std::string> args = options;
    args.push_back("names.d64");
    const ProcessResult result = run(kList, args);
    // Options that do not fit together end with status 2 and a hint at --help; files that cannot
    // be used end with 1 in the other tests here.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "namequilt-list: " + message +
                              "\nTry 'namequilt-list --help' for more information.\n");
    EXPECT_EQ(result.out, "");
  }
  // The value may also stand as an argument of its own after --asm.
  const ProcessResult spaced = run(kList, {"--art=asm", "--asm", "ca65", "names.d64"});
  EXPECT_EQ(spaced.status, 0) << spaced.err;
  EXPECT_NE(spaced.out.find("dirart:\n"), std::string::npos) << spaced.out;
}

// --- Pictures ----------------------------------------------------------

// A build without libpng (the Windows build) refuses a picture, saying why.
TEST_F(ArtForms, APictureIsRefusedSayingSoWhereLibpngIsMissing) {
  // The reverse of the condition in ListedPictures: each build runs either this test or the
  // picture tests.
  if (NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "this build reads pictures";
  // Just the eight bytes of the PNG signature with no chunk after them, enough for the file to be
  // taken for a picture.
  write_file(dir / "art.png", std::string("\x89PNG\r\n\x1a\n", 8));
  const ProcessResult result = run(kComposeTool, {"art.png", "--blank", "back.d64"});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with("namequilt-compose: art.png: pictures cannot be read: "))
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "back.d64"));
}

// The screen code whose glyph shows PETSCII `code` as a name shows it.
std::uint8_t screen_code_of(std::uint8_t code) {
  // Tested first, because the last range would turn $FF into $7F.
  if (code == 0xFF) return 0x5E;
  if (code < 0x40) return code;
  if (code < 0x60) return static_cast<std::uint8_t>(code - 0x40);
  // This range and $C0-$DF land on the same screen codes: $60 and $C0 both give $40. Further
  // examples are $41, which gives $01, and $C1, which gives $41.
  if (code < 0x80) return static_cast<std::uint8_t>(code - 0x20);
  if (code < 0xC0) return static_cast<std::uint8_t>(code - 0x40);
  return static_cast<std::uint8_t>(code - 0x80);
}

// Pillow, in Debian's python3, for the pictures' scaling and framing.
bool pillow_available() {
  // Asks the same interpreter by the same path that the tests run later, so a Python elsewhere on
  // the search path cannot give a misleading answer.
  return run_process("/usr/bin/python3", {"-c", "import PIL"}).status == 0;
}

// Adds names.png, the listing of names.d64 drawn by namequilt-list, to the directory. Its tests
// read that picture back, or a changed copy of it.
class ListedPictures : public ArtForms {
 protected:
  void SetUp() override {
    // Comes before anything is made; a skip in SetUp keeps GoogleTest from running the test body
    // too.
    if (!NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built without libpng";
    // The base makes names.d64, which the picture is drawn from, so it has to run first.
    ArtForms::SetUp();
    const ProcessResult drawn = run(kList, {"--png", "names.png", "names.d64"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
  }

  // The picture's names read back by namequilt-compose, from the name
  // columns of the listing scaled to `area`.
  ProcessResult read_back(const std::string& picture, const std::string& area,
                          const std::vector<std::string>& more = {}) {
    // The area counts character cells, as column, row, width and height, and not pixels, so the
    // same value fits a picture at every scale.
    std::vector<std::string> args{"--format=png", "--area=" + area};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {picture, "--blank", "back.d64"});
    return run(kComposeTool, args);
  }

  // Pillow: the picture scaled from 2 to `scale` picture pixels a C64 pixel,
  // nearest neighbour, framed by `frame` pixels of `colour`, with a cell of
  // noise at the name columns' cell (x, y) when asked.
  void transform(const std::string& out, int scale, int frame, const std::string& colour,
                 int noise_x = -1, int noise_y = -1) {
    // Nearest neighbour keeps the colours exact: scale 1 halves the picture, scale 3 makes it half
    // as large again. A noise cell starts after the frame, four border cells and the names' own
    // offset of column 6 and row 1. It is a checkerboard in two colours, one square for each C64
    // pixel; a negative noise_x leaves it out.
    const std::string program =
        "import sys\n"
        "from PIL import Image\n"
        "src, out, scale, frame, colour, nx, ny = sys.argv[1:8]\n"
        "scale, frame, nx, ny = int(scale), int(frame), int(nx), int(ny)\n"
        "im = Image.open(src).convert('RGB')\n"
        "im = im.resize((im.width * scale // 2, im.height * scale // 2), Image.NEAREST)\n"
        "framed = Image.new('RGB', (im.width + 2 * frame, im.height + 2 * frame), colour)\n"
        "framed.paste(im, (frame, frame))\n"
        "if nx >= 0:\n"
        "    left, top = frame + (4 + 6 + nx) * 8 * scale, frame + (4 + 1 + ny) * 8 * scale\n"
        "    for y in range(8):\n"
        "        for x in range(8):\n"
        "            c = (255, 255, 255) if (x + y) % 2 else (0x35, 0x28, 0x79)\n"
        "            for s in range(scale * scale):\n"
        "                framed.putpixel((left + x * scale + s % scale, top + y * scale + s // "
        "scale), c)\n"
        "framed.save(out)\n";
    const ProcessResult made =
        run_process("/usr/bin/python3", {"-c", program, dir / "names.png", dir / out,
                                         std::to_string(scale), std::to_string(frame), colour,
                                         std::to_string(noise_x), std::to_string(noise_y)});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // The names read back, glyph by glyph against the names written.
  void expect_same_glyphs(const std::string& disk) {
    const Bytes written = names_of("names.d64");
    const Bytes read = names_of(disk);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      // Glyphs are compared instead of codes, since a picture cannot tell apart two codes that
      // look alike: $C3 is written and $C0 comes back.
      EXPECT_EQ(screen_code_glyph(screen_code_of(read[i]), CharacterSet::UpperGraphics),
                screen_code_glyph(screen_code_of(written[i]), CharacterSet::UpperGraphics))
          << "name " << i / 16 << ", byte " << i % 16;
    }
  }
};

// In the whole listing the names stand in columns 6-21 of rows 1 to 4.
const std::string kNameArea = "6,1,16,4";

TEST_F(ListedPictures, ReadBackToTheNamesGlyphsWithTheLowestCodeOfATie) {
  const ProcessResult result = read_back("names.png", kNameArea);
  ASSERT_EQ(result.status, 0) << result.err;
  expect_same_glyphs("back.d64");
  const Bytes read = names_of("back.d64");
  // The fourth name starts at byte 48, and its five characters ./:;# put the $C3 at index 5 and
  // the $C1 at index 6.
  EXPECT_EQ(read[3 * 16 + 5], 0xC0) << "$c3 shows $c0's glyph";
  EXPECT_EQ(read[3 * 16 + 6], 0xC1);
  // A tie is no error: the run ends with status 0 and only a note on standard error.
  EXPECT_NE(result.err.find("cells showed a glyph that more than one screen code has"),
            std::string::npos)
      << result.err;
}

TEST_F(ListedPictures, ScaledAndFramedByPillowReadTheSame) {
  if (!pillow_available()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
  // Frames of 13 and 5 pixels are no multiple of a cell, 8 and 24 pixels wide at these scales, so
  // the cells do not start on a grid counted from the picture's edge. The area stays the same, as
  // it is counted from the listing and not from the frame.
  for (const auto& [scale, frame, colour] : std::vector<std::tuple<int, int, std::string>>{
           {1, 0, "black"}, {3, 0, "black"}, {1, 13, "#ff8000"}, {3, 5, "white"}}) {
    SCOPED_TRACE("scale " + std::to_string(scale) + ", frame " + std::to_string(frame));
    transform("scaled.png", scale, frame, colour);
    const ProcessResult result = read_back("scaled.png", kNameArea);
    ASSERT_EQ(result.status, 0) << result.err;
    expect_same_glyphs("back.d64");
  }
}

TEST_F(ListedPictures, ACellOfNoiseIsRefusedWithItsPositionOrTakenNearestAndCounted) {
  if (!pillow_available()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
  // Spoils the third character of the second name, at three picture pixels a C64 pixel and without
  // a frame.
  transform("noisy.png", 3, 0, "black", 2, 1);
  const ProcessResult refused = read_back("noisy.png", kNameArea);
  EXPECT_EQ(refused.status, 1);
  // Cell (2, 1) of the names is column 8, row 2 of the listing. With four border cells before it
  // and 24 pixels a cell, it starts at 12 * 24 = 288 and 6 * 24 = 144.
  EXPECT_EQ(refused.err,
            "namequilt-compose: noisy.png: frame 1, x 8, y 2: the cell (pixels from x 288, y 144) "
            "matches no glyph of the upper case/graphics set; --match=nearest takes the "
            "nearest\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "back.d64"));
  const ProcessResult nearest =
      read_back("noisy.png", kNameArea, {"--match=nearest", "--reverse=plain"});
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  // Only one cell may be counted, so the other 63 still match exactly. The text is checked up to
  // the size of the difference, which the test leaves open.
  EXPECT_NE(nearest.err.find("noisy.png: 1 cell matched no glyph exactly and took the nearest; "
                             "the worst, frame 1, x 8, y 2, differs in "),
            std::string::npos)
      << nearest.err;
}

// A PNG whose header claims a size too large, with a few bytes of pixels:
// the size is refused before the pixels are decoded.
TEST_F(ListedPictures, APictureTooLargeIsRefusedBeforeItIsDecoded) {
  if (!pillow_available()) GTEST_SKIP() << "Pillow (Debian python3-pil) is not installed";
  // The chunks carry correct lengths and checksums, so nothing but the size is out of the
  // ordinary. The header's 8 rows of 100000 RGB pixels would need 2400008 bytes, and the data
  // holds 100: a reader that began to decode would run short and report something else.
  const std::string program =
      "import sys, struct, zlib\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + "
      "data))\n"
      "header = struct.pack('>IIBBBBB', 100000, 8, 8, 2, 0, 0, 0)\n"
      "pixels = zlib.compress(b'\\0' * 100)\n"
      "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', header) +\n"
      "                              chunk(b'IDAT', pixels) + chunk(b'IEND', b''))\n";
  ASSERT_EQ(run_process("/usr/bin/python3", {"-c", program, dir / "huge.png"}).status, 0);
  const ProcessResult result = run(kComposeTool, {"huge.png", "--blank", "back.d64"});
  EXPECT_EQ(result.status, 1);
  // 100000 * 8 is 800000 pixels, well below the limit for the whole picture, so it is the limit on
  // a side that refuses it.
  EXPECT_EQ(result.err,
            "namequilt-compose: huge.png: the picture is 100000x8 pixels, more than is read "
            "(8192 on a side, 16777216 in all)\n");
}

}  // namespace
}  // namespace namequilt::e2e
