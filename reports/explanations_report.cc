/*
 * Prints a fixed text of fourteen numbered conditions through Fortran-style edit lists. The
 * wording sits in one flat table, and a second table says how many of its lines belong to each
 * condition, so the printing loop needs a single running index. Compile-time checks keep the two
 * in step. The first character of a printed record is carriage control: '1' starts a page, '0'
 * leaves a blank line before the title and a blank gives normal spacing. Printing stops at the
 * first failed write and returns its status.
 */
#include "reports/explanations_report.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/edit_list.h"
#include "records/fields.h"

namespace reports {
namespace {

// Text lines of each condition, in condition order (some lines keep the
// wording and the trailing blank they have always had).
constexpr std::array<std::int32_t, 14> kLineCounts = {4, 4, 4, 4, 4, 3, 3, 4, 6, 5, 2, 4, 4, 2};

// Order alone ties a line to its condition: the groups follow each other without markers, and the
// blank lines here are not printed. A line added or removed needs the group's entry in kLineCounts
// and the array size of 53 changed with it.
constexpr std::array<std::string_view, 53> kLines = {
    "Number of cumulative days that MCS is completely dry when",
    "soil temperature is >5 degrees C. This number should be >",
    "1/2 time that soil temperature is above 5. Condition",
    "is used for definition of ARIDIC and should be > 50 %.",

    "Number of consecutive days that MCS is moist in some",
    "or all parts when soil temperature is >8 degrees C.",
    "Condition is met when this number is > 90. The frequency",
    "should be > 50 % and then eliminates soils from ARIDIC.",

    "Number of consecutive days that MCS is dry in all parts",
    "during the 4 months that follow the summer solstice.",
    "Condition is met when this number is > 45. The frequency",
    "should be > 60 % for a regime to be XERIC.",

    "Number of consecutive days that MCS is moist in all parts",
    "during the 4 months that follow the winter solstice.",
    "Condition is met when this number is > 45. The frequency",
    "should be > 60 % for a regime to be XERIC.",

    "Number of cumulative days that MCS is dry in some",
    "or all parts in one year.",
    "Condition is met when this number is > 90. The frequency",
    "should be > 50 % and is diagnostic for USTIC.",

    "The number of cumulative days that MCS is moist in some",
    "or all parts is >180 days in one year. The frequency",
    "should be > 50 % and is used for some USTIC regimes.",

    "All monthly precipitations exceed monthly potential",
    "evapotranspirations. The frequency requirement is set at",
    "50% or higher. The condition is diagnostic for PERUDIC.",

    "Number of cumulative days that MCS is dry in some",
    "or all parts when soil temperature is >5 degrees C.",
    "Condition is met when this number is > 90. The frequency",
    "should be > 50 % and is diagnostic for USTIC.",

    "Number of cumulative days that MCS is dry in some",
    "or all parts when soil temperature is >5 degrees C.",
    "Condition is met when this number is < 60% of the time",
    "that the soil temperature is >5 degress C. The frequency",
    "should be > 50 % and is diagnostic for some subgroups",
    "of Alfisols, Inceptisols and Mollisols.",

    "Number of cumulative days that MCS is completely dry when",
    "soil temperature is >5 degrees C. This number should be >",
    "3/4 time that soil temperature is above 5. Condition",
    "is used for definitions of subgroups of ARIDISOLS and",
    "the frequency should be > 50 %.",

    "The mean soil temperature is less than 22 degrees C. 50%",
    "or higher is the critical frequency for XERIC.",

    "The difference between the winter and summer temperatures",
    "is equal or larger than 6 degrees C. The frequency of",
    "occurrence is set at 50% or higher. The condition is",
    "diagnostic for XERIC.",

    "The number of days that the soil temperature is higher",
    "than 5 or 8 degrees C is greater than zero. It is used ",
    "in the definition of ARIDIC. The frequency is set at 50%",
    "or higher.",

    "The temperature regime is neither pergelic nor cryic",
    "The condition is required for USTIC with 50% minimum.",
};

constexpr std::int32_t TotalLines() {
  std::int32_t total = 0;
  for (const std::int32_t count : kLineCounts) total += count;
  return total;
}
// The counts must add up to the table size of 53; a larger sum would send the running index past
// the end, a smaller one would leave the last lines unprinted.
static_assert(TotalLines() == static_cast<std::int32_t>(kLines.size()));
// Conditions 1 to 12 take 47 lines, so condition 13 starts at index 47 and its second line is 48.
// The check catches an edit that strips the trailing blank, which is part of the printed text.
static_assert(kLines[48].back() == ' ');  // the second line of condition 13

// The condition that starts the second page.
constexpr std::int32_t kSecondPage = 8;

}  // namespace

smr::records::Status PrintConditionExplanations(smr::records::OutputUnit& printer) {
  static const smr::records::EditList kHeading(
      "('1'/16X,'EXPLANATIONS OF FREQUENCY COLUMNS NUMBERS'/"
      "11X,'DEFINING SOIL CONDITIONS DIAGNOSTIC OF MOISTURE REGIMES'/)");
  // The trailing slash closes the title record and adds an empty one, a blank line between title
  // and text.
  static const smr::records::EditList kTitle("('0',5X,'CONDITION ',A/)");
  static const smr::records::EditList kTitleOnNewPage("('1',5X,'CONDITION ',A/)");
  // The first of the six blanks goes to carriage control, so the text starts after five printed
  // blanks, right under the word CONDITION.
  static const smr::records::EditList kText("(6X,A)");

  if (smr::records::Status s = printer.Write(kHeading); !s.ok()) return s;
  // Runs on across conditions and is never reset: condition 6 begins at 20, after five groups of
  // four.
  std::size_t line = 0;
  for (std::int32_t condition = 1; condition <= 14; ++condition) {
    const smr::records::EditList& title = condition == kSecondPage ? kTitleOnNewPage : kTitle;
    if (smr::records::Status s = printer.Write(title, {std::to_string(condition)}); !s.ok())
      return s;
    for (std::int32_t k = 0; k < kLineCounts[static_cast<std::size_t>(condition) - 1]; ++k) {
      if (smr::records::Status s = printer.Write(kText, {kLines[line++]}); !s.ok()) return s;
    }
  }
  return smr::records::Status::Ok();
}

}  // namespace reports
