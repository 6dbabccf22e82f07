/*
 * Feeds argument lists to the scanner of the compose command line and checks what comes back. An
 * accepted line is judged by the fields of the ComposeSettings it returns, a refused one by the
 * Failure it throws, caught either by failure_of or by a try block in the test. The tests share no
 * state and each scans its own lists, so they can run in any order. Refusals that need the message
 * checked as well go into the table at the end, which one parameterised test body works through.
 */
#include "tools/compose/compose_command.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "case_names.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

// Lets a test write the arguments as a braced list. The list starts with the first real argument;
// the program's name is not part of it.
ComposeSettings scan(std::vector<std::string_view> args) {
  return scan_compose_command_line(args);
}

// Copies the bytes unchanged. That serves as expected PETSCII for digits and unshifted letters,
// whose codes equal the ASCII digits and capitals: "XY" is $58 $59.
std::vector<std::uint8_t> codes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Pins what a run does when no option is given: closed DEL entries ($80) of 0 blocks, no blank
// disk, and no start row, which is told apart from any row number by being unset.
TEST(ComposeCommandLine, ThreePathsAndTheDefaults) {
  const ComposeSettings s = scan({"art.txt", "game.d64", "out.d64"});
  EXPECT_EQ(s.art_path, "art.txt");
  EXPECT_EQ(s.disk_path, "game.d64");
  EXPECT_EQ(s.output_path, "out.d64");
  EXPECT_EQ(s.job.reading.format, ArtFormat::Auto);
  EXPECT_EQ(s.job.reading.code_mode, CodeMode::Screencodes);
  EXPECT_EQ(s.job.defaults.type, 0x80);
  EXPECT_EQ(s.job.defaults.blocks, 0);
  EXPECT_EQ(s.blank_format, nullptr);
  EXPECT_FALSE(s.job.placement.start.has_value());
  EXPECT_FALSE(s.finished);
}

// A parser that also accepts options in the slash style of Windows would take "/o" for an option
// and come up one path short.
TEST(ComposeCommandLine, PathsFromTheRootAreNeverOptionsOnAnyPlatform) {
  const ComposeSettings s = scan({"--format=typed", "/art/logo.txt", "/disks/game.d64", "/o"});
  EXPECT_EQ(s.art_path, "/art/logo.txt");
  EXPECT_EQ(s.disk_path, "/disks/game.d64");
  EXPECT_EQ(s.output_path, "/o");
  EXPECT_EQ(s.job.reading.format, ArtFormat::Typed);
}

// Mixes values given as the next word with values after an equals sign, and switches that take
// none, to show that neither form disturbs what follows it.
TEST(ComposeCommandLine, OptionsInBothLongForms) {
  const ComposeSettings s = scan({"--format", "typed", "--start=3", "--type", "prg", "--locked",
                                  "--blocks=65535", "--header", "MY DISK", "--id=AB", "--lower",
                                  "--petscii", "--clear-rest", "art", "disk", "out"});
  EXPECT_EQ(s.job.reading.format, ArtFormat::Typed);
  EXPECT_EQ(s.job.placement.start, 3u);
  // A closed PRG is $82; --locked adds the bit $40, which makes $C2.
  EXPECT_EQ(s.job.defaults.type, 0xC2);
  EXPECT_EQ(s.job.defaults.blocks, 65535);
  // "M" is $4D and its shifted code $CD. --lower comes after --header and --id on this line, so
  // the character set applies to typed text wherever the option stands.
  EXPECT_EQ(s.job.header, (std::vector<std::uint8_t>{0xCD, 0xD9, 0x20, 0xC4, 0xC9, 0xD3, 0xCB}))
      << "typed in the lower/upper case set, as --lower says";
  EXPECT_EQ(s.job.id, (std::vector<std::uint8_t>{0xC1, 0xC2}));
  EXPECT_EQ(s.job.reading.set, CharacterSet::LowerUpper);
  EXPECT_EQ(s.job.reading.code_mode, CodeMode::Petscii);
  EXPECT_TRUE(s.job.placement.clear_rest);
}

// "after" is also the default, so unplaced_before alone cannot tell whether the option was given;
// unplaced_given records that.
TEST(ComposeCommandLine, RenameFilesAndWhereTheUnplacedFilesGo) {
  const ComposeSettings plain = scan({"art", "disk", "out"});
  EXPECT_FALSE(plain.job.placement.rename_files);
  EXPECT_FALSE(plain.job.placement.unplaced_before);
  EXPECT_FALSE(plain.job.unplaced_given);
  EXPECT_TRUE(scan({"--rename-files", "art", "disk", "out"}).job.placement.rename_files);
  const ComposeSettings before = scan({"--unplaced=before", "art", "disk", "out"});
  EXPECT_TRUE(before.job.placement.unplaced_before);
  EXPECT_TRUE(before.job.unplaced_given);
  const ComposeSettings after = scan({"--unplaced", "after", "art", "disk", "out"});
  EXPECT_FALSE(after.job.placement.unplaced_before);
  EXPECT_TRUE(after.job.unplaced_given);
  EXPECT_EQ(testing::failure_of([] {
              scan({"--unplaced=middle", "art", "disk", "out"});
            }).status,
            2);
}

// --check fails the run, --check=warn reports; its value is given only with
// an equals sign, as for --blank and --color.
TEST(ComposeCommandLine, CheckFailsOrWarns) {
  EXPECT_EQ(scan({"art", "disk", "out"}).check, CheckMode::Off);
  EXPECT_EQ(scan({"--check", "art", "disk", "out"}).check, CheckMode::Fail);
  EXPECT_EQ(scan({"--check=fail", "art", "disk", "out"}).check, CheckMode::Fail);
  EXPECT_EQ(scan({"--check=warn", "--dry-run", "art", "disk"}).check, CheckMode::Warn);
  // Had --check taken the next word as its value, "warn" would be gone from the paths and just two
  // would be left.
  EXPECT_EQ(scan({"--check", "warn", "disk", "out"}).art_path, "warn");
  EXPECT_EQ(testing::failure_of([] { scan({"--check=always", "art", "disk", "out"}); }).status, 2);
}

// The values are picked so that reading a leading zero as octal would show: "010" would give 8 and
// "016" would give 14, while "0099" is not octal at all.
TEST(ComposeCommandLine, NumbersAreDecimalWithOrWithoutLeadingZeros) {
  const ComposeSettings s =
      scan({"--start", "010", "--blocks=0099", "--frame=02", "--width", "016", "a", "b", "c"});
  EXPECT_EQ(s.job.placement.start, 10u);
  EXPECT_EQ(s.job.defaults.blocks, 99);
  EXPECT_EQ(s.job.reading.selection.frame, 2);
  EXPECT_EQ(s.job.reading.width, 16);
  EXPECT_EQ(scan({"--blocks=0", "a", "b", "c"}).job.defaults.blocks, 0);
  // Dropping leading zeros must still leave a number when the value is nothing but zeros.
  EXPECT_EQ(scan({"--blocks", "000", "a", "b", "c"}).job.defaults.blocks, 0);
}

// The empty value must not make the option reach for the next word: "art" stays the first path.
TEST(ComposeCommandLine, AnEqualsSignWithNothingAfterItGivesAnEmptyValue) {
  const ComposeSettings s = scan({"--header=", "--id=", "art", "disk", "out"});
  EXPECT_EQ(s.job.header, codes(""));
  EXPECT_EQ(s.job.id, codes(""));
  EXPECT_EQ(s.art_path, "art");
  EXPECT_EQ(s.output_path, "out");
  // After "--" an argument is a path, whatever it looks like.
  EXPECT_EQ(scan({"--", "--header=", "disk", "out"}).art_path, "--header=");
}

TEST(ComposeCommandLine, HeaderAndIdAreReadAsTypedText) {
  const ComposeSettings s =
      scan({"--header", "{rvs on}A{$a0}", "--id", "xy", "--lower", "a", "b", "c"});
  // A named escape gives its control code ($12), the capital its shifted code under --lower ($C1),
  // and a hex escape the very byte it names ($A0).
  EXPECT_EQ(s.job.header, (std::vector<std::uint8_t>{0x12, 0xC1, 0xA0}));
  // Small letters are the unshifted codes under --lower, the same bytes as ASCII capitals.
  EXPECT_EQ(s.job.id, codes("XY"));
}

// Covers the options that choose a part of an editor's file, first all given and then left out, so
// that the defaults show too: frame 1, reverse cells as control codes, no area and no width.
TEST(ComposeCommandLine, EditorFileOptionsFillTheSelection) {
  const ComposeSettings s = scan({"--format=petmate", "--frame", "2", "--area=3,4,16,5",
                                  "--reverse=plain", "art.petmate", "disk", "out"});
  EXPECT_EQ(s.job.reading.format, ArtFormat::Petmate);
  EXPECT_EQ(s.job.reading.selection.frame, 2);
  ASSERT_TRUE(s.job.reading.selection.area.has_value());
  EXPECT_EQ(s.job.reading.selection.area->x, 3);
  EXPECT_EQ(s.job.reading.selection.area->y, 4);
  EXPECT_EQ(s.job.reading.selection.area->width, 16);
  EXPECT_EQ(s.job.reading.selection.area->height, 5);
  EXPECT_EQ(s.job.reading.selection.reverse, ReverseCells::Plain);
  EXPECT_FALSE(s.job.reading.width.has_value());
  // Holds the bare option names without their values, in the order given here. --format is not
  // among them, and a line without such options leaves the list empty.
  EXPECT_EQ(s.job.form_options, (std::vector<std::string>{"--frame", "--area", "--reverse"}));

  const ComposeSettings screen = scan({"--format", "screen", "--width", "16", "a.bin", "d", "o"});
  EXPECT_EQ(screen.job.reading.format, ArtFormat::Screen);
  EXPECT_EQ(screen.job.reading.width, 16);
  EXPECT_EQ(screen.job.reading.selection.frame, 1);
  EXPECT_EQ(screen.job.reading.selection.reverse, ReverseCells::Control);
  EXPECT_EQ(scan({"--reverse=refuse", "a.bin", "d", "o"}).job.reading.selection.reverse,
            ReverseCells::Refuse);
  EXPECT_FALSE(screen.job.reading.selection.area.has_value());
  EXPECT_EQ(scan({"--format=c-array", "a.c", "d", "o"}).job.reading.format, ArtFormat::CArray);
  EXPECT_TRUE(scan({"a", "d", "o"}).job.form_options.empty());
  EXPECT_EQ(scan({"--petscii", "a", "d", "o"}).job.form_options,
            std::vector<std::string>{"--petscii"});
}

// "--blank art out" must keep "art" as a path, so a format counts only when joined by an equals
// sign. Formats are compared by address: blank_format points at the library's own table entry, and
// null means that no blank disk was asked for.
TEST(ComposeCommandLine, BlankTakesItsFormatOnlyAfterAnEqualsSign) {
  const ComposeSettings blank = scan({"--blank", "art", "out"});
  EXPECT_EQ(blank.blank_format, &kD64);
  EXPECT_EQ(blank.art_path, "art");
  EXPECT_EQ(blank.output_path, "out");
  // With --blank the two paths are the art and the output; no disk is read, so its path stays
  // empty.
  EXPECT_TRUE(blank.disk_path.empty());
  EXPECT_EQ(scan({"--blank=35", "art", "out"}).blank_format, &kD64);
  EXPECT_EQ(scan({"--blank=40", "art", "out"}).blank_format, &kD64FortyTracks);
  EXPECT_EQ(scan({"--blank=d71", "art", "out"}).blank_format, &kD71);
  // The format name is accepted in capitals as well.
  EXPECT_EQ(scan({"--blank=D81", "art", "out"}).blank_format, &kD81);
  // Forty tracks without --bam40 settle on the SpeedDOS layout.
  EXPECT_EQ(scan({"--blank=40", "art", "out"}).bam40, Bam40::SpeedDos);
  EXPECT_EQ(scan({"--blank=40", "--bam40=dolphindos", "art", "out"}).bam40, Bam40::DolphinDos);
  EXPECT_EQ(scan({"--blank=40", "--bam40=none", "art", "out"}).bam40, Bam40::None);
  EXPECT_TRUE(scan({"--extend", "a", "d", "o"}).job.extend);
  EXPECT_FALSE(scan({"a", "d", "o"}).job.extend);
}

// The lines fail for different reasons: "d64" and "41" are not format names, "prologic" is not a
// --bam40 layout, and --bam40 is refused both with a D71 and without --blank.
TEST(ComposeCommandLine, RefusesABlankFormatItDoesNotKnowAndBam40WithoutFortyTracks) {
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--blank=d64", "art", "out"},
        std::vector<std::string_view>{"--blank=41", "art", "out"},
        std::vector<std::string_view>{"--blank=40", "--bam40=prologic", "art", "out"},
        std::vector<std::string_view>{"--blank=d71", "--bam40=none", "art", "out"},
        std::vector<std::string_view>{"--bam40=speeddos", "art", "disk", "out"}}) {
    // The first argument differs in all five lines, so it is enough to tell which one failed.
    SCOPED_TRACE(args[0]);
    try {
      scan_compose_command_line(args);
      // Reached only when the scan returns; the failure is recorded and the loop goes on to the
      // next line.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status, kCommandLineStatus);
    }
  }
}

// A place is a file and a row. The file is given by name, or by number after "#", in which case
// the name stays empty: "#2=1" is file 2 on row 1. Repeating the option adds to the list in the
// order given.
TEST(ComposeCommandLine, PlaceTakesATypedNameOrANumberAndARowAgainAndAgain) {
  const ComposeSettings s = scan({"--place", "DEMO=3", "--place=#2=1", "--place", "A=B=2",
                                  "--lower", "--place", "intro=4", "art", "disk", "out"});
  const std::vector<FilePlace>& places = s.job.placement.places;
  ASSERT_EQ(places.size(), 4u);
  // Names are typed in the set of --lower, wherever it stands: capitals are
  // the shifted codes there.
  EXPECT_EQ(places[0], (FilePlace{{{0xC4, 0xC5, 0xCD, 0xCF}, 0}, 3, "--place DEMO=3"}));
  // The stored text is written with a blank after --place even though this one was given with an
  // equals sign.
  EXPECT_EQ(places[1], (FilePlace{{{}, 2}, 1, "--place #2=1"}));
  // The last '=' ends the name.
  EXPECT_EQ(places[2].file.name, (std::vector<std::uint8_t>{0xC1, '=', 0xC2}));
  EXPECT_EQ(places[2].row, 2u);
  EXPECT_EQ(places[3].file.name, codes("INTRO"));
  // In turn: no row, no name, row 0 where rows count from 1, a row that is no number, and a name
  // of 17 characters, one more than a directory entry holds.
  for (const std::string_view bad : {"--place=DEMO", "--place==3", "--place=DEMO=0",
                                     "--place=DEMO=x", "--place=SEVENTEEN-LETTERS=1"}) {
    SCOPED_TRACE(bad);
    try {
      scan({bad, "art", "disk", "out"});
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status, kCommandLineStatus);
    }
  }
}

// A dry run drops the output path from those required. Together with --blank, which drops the
// disk, the art is the one path left.
TEST(ComposeCommandLine, DryRunNeedsNoOutput) {
  EXPECT_TRUE(scan({"--dry-run", "art", "disk"}).output_path.empty());
  EXPECT_EQ(scan({"--dry-run", "--blank", "art"}).art_path, "art");
}

// --plain acts as --color=never, and the later of the two options wins. color_given is set even by
// --color=auto, which keeps an explicit "auto" apart from no option at all.
TEST(ComposeCommandLine, ColourWhenAskedOrByDefaultAuto) {
  EXPECT_FALSE(scan({"a", "b", "c"}).color_given);
  EXPECT_EQ(scan({"--color", "a", "b", "c"}).color, ColorWhen::Always);
  EXPECT_EQ(scan({"--color=never", "a", "b", "c"}).color, ColorWhen::Never);
  EXPECT_TRUE(scan({"--color=auto", "a", "b", "c"}).color_given);
  EXPECT_EQ(scan({"--color", "--plain", "a", "b", "c"}).color, ColorWhen::Never);
  EXPECT_EQ(scan({"--plain", "--color", "a", "b", "c"}).color, ColorWhen::Always);
  EXPECT_TRUE(scan({"--plain", "a", "b", "c"}).color_given);
}

// Help and version need no paths: the scan returns normally with `finished` set and the text in
// `message`, rather than throwing.
TEST(ComposeCommandLine, HelpAndVersionEndTheRunWithTheirText) {
  const ComposeSettings help = scan({"--help"});
  EXPECT_TRUE(help.finished);
  EXPECT_NE(help.message.find("usage: namequilt-compose [options] art disk outfile"),
            std::string::npos);
  EXPECT_NE(help.message.find("--after-files"), std::string::npos);
  // -h ends the scan at once, so the unknown option after it raises no error.
  EXPECT_TRUE(scan({"-h", "--bogus-is-not-read"}).finished);
  const ComposeSettings version = scan({"--version"});
  EXPECT_TRUE(version.finished);
  // Finding the text at position 0 means the message begins with it; what follows the program's
  // name is left open.
  EXPECT_EQ(version.message.rfind("namequilt-compose ", 0), 0u);
}

// A line to be refused, and a piece of text that its message must contain.
struct BadCase {
  std::vector<std::string_view> args;
  std::string says;
};

class BadComposeCommandLine : public ::testing::TestWithParam<BadCase> {};

// If the line is accepted after all, failure_of reports that and returns a substitute on
// Stream::Out, so the stream and text checks fail as well. The message is searched for the
// expected piece, not compared whole, but it must end with the hint about --help and a line break.
TEST_P(BadComposeCommandLine, IsACommandLineErrorWithStatusTwo) {
  const BadCase& bad = GetParam();
  const Failure failure = testing::failure_of([&] { scan(bad.args); });
  EXPECT_EQ(failure.status, kCommandLineStatus);
  EXPECT_EQ(failure.stream, Stream::Err);
  EXPECT_NE(failure.text.find(bad.says), std::string::npos) << failure.text;
  EXPECT_TRUE(failure.text.ends_with("Try 'namequilt-compose --help' for more information.\n"));
}

// The rows go from wrong numbers of paths to bad values, bad number forms, switches given a value
// and typed text that cannot be read. The usage line shown depends on --blank, hence its own row.
// Some values sit just past a limit: 65536 blocks where 65535 is accepted above, and a header of
// 17 characters, reported at column 17. An option at the very end with no value left to take is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadComposeCommandLine,
    ::testing::Values(
        BadCase{{}, "expected: namequilt-compose [options] art disk outfile"},
        BadCase{{"art", "disk"}, "expected: namequilt-compose [options] art disk outfile"},
        BadCase{{"a", "b", "c", "d"}, "expected: namequilt-compose [options] art disk outfile"},
        BadCase{{"--blank", "art", "disk", "out"},
                "expected: namequilt-compose [options] --blank[=FORMAT] art outfile"},
        BadCase{{"--blank=36", "a", "b"}, "--blank"},
        BadCase{{"--bogus", "a", "b", "c"}, "--bogus"},
        BadCase{{"--start=0", "a", "b", "c"}, "--start"},
        BadCase{{"--start=25601", "a", "b", "c"}, "--start"},
        BadCase{{"--start", "2", "--after-files", "a", "b", "c"}, "excludes"},
        BadCase{{"--blocks=65536", "a", "b", "c"}, "--blocks"},
        BadCase{{"--type", "EXE", "a", "b", "c"}, "--type"},
        BadCase{{"--format=json", "a", "b", "c"}, "--format"},
        BadCase{{"--frame=0", "a", "b", "c"}, "--frame"},
        BadCase{{"--frame", "x", "a", "b", "c"}, "--frame"},
        BadCase{{"--area=1,2,3", "a", "b", "c"}, "--area: \"1,2,3\" is not X,Y,W,H"},
        BadCase{{"--area", "0,0,0,1", "a", "b", "c"}, "--area"},
        BadCase{{"--reverse=inverse", "a", "b", "c"}, "--reverse"},
        BadCase{{"--width=0", "a", "b", "c"}, "--width"},
        BadCase{{"--color=sometimes", "a", "b", "c"}, "--color"},
        BadCase{{"a", "b", "c", "--start"}, "--start"},
        BadCase{{"--blocks=0x10", "a", "b", "c"}, "--blocks: Value 0x10 is not a decimal"},
        BadCase{{"--start", "1e2", "a", "b", "c"}, "--start"},
        BadCase{{"--start", "+3", "a", "b", "c"}, "--start"},
        BadCase{{"--frame=0b1", "a", "b", "c"}, "--frame"},
        BadCase{{"--width", "0x10", "a", "b", "c"}, "--width"},
        BadCase{{"--start=", "a", "b", "c"}, "--start"},
        BadCase{{"--dry-run=no", "a", "b", "c"}, "--dry-run takes no value"},
        BadCase{{"--show=0", "a", "b", "c"}, "--show takes no value"},
        BadCase{{"--header", "12345678901234567", "a", "b", "c"},
                "--header, column 17: more than 16 characters"},
        BadCase{{"--id", "{bogus}", "a", "b", "c"}, "--id, column 1: unknown escape"},
        BadCase{{"--header", "~", "a", "b", "c"}, "--header, column 1: unknown character '~'"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
      std::string args = "args";
      for (const std::string_view arg : info.param.args) args += " " + std::string(arg);
      // Test names must be unique and made of letters, digits and underscores. "--start 3" and
      // "--start=3" would give the same identifier, so the index goes in front: the row for
      // "--start=0" is "6_args_start_0_a_b_c".
      return std::to_string(info.index) + "_" + namequilt::testing::case_identifier(args);
    });

}  // namespace
}  // namespace namequilt
