// The scanner: part kinds, names, attribute lists, references, normalisation and decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "part_format.h"
#include "xml/decode.h"
#include "xml/scanner.h"

namespace {

using xmltest::scanAll;

// One row of the scanner table: the text to scan and the parts scanAll reports for it, in scanning
// order; name also becomes the gtest test name.
struct ScanCase {
    const char* name;
    std::string input;
    std::vector<std::string> parts;
};

// Lets gtest print a failing parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// The UTF-8 declaration that many inputs start with; kDeclParts is the part the scanner reports
// for it.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kDeclParts = "D{encoding=UTF-8,version=1.0}";

const std::vector<ScanCase> kScanCases = {
    {"Descriptor",
     kDecl + "\n<!DOCTYPE theme PUBLIC \"-//NOKIA//DTD THEME 1.1//EN\" \"theme.dtd\">\n"
             "<theme name=\"New Theme\" version=\"1.1\">\n"
             "  <wallpaper   src=\"wall.jpg\"/>\n"
             "  <icon src=\"c.png\" item_id=\"callregister\" size=\"large\"/>\n"
             "</theme>\n",
     {kDeclParts, "Y:theme", "S:theme{name=New Theme,version=1.1}", "M:wallpaper{src=wall.jpg}",
      "M:icon{item_id=callregister,size=large,src=c.png}", "E:theme{}"}},
    {"RepeatedAttributeLaterFirst", "<a x='1' x=\"2\">", {"S:a{x=2,x=1}"}},
    {"AttributesInNameOrder", "<a c='3' b='2' a='1' B='0'>", {"S:a{B=0,a=1,b=2,c=3}"}},
    {"UnquotedValueSkipped", "<a b=1>", {"S:a{}"}},
    {"UnquotedValueTakesNextLiteral", "<a b=1 c='2'>", {"S:a{b=2}"}},
    {"NameWithoutEqualsTakesLaterLiteral", "<a x y='1'>", {"S:a{x=1}"}},
    {"EmptyTagForms", "<a/><a /></a/>", {"M:a{}", "M:a{}", "M:a{}"}},
    {"TextNormalised", "<a>  a \r\n b  </a>", {"S:a{}", "T:a b", "E:a{}"}},
    {"WhiteSpaceTextNotReported", "<a> \t\r\n </a>", {"S:a{}", "E:a{}"}},
    {"CDataKeepsWhiteSpace", "<a><![CDATA[  ]]></a>", {"S:a{}", "X:  ", "E:a{}"}},
    {"CDataUnterminated", "<![CDATA[ab<c>", {"X:ab<c>"}},
    {"CharacterReferencesInText", "<a>&#65;&#x41;&#xZZ;&#321;&foo;</a>", {"S:a{}", "T:AA Afoo", "E:a{}"}},
    {"AmpersandWithoutSemicolonDropped", "<r>a & b", {"S:r{}", "T:a b"}},
    {"AmpersandSwallowsMarkup", "<r>a & b <c/>;<d/>", {"S:r{}", "T:a b <c/>", "M:d{}"}},
    {"PredefinedEntities", "<a>&lt;&gt;&amp;&apos;&quot;&LT;</a>", {"S:a{}", "T:<>&'\"LT", "E:a{}"}},
    {"ReferencesInValues",
     "<a v='&#xZZ;' w='&foo;' x='&amp;lt;' y='&amp;#65;' z='a&amp'>",
     {"S:a{v=\\x00,w=&foo;,x=&lt;,y=A,z=a&amp}"}},
    {"WhiteSpaceInCDataValueBecomesSpaces", "<a v=' x\t\r\ny '>", {"S:a{v= x   y }"}},
    {"StylesheetReadAsDeclaration", "<?xml-stylesheet href=\"s.xsl\"?><a/>", {"D{}", "M:a{}"}},
    {"Instruction", "<?t a b ?>", {"I:t| a b {}"}},
    {"InstructionPseudoAttributes", "<?t k='v'?>", {"I:t| k='v'{k=v}"}},
    {"LoneLessThan", "<", {"S:{}"}},
    {"LoneEndTagOpener", "</", {"E:{}"}},
    {"LoneInstructionOpener", "<?", {"I:|{}"}},
    {"UnterminatedTag", "<a b='1", {"S:a{b=1}"}},
    {"UnterminatedComment", "<!-- x", {"C"}},
    {"CommentThenText", "<!-- a -- b -->x", {"C", "T:x"}},
    {"EndTagKeepsAttributesAsWritten", "</a b='&amp;'>", {"E:a{b=&amp;}"}},
    {"ZeroEndsTheText", std::string("<a/>\0<b/>", 9), {"M:a{}"}},
    {"EmptyText", "", {}},
};

class ScanTable : public testing::TestWithParam<ScanCase> {};

// Compares the whole list, so a missing, extra or reordered part fails the row.
TEST_P(ScanTable, Parts) { EXPECT_EQ(scanAll(GetParam().input), GetParam().parts); }

// Row names must be valid gtest identifiers (letters, digits, underscores), which is why they are
// written in camel case.
INSTANTIATE_TEST_SUITE_P(Scanner, ScanTable, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Decoding of text and values under the declared encoding.
struct DecodeCase {
    const char* name;
    std::string prolog;  // declaration or nothing
    std::string bytes;   // written in a value and in text
    std::string value;   // expected value
    std::string text;    // expected text
};

// Prints the row name on failure, as for ScanCase.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// With kDecl, the bytes are converted to one byte each, and a sequence that cannot be converted
// becomes the same substitute byte seen in LoneContinuationByte. A truncated lead stops
// conversion: "a\xF0z" keeps only "a" plus the substitute, and the z is lost. A four-byte lead
// consumes four bytes, so one substitute is followed by "z". Only the exact name "UTF-8" or a
// missing encoding turns decoding on.
const std::vector<DecodeCase> kDecodeCases = {
    {"AsciiUnchanged", kDecl, "abc", "abc", "abc"},
    {"TwoByteSequence", kDecl, "\xC3\xA9", "\xE9", "\xE9"},
    {"EuroSign", kDecl, "\xE2\x82\xAC", "\x80", "\x80"},
    {"RawWindows1251Garbled", kDecl, "\xCC\xEE\xE9", "\xBF\xBF", "\xBF\xBF"},
    {"OverlongAccepted", kDecl, "\xC1\x80", "@", "@"},
    {"CyrillicNotInCodePage", kDecl, "\xD0\x9C", "\xBF", "\xBF"},
    {"UndefinedPositionKept", kDecl, "\xC2\x81", "\x81", "\x81"},
    {"LoneContinuationByte", kDecl, "a\x80z", "a\xBFz", "a\xBFz"},
    {"FourByteLeadConsumesFour", kDecl, "\xF0\x9F\x98\x80z", "\xBFz", "\xBFz"},
    {"TruncatedLeadEndsConversion", kDecl, "a\xF0z", "a\xBF", "a\xBF"},
    {"NoDeclarationNotDecoded", "", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
    {"DeclarationWithoutEncoding", "<?xml version='1.0'?>", "\xC3\xA9", "\xE9", "\xE9"},
    {"LowerCaseNameNotDecoded", "<?xml version='1.0' encoding='utf-8'?>", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
    {"OtherEncodingNotDecoded", "<?xml version='1.0' encoding='windows-1251'?>", "\xCC", "\xCC", "\xCC"},
    {"CharacterReferenceDecodedOnlyInValue", kDecl, "&#233;", "\xBF", "\xE9"},
};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, ValueAndText) {
    const DecodeCase& c = GetParam();
    xml::TXmlParser scanner;
    // Puts the same bytes in attribute v and in the element's text, so one document checks both
    // paths.
    scanner.AssignText(c.prolog + "<a v='" + c.bytes + "'>" + c.bytes + "</a>");
    scanner.Rewind();
    // Skips the declaration, if there is one, and stops at the first start tag; the part after it
    // is the text.
    while (scanner.NextPart() && scanner.PartKind() != xml::xpStartTag) {
    }
    EXPECT_EQ(xmltest::visible(scanner.AttributeValue("v")), xmltest::visible(c.value));
    ASSERT_TRUE(scanner.NextPart());
    EXPECT_EQ(xmltest::visible(scanner.PartText()), xmltest::visible(c.text));
}

INSTANTIATE_TEST_SUITE_P(Scanner, DecodeTable, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, DeclarationInsideAnEntityHoldsUntilItsTextEnds) {
    // The text after the reference is decoded as the document declares, whether the other
    // encoding was declared in e itself or in an entity that e refers to.
    const std::string other = "<?xml version='1.0' encoding='windows-1251'?>";
    // In the first row, e's own bytes follow its windows-1251 declaration and stay raw; only the
    // bytes after &e; are decoded, giving "\xC3\xA9\xE9". In the second row the declaration sits
    // in d and ends with d's text, so e's own bytes are decoded too, giving "\xE9\xE9".
    const struct {
        std::string entities;
        std::string text;
    } cases[] = {
        {"<!ENTITY e \"" + other + "\xC3\xA9\">", "\xC3\xA9\xE9"},
        {"<!ENTITY d \"" + other + "\"><!ENTITY e \"&d;\xC3\xA9\">", "\xE9\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entities);
        xml::TXmlParser scanner;
        scanner.AssignText(kDecl + "<!DOCTYPE a [" + c.entities + "]><a>&e;\xC3\xA9</a>");
        scanner.Rewind();
        std::string text;
        // Text can arrive in several parts around the reference, so all text parts are joined
        // before comparing.
        while (scanner.NextPart())
            if (scanner.PartKind() == xml::xpText) text += scanner.PartText();
        EXPECT_EQ(xmltest::visible(text), xmltest::visible(c.text));
        // Once the entity texts end, the encoding in force is the document's again.
        EXPECT_EQ(scanner.CurrentEncoding(), "UTF-8");
    }
}

TEST(Scanner, NativeDecodingKeepsUtf8AndConvertsWindows1251) {
    xml::TXmlParser scanner;
    // Must be set before AssignText and Rewind so that the whole scan uses it.
    scanner.SetNativeDecoding(true);
    scanner.AssignText(kDecl + "<a v='\xCC\xEE\xE9' w='\xC3\xA9'>\xCC\xEE\xE9&amp;\xE2\x82\xAC</a>");
    scanner.Rewind();
    // The first part is the declaration and the second is the start tag, whose attributes are read
    // next.
    scanner.NextPart();
    scanner.NextPart();
    EXPECT_EQ(scanner.AttributeValue("v"), "\xD0\x9C\xD0\xBE\xD0\xB9");
    EXPECT_EQ(scanner.AttributeValue("w"), "\xC3\xA9");
    scanner.NextPart();
    // The choice between keeping and converting is made separately for each run between
    // references: the run before &amp; is converted, and the UTF-8 run after it is kept.
    EXPECT_EQ(scanner.PartText(), "\xD0\x9C\xD0\xBE\xD0\xB9&\xE2\x82\xAC");  // runs end at references
}

TEST(Scanner, PositionsAndEnd) {
    xml::TXmlParser scanner;
    scanner.AssignText("<a> x </a>");
    scanner.Rewind();
    const struct {
        xml::TXmlPartKind kind;
        long long begin, end;
    } expected[] = {{xml::xpStartTag, 0, 2}, {xml::xpText, 3, 5}, {xml::xpEndTag, 6, 9}};
    for (const auto& e : expected) {
        ASSERT_TRUE(scanner.NextPart());
        EXPECT_EQ(scanner.PartKind(), e.kind);
        EXPECT_EQ(scanner.DocumentOffset(scanner.PartBegin()), e.begin);
        EXPECT_EQ(scanner.DocumentOffset(scanner.PartEnd()), e.end);
    }
    // Past the end, NextPart keeps returning false, and PartBegin rests at the text length, 10.
    EXPECT_FALSE(scanner.NextPart());
    EXPECT_FALSE(scanner.NextPart());
    EXPECT_EQ(scanner.DocumentOffset(scanner.PartBegin()), 10);

    // Rewind scans the same text again.
    scanner.Rewind();
    // After Rewind no part is current until NextPart is called.
    EXPECT_EQ(scanner.PartKind(), xml::xpNone);
    ASSERT_TRUE(scanner.NextPart());
    EXPECT_EQ(scanner.PartName(), "a");
}

TEST(Scanner, DeclarationSetsDocumentProperties) {
    xml::TXmlParser scanner;
    scanner.AssignText("<?xml version='1.1' encoding='UTF-8' standalone='yes'?><a/>");
    scanner.Rewind();
    ASSERT_TRUE(scanner.NextPart());
    EXPECT_EQ(scanner.DeclVersion(), "1.1");
    EXPECT_EQ(scanner.DeclEncoding(), "UTF-8");
    EXPECT_TRUE(scanner.DeclStandalone());
    // PartSource is the part exactly as written, quotes included.
    EXPECT_EQ(scanner.PartSource(), "<?xml version='1.1' encoding='UTF-8' standalone='yes'?>");

    // A new text forgets the old declaration and its encoding.
    scanner.AssignText("<a>\xC3\xA9</a>");
    scanner.Rewind();
    EXPECT_EQ(scanner.DeclVersion(), "");
    scanner.NextPart();
    scanner.NextPart();
    EXPECT_EQ(scanner.PartText(), "\xC3\xA9");
}

TEST(Scanner, CharacterReferenceNumbers) {
    using xml::characterReferenceByte;
    // The arguments are the digits, whether they are hex, and the fallback. The value is taken mod
    // 256, so 321 gives 321 - 256 = 65. An empty string, a sign, a leading space or a non-hex
    // digit gives the fallback.
    EXPECT_EQ(characterReferenceByte("65", false, 32), 65);
    EXPECT_EQ(characterReferenceByte("321", false, 32), 0x41);
    EXPECT_EQ(characterReferenceByte("4a", true, 0), 0x4A);
    EXPECT_EQ(characterReferenceByte("99999999999999999999", false, 32), 0xFF);  // 99999999999999999999 mod 256
    EXPECT_EQ(characterReferenceByte("", false, 32), 32);
    EXPECT_EQ(characterReferenceByte("-1", false, 32), 32);
    EXPECT_EQ(characterReferenceByte(" 1", false, 32), 32);
    EXPECT_EQ(characterReferenceByte("G", true, 0), 0);
}

}  // namespace
