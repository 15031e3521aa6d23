#pragma once
// The XML item tree: TQXMLParser reads a whole file, scans it once with TXmlParser and builds a tree
// of TXMLItem objects (elements with their attributes, comments, processing instructions) under an
// empty root. Malformed XML raises nothing: missing end tags close at the end of the text, and any
// end tag closes the innermost open element. Deep nesting is built without recursion.
//
// Lifetime: items, their lists and their texts belong to the TQXMLParser that built them. A name or
// value is a slice of SourceText where the text there is exactly that, and otherwise a copy kept by
// the parser (a short text that repeats a recent one shares its copy). All of it stays valid until
// the parser's next Clear, Parse, LoadFromFile or LoadFromText, or its destruction; nothing in an
// item points into the scanner's passing state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xml/scanner.h"

namespace xml {

enum TXMLItemKind : std::uint8_t { xiRoot = 0, xiElement = 1, xiComment = 2, xiInstruction = 3 };

struct TAttribute {
    std::string_view Name;
    std::string_view Value;
};

// A read-only list in the memory of the parser that built it: one pointer to its count, which its
// entries follow. Empty when there is none; one pointer wide, so that items stay small.
template <class T>
class TXMLList {
    static_assert(alignof(T) <= alignof(size_t) && sizeof(size_t) % alignof(T) == 0);

public:
    TXMLList() = default;
    // `count` points to a size_t followed by that many entries.
    explicit TXMLList(const size_t* count) : count_(count) {}

    size_t size() const { return count_ ? *count_ : 0; }
    bool empty() const { return size() == 0; }
    const T* begin() const { return count_ ? reinterpret_cast<const T*>(count_ + 1) : nullptr; }
    const T* end() const { return begin() + size(); }
    const T& operator[](size_t index) const { return begin()[index]; }
    const T& front() const { return *begin(); }
    const T& back() const { return end()[-1]; }

private:
    const size_t* count_ = nullptr;
};

class TXMLItem {
public:
    TXMLItem(TXMLItemKind kind, TXMLItem* parent, std::string_view name) : Parent(parent), Kind(kind), Name(name) {}
    TXMLItem(const TXMLItem&) = delete;
    TXMLItem& operator=(const TXMLItem&) = delete;

    TXMLItem* Parent;  // none for a root; not owned
    TXMLItemKind Kind;
    // Element: its name; comment: its text; instruction: target, one space, text; root: empty.
    std::string_view Name;
    std::string_view Content;  // the last character or CDATA text read after the item at its level
    TXMLList<TXMLItem*> Items;
    TXMLList<TAttribute> Attributes;  // in the scanner's order: by name, a repeated name's later value first

    // The value of the first attribute whose name equals `name` by SameTextNoCase, or "".
    std::string AttributeValue(std::string_view name) const;
};

// Memory taken from the heap in blocks and given back all at once; it holds the items, their
// lists and the texts that are not slices of the source.
class TTreeArena {
public:
    TTreeArena() = default;
    ~TTreeArena() { Release(); }
    TTreeArena(const TTreeArena&) = delete;
    TTreeArena& operator=(const TTreeArena&) = delete;

    void* Allocate(size_t size, size_t alignment);
    std::string_view Copy(std::string_view text);
    // Gives back the space of `text` when it was the last thing allocated (else does nothing).
    void GiveBack(std::string_view text);
    // Frees every block; allocates nothing.
    void Release() noexcept;

private:
    struct Block {
        Block* previous;
    };
    Block* blocks_ = nullptr;
    char* free_ = nullptr;  // the unused rest of the current block
    char* end_ = nullptr;
    size_t nextBlockSize_ = 0;
};

class TQXMLParser {
public:
    TQXMLParser();
    ~TQXMLParser();
    TQXMLParser(const TQXMLParser&) = delete;
    TQXMLParser& operator=(const TQXMLParser&) = delete;

    // Native decoding (off by default): text and attribute values of a document declared "UTF-8"
    // come out as UTF-8 (valid UTF-8 kept, anything else read as Windows-1251) instead of
    // Windows-1252. Takes effect at the next Parse or LoadFromFile.
    bool NativeDecoding = false;

    // Destroys the tree and empties the texts. Allocates nothing.
    void Clear();
    // Clear, read the whole file into SourceText, Parse. Throws platform::EFOpenError ("Cannot open
    // file %s") or platform::EReadError ("Stream read error"); the tree is then empty.
    void LoadFromFile(const std::string& fileName);
    // Clear, take `text` as SourceText, Parse.
    void LoadFromText(std::string text);
    // Builds the tree under Root from SourceText, in place of the tree there was. The scanner reads
    // SourceText in place. On an exception (std::bad_alloc) the tree is left empty.
    void Parse();

    // The first element of that name (SameTextNoCase) in pre-order, or none.
    TXMLItem* FindElement(std::string_view name) const;

    const std::string& SourceText() const { return sourceText_; }
    TXMLItem& Root() const { return *root_; }
    const std::string& DeclarationText() const { return declarationText_; }
    const std::string& DoctypeText() const { return doctypeText_; }
    TXmlParser& Scanner() { return *scanner_; }

private:
    void clearTree() noexcept;
    void buildTree();

    std::string sourceText_;
    std::unique_ptr<TXmlParser> scanner_;
    std::unique_ptr<TXMLItem> root_;
    TTreeArena arena_;
    std::string declarationText_;
    std::string doctypeText_;
};

}  // namespace xml
