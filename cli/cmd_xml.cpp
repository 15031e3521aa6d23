// skarvel-cli xml parts|dtd|tree|find: the XML scanner, its DTD tables and the item tree as JSON.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "xml/scanner.h"
#include "xml/tree.h"

namespace cli {
namespace {

using namespace xml;

// One instance is shared by all four verbs: CLI11 writes the parsed values into these fields
// before the chosen verb's callback reads them. Only find uses name and attrs, and native can be
// set by the flag on either level.
struct XmlOptions {
    std::string file;
    bool native = false;
    std::string name;
    std::vector<std::string> attrs;
};

// The table is indexed by the enum's value, so its order must follow the declaration of
// TXmlPartKind. Any value past xpCData prints as "xpNone".
const char* partKindName(TXmlPartKind kind) {
    static const char* const kNames[] = {"xpNone",     "xpDeclaration", "xpComment", "xpInstruction", "xpDocType",
                                         "xpStartTag", "xpEmptyTag",    "xpEndTag",  "xpText",        "xpCData"};
    return kind <= xpCData ? kNames[kind] : "xpNone";
}

// Indexed by the enum's value like partKindName, so the order must match TXMLItemKind. Any value
// past xiInstruction prints as "xiRoot".
const char* itemKindName(TXMLItemKind kind) {
    static const char* const kNames[] = {"xiRoot", "xiElement", "xiComment", "xiInstruction"};
    return kind <= xiInstruction ? kNames[kind] : "xiRoot";
}

// Hands the file to the scanner without a copy: parts and dtd stream over it, no tree is built.
void scanWhole(TXmlParser& scanner, const XmlOptions& options) {
    // Rewind after TakeText sets the scanner at the start of the new text, so the first NextPart
    // call yields the first part.
    scanner.SetNativeDecoding(options.native);
    scanner.TakeText(platform::readWholeFile(options.file));
    scanner.Rewind();
}

// The comma test works because after the opening "[" alone the string has size 1, so the first
// entry gets no comma. Two attributes give [{...},{...}], and origin and type are written as the
// enums' numeric values.
std::string attrsJson(const TAttrList& attrs) {
    std::string out = "[";
    for (const auto& attr : attrs) {
        if (out.size() > 1) out += ',';
        out += "{\"name\":" + jsonString(attr->Name) + ",\"value\":" + jsonString(attr->Value) +
               ",\"origin\":" + std::to_string(attr->ValueOrigin) + ",\"type\":" + std::to_string(attr->DeclaredType) +
               "}";
    }
    return out + "]";
}

// Writes one JSON object per line. The fields depend on the kind: name for tags and instructions,
// text for text, CDATA and instructions, root for the doctype, and attrs for tags, instructions
// and the declaration.
void printParts(const XmlOptions& options) {
    TXmlParser scanner;
    scanWhole(scanner, options);
    while (scanner.NextPart()) {
        const TXmlPartKind kind = scanner.PartKind();
        std::string line = std::string("{\"kind\":\"") + partKindName(kind) + "\"";
        const bool tag = kind == xpStartTag || kind == xpEmptyTag || kind == xpEndTag;
        if (tag || kind == xpInstruction) line += ",\"name\":" + jsonString(scanner.PartName());
        if (kind == xpText || kind == xpCData || kind == xpInstruction)
            line += ",\"text\":" + jsonString(scanner.PartText());
        if (kind == xpDocType) line += ",\"root\":" + jsonString(scanner.DoctypeRoot());
        if (tag || kind == xpInstruction || kind == xpDeclaration)
            line += ",\"attrs\":" + attrsJson(scanner.PartAttrs());
        // DocumentOffset turns the scanner's part positions into offsets in the document.
        line += ",\"begin\":" + std::to_string(scanner.DocumentOffset(scanner.PartBegin()));
        line += ",\"end\":" + std::to_string(scanner.DocumentOffset(scanner.PartEnd())) + "}";
        std::cout << line << '\n';
    }
}

std::string entitiesJson(const TEntityList& entities) {
    std::string out = "[";
    for (const auto& entity : entities) {
        if (out.size() > 1) out += ',';
        out += "{\"name\":" + jsonString(entity->Name) + ",\"value\":" + jsonString(entity->Value) +
               ",\"system\":" + jsonString(entity->SystemLiteral) + ",\"public\":" + jsonString(entity->PubidLiteral) +
               ",\"ndata\":" + jsonString(entity->NDataName) + "}";
    }
    return out + "]";
}

void printDtd(const XmlOptions& options) {
    TXmlParser scanner;
    scanWhole(scanner, options);
    // The empty loop scans every part, so the declaration values and DTD tables read below are
    // complete.
    while (scanner.NextPart()) {
    }
    std::string out = "{\"version\":" + jsonString(scanner.DeclVersion()) +
                      ",\"encoding\":" + jsonString(scanner.DeclEncoding()) +
                      ",\"standalone\":" + (scanner.DeclStandalone() ? "true" : "false") +
                      ",\"doctype_root\":" + jsonString(scanner.DoctypeRoot()) + ",\"elements\":[";
    bool first = true;
    for (const auto& element : scanner.ElementDefs()) {
        if (!first) out += ',';
        first = false;
        out += "{\"name\":" + jsonString(element->Name) + ",\"content_kind\":" + std::to_string(element->ContentKind) +
               ",\"content_model\":" + jsonString(element->ContentModel) + ",\"attrs\":[";
        bool firstAttr = true;
        // An element definition is iterated directly as the list of its attribute definitions.
        for (const auto& def : *element) {
            if (!firstAttr) out += ',';
            firstAttr = false;
            out += "{\"name\":" + jsonString(def->Name) + ",\"default\":" + jsonString(def->Value) +
                   ",\"type_text\":" + jsonString(def->TypeText) + ",\"notations\":" + jsonString(def->NotationList) +
                   ",\"declared_type\":" + std::to_string(def->DeclaredType) +
                   ",\"default_rule\":" + std::to_string(def->DefaultRule) + "}";
        }
        out += "]}";
    }
    out += "],\"general_entities\":" + entitiesJson(scanner.GeneralEntities()) +
           ",\"parameter_entities\":" + entitiesJson(scanner.ParameterEntities()) + ",\"notations\":[";
    first = true;
    for (const auto& notation : scanner.NotationDefs()) {
        if (!first) out += ',';
        first = false;
        // A notation's system literal is held in Value.
        out += "{\"name\":" + jsonString(notation->Name) + ",\"system\":" + jsonString(notation->Value) +
               ",\"public\":" + jsonString(notation->PubidLiteral) + "}";
    }
    std::cout << out << "]}\n";
}

// The opening of an item's object, up to and including the "[" of its "items".
std::string itemHead(const TXMLItem& item) {
    // The object and its items array are both left open. writeTreeJson writes each item's children
    // and then closes it with "]}".
    std::string out = std::string("{\"kind\":\"") + itemKindName(item.Kind) + "\",\"name\":" + jsonString(item.Name) +
                      ",\"content\":" + jsonString(item.Content) + ",\"attrs\":[";
    bool first = true;
    for (const TAttribute& attribute : item.Attributes) {
        if (!first) out += ',';
        first = false;
        out += "[" + jsonString(attribute.Name) + "," + jsonString(attribute.Value) + "]";
    }
    return out + "],\"items\":[";
}

// Writes the tree as JSON as it walks it, without recursion so that deep nesting cannot exhaust
// the stack, and without holding the whole text.
void writeTreeJson(std::ostream& out, const TXMLItem& root) {
    out << itemHead(root);
    // Each entry pairs an item with the index of its next child to write. With a root and two leaf
    // children, the output is root head, then c0 head and "]}", then "," with c1 head and "]}",
    // then "]}" for the root.
    std::vector<std::pair<const TXMLItem*, size_t>> stack{{&root, 0}};
    while (!stack.empty()) {
        // item and index are references into the vector. index is incremented before push_back
        // because push_back may reallocate the vector and leave both references dangling.
        auto& [item, index] = stack.back();
        if (index == item->Items.size()) {
            out << "]}";
            stack.pop_back();
            continue;
        }
        if (index > 0) out << ',';
        const TXMLItem* child = item->Items[index++];
        out << itemHead(*child);
        stack.push_back({child, 0});
    }
}

void printTree(const XmlOptions& options) {
    TQXMLParser parser;
    parser.NativeDecoding = options.native;
    parser.LoadFromFile(options.file);
    // The declaration and the doctype are written as their whole text, not parsed into fields.
    std::cout << "{\"declaration\":" << jsonString(parser.DeclarationText())
              << ",\"doctype\":" << jsonString(parser.DoctypeText()) << ",\"root\":";
    writeTreeJson(std::cout, parser.Root());
    std::cout << "}\n";
}

void printFind(const XmlOptions& options) {
    TQXMLParser parser;
    parser.NativeDecoding = options.native;
    parser.LoadFromFile(options.file);
    const TXMLItem* found = parser.FindElement(options.name);
    // An element that is not found prints JSON null and nothing else.
    if (!found) {
        std::cout << "null\n";
        return;
    }
    std::vector<size_t> path;
    // Climbs from the found element to the root, recording each item's position among its parent's
    // children by pointer comparison. The path is collected leaf first: for child 0 of the root's
    // child 2 it is [0,2], and it is printed reversed as [2,0].
    for (const TXMLItem* item = found; item->Parent; item = item->Parent) {
        const auto& siblings = item->Parent->Items;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == item) path.push_back(i);
    }
    std::string out = "{\"name\":" + jsonString(found->Name) + ",\"path\":[";
    // `i-- > 0` counts down from size-1 to 0 without wrapping the unsigned index. Every entry
    // except index 0 gets a trailing comma.
    for (size_t i = path.size(); i-- > 0;) out += std::to_string(path[i]) + (i ? "," : "");
    out += "],\"values\":{";
    // The values object is keyed by the requested names in the order given, so a name asked for
    // twice appears twice as a key.
    for (size_t i = 0; i < options.attrs.size(); ++i) {
        if (i) out += ',';
        out += jsonString(options.attrs[i]) + ":" + jsonString(found->AttributeValue(options.attrs[i]));
    }
    std::cout << out << "}}\n";
}

}  // namespace

void registerXml(CLI::App& app) {
    // Each callback captures the shared_ptr, which keeps the options alive after this function
    // returns. addVerb captures by reference but is only called here.
    auto options = std::make_shared<XmlOptions>();
    auto* command = app.add_subcommand("xml", "Scan an XML file: its parts, DTD tables, item tree or one element");
    // Exactly one of the four verbs must follow "xml".
    command->require_subcommand(1);
    command->footer("Exit codes: 0 scanned; 1 failure (the file cannot be read, or out of memory); 2 usage error.");
    // The same flag is added to each verb and bound to the same bool, so --native may stand before
    // or after the verb name.
    command->add_flag("--native", options->native, "Decode text to UTF-8 (Windows-1251 where it is not UTF-8)");

    auto addVerb = [&](const char* name, const char* help) {
        auto* verb = command->add_subcommand(name, help);
        verb->add_flag("--native", options->native, "Decode text to UTF-8 (Windows-1251 where it is not UTF-8)");
        verb->add_option("FILE", options->file, "The XML file")->required();
        return verb;
    };
    addVerb("parts", "One JSON line per part")->callback([options] { printParts(*options); });
    addVerb("dtd", "The document properties and the DTD tables")->callback([options] { printDtd(*options); });
    addVerb("tree", "The item tree")->callback([options] { printTree(*options); });
    auto* find = addVerb("find", "The first element of a name, and the values of attributes");
    find->add_option("NAME", options->name, "Element name (letter case ignored)")->required();
    find->add_option("ATTR", options->attrs, "Attribute names");
    find->callback([options] { printFind(*options); });
}

}  // namespace cli
