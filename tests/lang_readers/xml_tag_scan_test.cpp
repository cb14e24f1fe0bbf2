// The scans of a document's raw text for tags with more attributes than allowed and for the
// text of an empty document, and the line and column of a place in a text.

#include "lang/readers/xml_tag_scan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Checks three text scans through gtest value-parameterised suites: the search for the first tag
// with more attributes than a limit, the test for a document with no element, and the conversion
// of a byte offset to a line and column. Each suite pairs a table of named cases with a PrintTo
// that prints only the name and a generator that uses that name as the test name. Expected offsets
// in the tag scan are built from the fixed pad prefix and the lengths of generated tags, so they
// stay right when the case strings change.
constexpr size_t none = std::string::npos;

// A tag named name with count attributes a0="v", a1="v", ... written with the quote.
std::string tagWith(const std::string& name, int count, char quote = '"')
{
    // Example: tagWith("b", 2) gives <b a0="v" a1="v">, 17 characters: 2 for "<b", 7 per attribute
    // and 1 for ">". From k = 10 on, each attribute is one character longer.
    std::string tag = "<" + name;
    for (int k = 0; k < count; ++k) {
        tag += " a" + std::to_string(k) + "=" + quote + "v" + quote;
    }
    return tag + ">";
}

struct ScanCase
{
    const char* name;
    std::string xml;
    // A byte offset into xml, compared with the scan's return value, which is npos when no tag is
    // crowded.
    size_t found;  // offset of the crowded tag's "<", or none
};

// Found by argument-dependent lookup, this keeps failure output to the case name instead of the
// whole xml text.
void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }

class TagScan : public ::testing::TestWithParam<ScanCase>
{};

// Limit 3 throughout: a fourth quoted value in one tag is one too many.
TEST_P(TagScan, FindsTheFirstTagWithMoreAttributesThanTheLimit)
{
    // The limit 3 is the same for every row, so each row's found assumes a fourth quoted value
    // crowds a tag.
    EXPECT_EQ(VELK::findTagWithMoreAttributes(GetParam().xml, 3), GetParam().found);
}

// With pad first, a crowded tag right after it starts at offset 5. In SecondTagCrowded, the second
// tag starts at 5 + 17 = 22.
const std::string pad = "<nta>";  // 5 characters before the tag under test

// The name generator makes each case's name its test name, so names must be unique and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    XmlTagScan, TagScan,
    ::testing::Values(
        ScanCase{"AtTheLimit", pad + tagWith("location", 3) + "</location></nta>", none},
        ScanCase{"OnePastTheLimit", pad + tagWith("location", 4) + "</location></nta>", 5},
        ScanCase{"EmptyElementPastTheLimit", pad + "<nail a='1' b='2' c='3' d='4'/></nta>", 5},
        ScanCase{"SingleQuotes", pad + tagWith("label", 4, '\'') + "</label>", 5},
        ScanCase{"CountedPerTag", pad + tagWith("a", 3) + tagWith("b", 3) + tagWith("c", 3), none},
        ScanCase{"SecondTagCrowded", pad + tagWith("a", 2) + tagWith("b", 4), 5 + tagWith("a", 2).size()},
        ScanCase{"GreaterThanInsideAValue", pad + "<a x='>' y='>' z='>' w='>'/>", 5},
        ScanCase{"OtherQuoteInsideAValue", pad + "<a x=\"'''''\"/>", none},
        ScanCase{"QuotesInText", pad + "<declaration>\"1\" \"2\" \"3\" \"4\" '5'</declaration>", none},
        ScanCase{"QuotesInComment", pad + "<!-- <a b='1' c='2' d='3' e='4'> -->", none},
        ScanCase{"QuotesInCdata", pad + "<![CDATA[ <a b='1' c='2' d='3' e='4'> ]]>", none},
        ScanCase{"QuotesInProcessingInstruction", "<?xml version='1.0' encoding='utf-8' a='b' c='d'?><nta/>",
                 none},
        ScanCase{"QuotesInDoctypeSubset",
                 "<!DOCTYPE nta [ <!-- '> --> <!ATTLIST nta a CDATA '1' b CDATA '2' c CDATA '3' d CDATA '4'> ]>"
                 "<nta/>",
                 none},
        ScanCase{"TagAfterDoctype", "<!DOCTYPE nta PUBLIC 'a' 'b'>" + tagWith("nta", 4), 29},
        ScanCase{"UnclosedValue", pad + "<a b='1' c='2' d='3", none},
        ScanCase{"UnclosedComment", pad + "<!-- <a b='1' c='2' d='3' e='4'>", none}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

struct EmptyCase
{
    const char* name;
    std::string xml;
    bool empty;
};

void PrintTo(const EmptyCase& row, std::ostream* out) { *out << row.name; }

class EmptyScan : public ::testing::TestWithParam<EmptyCase>
{};

TEST_P(EmptyScan, TellsTheTextOfAnEmptyDocument)
{
    // empty is true only for text with no element, CDATA, DOCTYPE or non-declaration processing
    // instruction, as the rows show.
    EXPECT_EQ(VELK::holdsOnlyBlanksDeclarationAndComments(GetParam().xml), GetParam().empty);
}

INSTANTIATE_TEST_SUITE_P(
    XmlTagScan, EmptyScan,
    ::testing::Values(EmptyCase{"Nothing", "", true}, EmptyCase{"BlankLines", "\n \t\r\n\n", true},
                      EmptyCase{"DeclarationAndComments",
                                "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- <nta> -->\n", true},
                      EmptyCase{"FormFeedIsNoXmlBlank", "\f", false},
                      EmptyCase{"DeclarationNotAtTheStart", "<!-- c --><?xml version='1.0'?>", false},
                      EmptyCase{"ProcessingInstruction", "<?xml-model href='m'?>", false},
                      EmptyCase{"UnterminatedComment", "<!-- ", false},
                      EmptyCase{"CommentOfItsOpeningOnly", "<!-->", false},
                      EmptyCase{"DoctypeWithSubset", "<!DOCTYPE nta [ <!ELEMENT nta ANY> ]>", false},
                      EmptyCase{"CdataOnly", "<![CDATA[<nta>]]>", false},
                      EmptyCase{"TextWithoutTags", "modelCheck", false},
                      EmptyCase{"RootAfterProlog", "<?xml version='1.0'?>\n<!-- c -->\n<nta/>", false}),
    [](const ::testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

struct PointCase
{
    const char* name;
    std::string text;
    // A byte offset into text, which may fall inside a line break.
    size_t offset;
    int line;
    int column;
};

void PrintTo(const PointCase& row, std::ostream* out) { *out << row.name; }

class TextPoint : public ::testing::TestWithParam<PointCase>
{};

TEST_P(TextPoint, CountsLinesAndCharacters)
{
    // Only line and column are checked; any other field of the result is ignored.
    const VELK::TextPoint point = VELK::textPoint(GetParam().text, GetParam().offset);
    EXPECT_EQ(point.line, GetParam().line);
    EXPECT_EQ(point.column, GetParam().column);
}

INSTANTIATE_TEST_SUITE_P(XmlTagScan, TextPoint,
                         ::testing::Values(PointCase{"Start", "<nta>", 0, 1, 1},
                                           PointCase{"FirstLine", "<nta><a>", 5, 1, 6},
                                           PointCase{"AfterLineBreaks", "<nta>\n\n  <a>", 9, 3, 3},
                                           PointCase{"AtALineBreak", "<nta>\n<a>", 5, 1, 6},
                                           PointCase{"MultiByteCharactersCountOnce", "\xc3\xa9\xe2\x82\xac<a>", 5, 1,
                                                     3}),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return info.param.name; });

}  // namespace
