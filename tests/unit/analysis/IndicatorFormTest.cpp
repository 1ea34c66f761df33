/*
 * Checks how an indicator parameter set maps onto the form's edits, each of which kIndicatorEdits
 * pairs with a field. IndicatorEditText shows a field as a whole number, cutting toward zero and
 * holding values at the int limits. ReadIndicatorEdit reads text back as a signed decimal int,
 * with 0 for text that is no number. StoreIndicatorEdits asks a callback for every edit's text,
 * writes each field, then clamps. The apply test feeds shown text back through the store, so the
 * round trip and the clamp order are checked together.
 */
#include "analysis/IndicatorForm.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "PrintParams.h"

namespace kv {
namespace {

// A set whose every field differs from the others, so that a mixed-up edit shows.
IndicatorParams Distinct() {
  // Every value already lies within the clamp bounds (M1 7 < M2 21 < M3 99, SHORT 6 < LONG 40), so
  // storing this set's own texts gives it back unchanged.
  IndicatorParams p;
  p.ma1 = 7; p.ma2 = 21; p.ma3 = 99;
  p.macdShort = 6; p.macdLong = 40; p.macdMid = 5;
  p.kdjN = 14; p.kdjM1 = 4; p.kdjM2 = 2;
  p.bollN = 33;
  return p;
}

// The id-to-text map the form would show for p. The apply test starts from this map for the
// defaults and overrides only the ids a case names.
std::map<int, std::string> TextsOf(const IndicatorParams& p) {
  std::map<int, std::string> texts;
  for (const IndicatorEdit& e : kIndicatorEdits) texts[e.id] = IndicatorEditText(p, e.field);
  return texts;
}

TEST(IndicatorForm, EachEditShowsItsOwnField) {
  const std::map<int, std::string> expected = {
      {1367, "7"}, {1368, "21"}, {1369, "99"},             // M1 M2 M3
      {1360, "6"}, {1361, "40"}, {1362, "5"},              // SHORT LONG MID
      {1363, "14"}, {1364, "4"}, {1365, "2"},              // N M1 M2
      {1366, "33"},                                        // BOLL N
  };
  EXPECT_EQ(TextsOf(Distinct()), expected);

  // The set's size equals the edit count only if no two edits share a field. Otherwise one field
  // would be written twice and another never.
  std::set<IndicatorField> fields;
  for (const IndicatorEdit& e : kIndicatorEdits) fields.insert(e.field);
  EXPECT_EQ(fields.size(), static_cast<std::size_t>(kIndicatorEditCount));
}

TEST(IndicatorForm, RealFieldsShowAsWholeNumbersTowardsZero) {
  struct Case {
    float value;
    const char* text;
  };
  // -2.7 cuts to -2, not -3. NaN shows 0. Values past the int range are held at INT_MAX or INT_MIN
  // instead of overflowing.
  const Case cases[] = {
      {12.0f, "12"}, {12.9f, "12"}, {2.5f, "2"}, {0.99f, "0"}, {-2.7f, "-2"},
      {NAN, "0"}, {INFINITY, "2147483647"}, {-1e20f, "-2147483648"},
  };
  for (const Case& c : cases) {
    IndicatorParams p;
    p.macdShort = p.macdLong = p.macdMid = p.kdjM1 = p.kdjM2 = c.value;
    for (IndicatorField f : {IndicatorField::kMacdShort, IndicatorField::kMacdLong, IndicatorField::kMacdMid,
                             IndicatorField::kKdjM1, IndicatorField::kKdjM2}) {
      EXPECT_EQ(IndicatorEditText(p, f), c.text) << c.value;
    }
  }
}

TEST(IndicatorForm, AnEditReadsAsASignedDecimalIntegerAndNotANumberAsZero) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks are skipped and trailing text is ignored ("3.9" reads 3), but a sign must touch
  // its digits (" - 5" reads 0).
  const Case cases[] = {
      {"12", 12}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"12abc", 12}, {"3.9", 3}, {"0012", 12},
      {"", 0}, {"abc", 0}, {"-", 0}, {" - 5", 0}, {"\xa3\xb1\xa3\xb2", 0},  // full-width "１２" in GBK
      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadIndicatorEdit(c.text), c.value) << '"' << c.text << '"';
}

TEST(IndicatorForm, ApplyingStoresEveryEditAndClampsInOrder) {
  struct Case {
    const char* what;
    std::map<int, std::string> edits;  // edits left out show the defaults
    void (*expect)(IndicatorParams&);  // applied to the defaults
  };
  const Case cases[] = {
      {"the defaults as shown come back unchanged", {}, [](IndicatorParams&) {}},
      {"every field of its own", TextsOf(Distinct()), [](IndicatorParams& p) { p = Distinct(); }},
      {"M2 = 5 with M1 = 10 gives M2 = 11", {{1367, "10"}, {1368, "5"}},
       [](IndicatorParams& p) { p.ma1 = 10; p.ma2 = 11; }},
      {"SHORT 30 and LONG 20 give LONG 31", {{1360, "30"}, {1361, "20"}},
       [](IndicatorParams& p) { p.macdShort = 30; p.macdLong = 31; }},
      {"SHORT -3 gives 2", {{1360, "-3"}}, [](IndicatorParams& p) { p.macdShort = 2; }},
      {"text that is no number reads 0, then clamps", {{1367, "abc"}, {1363, ""}, {1364, "x"}, {1366, "?"}},
       [](IndicatorParams& p) { p.ma1 = 1; p.kdjN = 3; p.kdjM1 = 1; p.bollN = 5; }},
      {"a fraction is cut at the point", {{1362, "7.8"}, {1365, "2.9"}},
       [](IndicatorParams& p) { p.macdMid = 7; p.kdjM2 = 2; }},
      {"upper bounds", {{1367, "500"}, {1368, "500"}, {1369, "500"}, {1361, "500"}, {1363, "500"}, {1366, "500"}},
       [](IndicatorParams& p) { p.ma1 = 100; p.ma2 = 110; p.ma3 = 120; p.macdLong = 120; p.kdjN = 120; p.bollN = 90; }},
      {"MA 100,100,100: each bound sees the field clamped before it", {{1367, "100"}, {1368, "100"}, {1369, "100"}},
       [](IndicatorParams& p) { p.ma1 = 100; p.ma2 = 101; p.ma3 = 102; }},
  };
  for (const Case& c : cases) {
    std::map<int, std::string> edits = TextsOf(IndicatorParams());
    for (const auto& [id, text] : c.edits) edits[id] = text;
    // edits.at throws for an id the form does not have, and the size of asked proves that every
    // edit was requested.
    std::set<int> asked;
    IndicatorParams p;
    p.ma1 = 60;  // whatever the set held before is replaced by what the edits say
    StoreIndicatorEdits(p, [&](int id) {
      asked.insert(id);
      return edits.at(id);
    });
    // The expectation is the defaults with the case's changes applied, matching how the edits were
    // seeded.
    IndicatorParams expected;
    c.expect(expected);
    EXPECT_EQ(p, expected) << c.what;
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(kIndicatorEditCount)) << c.what;
  }
}

}  // namespace
}  // namespace kv
