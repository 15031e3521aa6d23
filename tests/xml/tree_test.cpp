// The item tree: building, searching, attribute lookup, case folding and loading files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "xml/casefold.h"
#include "xml/tree.h"

namespace {

using xml::TQXMLParser;
using xml::TXMLItem;

// Reads the file byte for byte; a file that cannot be opened yields an empty string rather than an
// error.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(SKARVEL_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Element names (and comment/instruction markers) of a subtree in pre-order, with nesting.
std::string shape(const TXMLItem& item) {
    std::string out;
    for (const auto& child : item.Items) {
        if (!out.empty()) out += ' ';
        const std::string name(child->Name);
        // Comments get "#" and instructions "?" before their Name, so "<!--wallpaper-->" shows as
        // "#wallpaper".
        out += child->Kind == xml::xiComment ? "#" + name : child->Kind == xml::xiInstruction ? "?" + name : name;
        // Content follows "=" and children follow in parentheses, so "<a>x<b/>y</a>" gives
        // "a=x(b=y)".
        if (!child->Content.empty()) out += "=" + std::string(child->Content);
        if (!child->Items.empty()) out += "(" + shape(*child) + ")";
    }
    return out;
}

// Each call uses a fresh parser, so rows cannot affect one another.
std::string treeOf(const std::string& text) {
    TQXMLParser parser;
    parser.LoadFromText(text);
    return shape(parser.Root());
}

TEST(Tree, Descriptor) {
    TQXMLParser parser;
    parser.LoadFromFile(std::string(SKARVEL_TEST_DATA) + "/descriptor.xml");
    // The declaration and the doctype are kept as texts, not as items, so Root ends up with one
    // item.
    EXPECT_EQ(parser.DeclarationText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(parser.DoctypeText(), "<!DOCTYPE theme PUBLIC \"-//NOKIA//DTD THEME 1.1//EN\" \"theme.dtd\">");
    ASSERT_EQ(parser.Root().Items.size(), 1u);
    const TXMLItem& theme = *parser.Root().Items[0];
    EXPECT_EQ(theme.Kind, xml::xiElement);
    EXPECT_EQ(theme.Parent, &parser.Root());
    EXPECT_EQ(shape(parser.Root()), "theme(wallpaper screensaver ringtone colorscheme icon background)");
    // Index 4 is icon in the shape checked above.
    const TXMLItem& icon = *theme.Items[4];
    // Attributes are stored sorted by name, not in source order.
    ASSERT_EQ(icon.Attributes.size(), 3u);
    EXPECT_EQ(icon.Attributes[0].Name, "item_id");
    EXPECT_EQ(icon.Attributes[1].Name, "size");
    EXPECT_EQ(icon.Attributes[2].Name, "src");
    // Both the element name and the attribute name are matched without regard to case.
    EXPECT_EQ(parser.FindElement("RINGTONE")->AttributeValue("Src"), "Nokia tune.aac");
    // The parser keeps the whole file text, so spans into it stay valid.
    EXPECT_EQ(parser.SourceText(), readFixture("descriptor.xml"));
}

struct TreeCase {
    const char* name;
    std::string input;
    std::string shape;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// Text goes to the item opened or closed last, and later text at the same level replaces it. Any
// end tag closes the innermost open element, whatever its name. An end tag at top level ends the
// document, so "<b/>" after "</x>" is dropped. Elements still open at the end are closed there. In
// LongTextsReplaced, e first gets "&" plus 70 x, then the CDATA of 70 y replaces it.
const std::vector<TreeCase> kTreeCases = {
    {"TextGoesToLastItem", "<a>x<b/>y</a>", "a=x(b=y)"},
    {"TextAfterEndTagReplacesContent", "<a><b>x</b>tail</a>", "a(b=tail)"},
    {"AnyEndTagClosesInnermost", "<a><b></a><c/>", "a(b c)"},
    {"TopLevelEndTagEndsDocument", "<a/></x><b/>", "a"},
    {"MissingEndTagsCloseAtEnd", "<a><b><c>", "a(b(c))"},
    {"CommentsAndInstructions", "<!----><!--wallpaper--><?t a b ?><a/>", "# #wallpaper ?t  a b  a"},
    {"CDataIsContent", "<a><![CDATA[ x ]]></a>", "a= x "},
    {"TopLevelTextBeforeAnyItemDropped", "text<a/>", "a"},
    {"EmptyText", "", ""},
    // Later texts at the same level replace long and short decoded texts, shared or not.
    {"LongTextsReplaced",
     "<r><e/>&amp;" + std::string(70, 'x') + "<![CDATA[" + std::string(70, 'y') + "]]><f/>&amp;" +
         std::string(70, 'w') + "</r>",
     "r(e=" + std::string(70, 'y') + " f=&" + std::string(70, 'w') + ")"},
    {"SharedShortTextReplacedInOneItem", "<r><b/>&amp;<c/>&amp;<![CDATA[" + std::string(70, 'z') + "]]><d/>&amp;</r>",
     "r(b=& c=" + std::string(70, 'z') + " d=&)"},
};

class TreeTable : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeTable, Shape) { EXPECT_EQ(treeOf(GetParam().input), GetParam().shape); }

INSTANTIATE_TEST_SUITE_P(Tree, TreeTable, testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// FindElement searches in pre-order, ignores case, and skips comments and instructions even when
// their text matches the name.
TEST(Tree, FindElementInPreOrder) {
    struct Case {
        std::string text;
        const char* name;
        // In "0.0.0" the nested theme is found before its later sibling because children are
        // searched before the next sibling.
        std::string expected;  // path of indices, or "none"
    } cases[] = {
        {"<themes><!--c--><theme/></themes>", "theme", "0.1"},
        {"<a><b><theme k='1'/></b><theme k='2'/></a>", "THEME", "0.0.0"},
        {"<!--theme--><a/>", "theme", "none"},
        {"<?theme x?><a/>", "theme", "none"},
        {"", "theme", "none"},
        {" \n\t ", "theme", "none"},
    };
    for (const Case& c : cases) {
        TQXMLParser parser;
        parser.LoadFromText(c.text);
        const TXMLItem* found = parser.FindElement(c.name);
        std::string path = "none";
        if (found) {
            path.clear();
            // Walks Parent links up to Root, whose Parent is null, prepending each item's index
            // among its siblings.
            for (const TXMLItem* item = found; item->Parent; item = item->Parent) {
                const auto& siblings = item->Parent->Items;
                for (size_t i = 0; i < siblings.size(); ++i)
                    if (siblings[i] == item) path = std::to_string(i) + (path.empty() ? "" : "." + path);
            }
        }
        EXPECT_EQ(path, c.expected) << c.text;
    }
}

TEST(Tree, AttributeValue) {
    TQXMLParser parser;
    // The names sort as "SRC", "src", "src", and lookup returns the first match ignoring case, so
    // the answer is "3".
    parser.LoadFromText("<a src='1' src='2' SRC='3'/><b/>");
    const TXMLItem* a = parser.FindElement("a");
    EXPECT_EQ(a->AttributeValue("src"), "3");  // "SRC" sorts first
    EXPECT_EQ(a->AttributeValue("color"), "");
    parser.LoadFromText("<a src='1' src='2'/>");
    // Among repeated names the one written later sorts first, so the answer is "2".
    EXPECT_EQ(parser.FindElement("a")->AttributeValue("SRC"), "2");  // the value written last
    EXPECT_EQ(parser.FindElement("a")->AttributeValue(""), "");
}

// Names and values that the source holds as they are point into it; expanded, decoded and
// defaulted ones are the parser's own copies. None depends on the scanner once the tree is built.
TEST(Tree, TextsAreSlicesOfTheSourceOrOwnCopies) {
    TQXMLParser parser;
    parser.LoadFromText(
        "<!DOCTYPE r [<!ENTITY e 'expanded'><!ENTITY el '<b x=\"in entity\">&e;</b>'>"
        "<!ATTLIST r d CDATA 'defaulted'>]>"
        "<r plain='as written' ent='&e; value'>&el;<c>text &amp; more</c>tail</r>");
    // Another document in the scanner frees the entity texts and overwrites the current part.
    parser.Scanner().AssignText("<other plain='x' b='y'>z</other>");
    while (parser.Scanner().NextPart()) {
    }
    // Reads Attributes directly, with exact name matching, so that the string_view itself can be
    // checked; "(none)" marks a missing name.
    auto value = [](const TXMLItem& item, std::string_view name) {
        for (const xml::TAttribute& attribute : item.Attributes)
            if (attribute.Name == name) return attribute.Value;
        return std::string_view("(none)");
    };
    // Tests whether a view lies inside the SourceText buffer by comparing addresses.
    auto inSource = [&](std::string_view text) {
        const auto begin = reinterpret_cast<std::uintptr_t>(parser.SourceText().data());
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        return at >= begin && at + text.size() <= begin + parser.SourceText().size();
    };
    const TXMLItem& r = *parser.FindElement("r");
    const TXMLItem& b = *parser.FindElement("b");
    const TXMLItem& c = *parser.FindElement("c");
    EXPECT_EQ(value(r, "plain"), "as written");
    // The reference is expanded into a new string, and d comes from the ATTLIST default, so
    // neither can point into the source.
    EXPECT_EQ(value(r, "ent"), "expanded value");
    EXPECT_EQ(value(r, "d"), "defaulted");
    EXPECT_EQ(b.Name, "b");
    EXPECT_EQ(value(b, "x"), "in entity");
    // b and its attribute come from the entity text, so even its Name is a copy.
    EXPECT_EQ(b.Content, "expanded");
    // "tail" replaces "text & more", as in TextAfterEndTagReplacesContent.
    EXPECT_EQ(c.Content, "tail");
    EXPECT_EQ(shape(r), "b=expanded c=tail");
    for (std::string_view slice : {r.Name, value(r, "plain"), c.Name, c.Content}) EXPECT_TRUE(inSource(slice)) << slice;
    for (std::string_view copy : {value(r, "ent"), value(r, "d"), b.Name, value(b, "x"), b.Content})
        EXPECT_FALSE(inSource(copy)) << copy;
}

// Bytes that are not valid UTF-8 are compared through the Windows-1251 upper-case table.
TEST(Tree, SameTextNoCase) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"wallpaper", "WallPaper", true},
        {"\xB8", "\xA8", true},
        {"\xE9", "\xC9", true},
        {"", "", true},
        {"a", "", false},
        {"ab", "abc", false},
        {"\xBF", "\xAF", true},
        {"\x83", "\x81", true},
    };
    for (const Case& c : cases) EXPECT_EQ(xml::SameTextNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    // The loop checks that 0xB5 equals no other single byte.
    for (int b = 0; b < 256; ++b) {
        if (b == 0xB5) continue;
        EXPECT_FALSE(xml::SameTextNoCase("\xB5", std::string(1, static_cast<char>(b)))) << b;
    }
    // Valid UTF-8 on both sides: Unicode simple case folding, whatever the byte lengths.
    const Case unicode[] = {
        {"\xD0\x81", "\xD1\x91", true},   // Ё ё
        {"\xD0\x81", "\xD0\x83", false},  // Ё Ѓ (equal through the Windows-1251 table)
        {"\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E.PNG", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.png", true},  // ФОТО фото
        {"STRA\xE1\xBA\x9E"
         "E",
         "stra\xC3\x9F"
         "e",
         true},                          // ẞ folds to ß
        {"\xE2\x84\xAA", "k", true},     // the Kelvin sign folds to k
        {"\xC3\xA9", "\xC3\x89", true},  // é É
        {"\xC3\xA9", "e", false},
    };
    for (const Case& c : unicode) EXPECT_EQ(xml::SameTextNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    // Counts the entries of the table that map a byte to a different byte, so any change to the
    // table shows up here.
    int differing = 0;
    for (int b = 0; b < 256; ++b) differing += platform::kWin1251Upper[b] != b;
    EXPECT_EQ(differing, 73);
}

TEST(Tree, TenThousandNestedStartTags) {
    std::string text;
    // Start tags that are never closed give 10,000 levels, all closed at the end.
    for (int i = 0; i < 10000; ++i) text += "<e" + std::to_string(i) + ">";
    TQXMLParser parser;
    parser.LoadFromText(text);
    const TXMLItem* item = &parser.Root();
    int depth = 0;
    // The depth counts from Root, so the innermost element is at 10,000.
    while (!item->Items.empty()) {
        item = item->Items[0];
        ++depth;
    }
    EXPECT_EQ(depth, 10000);
    // The pre-order search reaches the innermost element without failing on the depth.
    EXPECT_EQ(parser.FindElement("e9999"), item);
    parser.Clear();
    EXPECT_TRUE(parser.Root().Items.empty());
}

TEST(Tree, NativeDecodingKeepsCyrillicFileNames) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme><wallpaper src=\"\xCC\xEE\xE9.jpg\"/>"
        "<background src=\"\xD0\x9C.jpg\"/></theme>\n";
    TQXMLParser parser;
    parser.LoadFromText(text);
    // Windows-1252 decoding reads E9 2E 6A as one three-byte sequence: the name is lost.
    EXPECT_EQ(parser.FindElement("wallpaper")->AttributeValue("src"), "\xBF\xBFpg");
    // Takes effect at the next load, which replaces the whole tree.
    parser.NativeDecoding = true;
    parser.LoadFromText(text);
    EXPECT_EQ(parser.FindElement("wallpaper")->AttributeValue("src"), "\xD0\x9C\xD0\xBE\xD0\xB9.jpg");
    EXPECT_EQ(parser.FindElement("background")->AttributeValue("src"), "\xD0\x9C.jpg");
}

TEST(Tree, LoadFromFileErrorsLeaveAnEmptyTree) {
    TQXMLParser parser;
    parser.LoadFromText("<a/>");
    const std::string missing = testing::TempDir() + "/skarvel-no-such-file.xml";
    try {
        parser.LoadFromFile(missing);
        FAIL() << "no error";
    } catch (const platform::EFOpenError& e) {
        // The message names the path exactly as it was given.
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing);
    }
    // The failed load also discards the tree and the source of the earlier successful load.
    EXPECT_TRUE(parser.Root().Items.empty());
    EXPECT_TRUE(parser.SourceText().empty());
    EXPECT_THROW(parser.LoadFromFile(testing::TempDir()), platform::EFOpenError);  // a folder

    // A zero byte ends what the scanner sees; the source text keeps the whole file.
    const std::string withZero = testing::TempDir() + "/skarvel-zero.xml";
    {
        std::ofstream out(withZero, std::ios::binary);
        // Nine bytes with the zero in the middle; the tree stops at the zero while SourceText
        // keeps all nine.
        out << std::string("<a/>\0<b/>", 9);
    }
    parser.LoadFromFile(withZero);
    EXPECT_EQ(parser.SourceText().size(), 9u);
    EXPECT_EQ(shape(parser.Root()), "a");
    std::remove(withZero.c_str());
}

}  // namespace
