#include "xml/tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "xml/casefold.h"
#include "xml/chars.h"

namespace xml {

namespace {

// Copies of short texts are remembered in a table of this many entries, found by a hash of the
// text, so that a value that comes back (a word, a number, a default) is kept once.
constexpr size_t kRecentCopies = 4096;
constexpr size_t kLongestRecentCopy = 64;

size_t recentCopySlot(std::string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % kRecentCopies;
}

// Blocks grow from the first size to the largest, so that a small document takes little and a
// large one few blocks; a request larger than a block gets a block of its own.
constexpr size_t kFirstBlockSize = size_t{4} << 10;
constexpr size_t kLargestBlockSize = size_t{1} << 20;

// Room in the arena for a list of `count` entries: its count, then the entries, still to be made.
template <class T>
std::pair<const size_t*, T*> newList(TTreeArena& arena, size_t count) {
    if (count > (SIZE_MAX - sizeof(size_t)) / sizeof(T)) throw std::bad_alloc();
    size_t* header = new (arena.Allocate(sizeof(size_t) + count * sizeof(T), alignof(size_t))) size_t(count);
    return {header, reinterpret_cast<T*>(header + 1)};
}

// The comment's text: from the fifth character of the part to the fourth-last.
std::string_view commentText(std::string_view part) {
    return part.size() >= 8 ? part.substr(4, part.size() - 7) : std::string_view();
}

// Where the text of a text or CDATA part would lie in the document if nothing in it were changed:
// after the leading white space (which the text part drops) or after "<![CDATA[".
const char* textStart(const TXmlParser& scanner) {
    const char* p = scanner.PartBegin();
    if (scanner.DocumentOffset(p) < 0) return nullptr;
    if (scanner.PartKind() == xpCData) return p + 9;
    while (isWhite(*p)) ++p;
    return p;
}

}  // namespace

// ---- TTreeArena --------------------------------------------------------------------------------

void* TTreeArena::Allocate(size_t size, size_t alignment) {
    auto aligned = [alignment](char* p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        return p + ((alignment - at % alignment) % alignment);
    };
    if (free_) {
        char* p = aligned(free_);
        if (p <= end_ && size <= static_cast<size_t>(end_ - p)) {
            free_ = p + size;
            return p;
        }
    }
    const size_t header =
        (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    if (size > SIZE_MAX - header - alignment) throw std::bad_alloc();
    const size_t needed = header + size + alignment;
    nextBlockSize_ = std::clamp(nextBlockSize_ * 2, kFirstBlockSize, kLargestBlockSize);
    const bool ownBlock = needed > nextBlockSize_ / 2;
    const size_t blockSize = ownBlock ? needed : nextBlockSize_;
    char* memory = static_cast<char*>(::operator new(blockSize));
    // The new block goes behind the current one when it serves this request alone, so that the
    // current block's free space stays in use.
    auto* block = reinterpret_cast<Block*>(memory);
    if (ownBlock && blocks_) {
        block->previous = blocks_->previous;
        blocks_->previous = block;
    } else {
        block->previous = blocks_;
        blocks_ = block;
    }
    char* p = aligned(memory + header);
    if (!ownBlock) {
        free_ = p + size;
        end_ = memory + blockSize;
    }
    return p;
}

std::string_view TTreeArena::Copy(std::string_view text) {
    if (text.empty()) return {};
    char* copy = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

void TTreeArena::GiveBack(std::string_view text) {
    if (!text.empty() && free_ && text.data() + text.size() == free_ &&
        reinterpret_cast<const char*>(blocks_) < text.data())
        free_ = const_cast<char*>(text.data());
}

void TTreeArena::Release() noexcept {
    while (blocks_) {
        Block* previous = blocks_->previous;
        ::operator delete(blocks_);
        blocks_ = previous;
    }
    free_ = end_ = nullptr;
    nextBlockSize_ = 0;
}

// ---- TXMLItem ----------------------------------------------------------------------------------

static_assert(sizeof(TXMLItem) <= 8 * sizeof(void*), "an item is its parent, two texts, two lists and its kind");

std::string TXMLItem::AttributeValue(std::string_view name) const {
    for (const TAttribute& attribute : Attributes)
        if (SameTextNoCase(name, attribute.Name)) return std::string(attribute.Value);
    return std::string();
}

// ---- TQXMLParser -------------------------------------------------------------------------------

TQXMLParser::TQXMLParser()
    : scanner_(std::make_unique<TXmlParser>()),
      root_(std::make_unique<TXMLItem>(xiRoot, nullptr, std::string_view())) {}

TQXMLParser::~TQXMLParser() = default;

void TQXMLParser::clearTree() noexcept {
    root_->Items = {};
    root_->Content = {};
    arena_.Release();
    std::string().swap(declarationText_);
    std::string().swap(doctypeText_);
}

void TQXMLParser::Clear() {
    clearTree();
    scanner_->ResetDocument();  // it reads the source text in place
    std::string().swap(sourceText_);
}

void TQXMLParser::LoadFromFile(const std::string& fileName) {
    Clear();
    sourceText_ = platform::readWholeFile(fileName);
    Parse();
}

void TQXMLParser::LoadFromText(std::string text) {
    Clear();
    sourceText_ = std::move(text);
    Parse();
}

void TQXMLParser::Parse() {
    clearTree();
    try {
        buildTree();
    } catch (...) {
        clearTree();
        throw;
    }
}

void TQXMLParser::buildTree() {
    TXmlParser& scanner = *scanner_;
    scanner.SetNativeDecoding(NativeDecoding);
    scanner.BorrowText(sourceText_);
    scanner.Rewind();

    // One entry per open nesting level: its item, the item most recently created at it, and where
    // its children begin in `children`, which holds the children of every open level, outermost
    // first. A level's list moves into the arena when the level closes.
    struct Level {
        TXMLItem* item;
        TXMLItem* last;
        size_t firstChild;
    };
    std::vector<Level> levels{{root_.get(), nullptr, 0}};
    std::vector<TXMLItem*> children;
    std::vector<std::string_view> recentCopies(kRecentCopies);
    // `text` as a slice of the source when the source holds exactly it at `at`, else a copy.
    auto keep = [&](std::string_view text, const char* at) -> std::string_view {
        const long long offset = scanner.DocumentOffset(at);
        if (offset >= 0 && text.size() <= scanner.TextSize() - static_cast<size_t>(offset) &&
            std::memcmp(at, text.data(), text.size()) == 0)
            return {at, text.size()};
        if (text.size() > kLongestRecentCopy) return arena_.Copy(text);
        std::string_view& recent = recentCopies[recentCopySlot(text)];
        if (recent != text) recent = arena_.Copy(text);
        return recent;
    };
    auto close = [&] {
        const Level& level = levels.back();
        const size_t count = children.size() - level.firstChild;
        if (count > 0) {
            const auto [header, list] = newList<TXMLItem*>(arena_, count);
            std::copy(children.begin() + static_cast<std::ptrdiff_t>(level.firstChild), children.end(), list);
            level.item->Items = TXMLList<TXMLItem*>(header);
        }
        children.resize(level.firstChild);
        levels.pop_back();
    };
    auto append = [&](TXMLItemKind kind, std::string_view name) -> TXMLItem& {
        Level& level = levels.back();
        TXMLItem* item = new (arena_.Allocate(sizeof(TXMLItem), alignof(TXMLItem))) TXMLItem(kind, level.item, name);
        children.push_back(item);
        level.last = item;
        return *item;
    };
    while (!levels.empty() && scanner.NextPart()) {
        switch (scanner.PartKind()) {
            case xpDeclaration: declarationText_ = scanner.PartSource(); break;
            case xpDocType: doctypeText_ = scanner.PartSource(); break;
            case xpComment: {
                const std::string_view text = commentText(scanner.PartSource());
                append(xiComment, keep(text, text.data()));
                break;
            }
            case xpInstruction:
                append(xiInstruction, arena_.Copy(scanner.PartName() + ' ' + scanner.PartText()));
                break;
            case xpStartTag:
            case xpEmptyTag: {
                TXMLItem& element = append(xiElement, keep(scanner.PartName(), scanner.PartBegin() + 1));
                const TAttrList& attrs = scanner.PartAttrs();
                if (attrs.Count() > 0) {
                    const auto [header, list] = newList<TAttribute>(arena_, attrs.Count());
                    TAttribute* entry = list;
                    for (const auto& attr : attrs)
                        new (entry++) TAttribute{keep(attr->Name, attr->NameAt), keep(attr->Value, attr->LiteralAt)};
                    element.Attributes = TXMLList<TAttribute>(header);
                }
                if (scanner.PartKind() == xpStartTag) levels.push_back({&element, &element, children.size()});
                break;
            }
            case xpEndTag:
                close();  // at the top level this ends the document
                break;
            case xpText:
            case xpCData:
                // Text before the first item of the top level has no item to go to.
                if (TXMLItem* last = levels.back().last) {
                    // Only the last text counts: the space of a long one it replaces is reused (a
                    // short copy may be shared).
                    if (last->Content.size() > kLongestRecentCopy) arena_.GiveBack(last->Content);
                    last->Content = {};
                    last->Content = keep(scanner.PartText(), textStart(scanner));
                }
                break;
            default: break;
        }
    }
    while (!levels.empty()) close();
}

TXMLItem* TQXMLParser::FindElement(std::string_view name) const {
    // Pre-order walk with an explicit stack of (item, next child index).
    std::vector<std::pair<const TXMLItem*, size_t>> stack{{root_.get(), 0}};
    while (!stack.empty()) {
        auto& [item, index] = stack.back();
        if (index == item->Items.size()) {
            stack.pop_back();
            continue;
        }
        TXMLItem* child = item->Items[index++];
        if (child->Kind == xiElement && SameTextNoCase(name, child->Name)) return child;
        stack.push_back({child, 0});
    }
    return nullptr;
}

}  // namespace xml
