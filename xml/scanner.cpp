/*
 * Splits a zero-ended document text into parts, one per NextPart call: an XML declaration,
 * instruction, comment, DOCTYPE, CDATA section, tag or text, each read by its scan function into
 * the part fields. A general entity reference in text pushes the entity's replacement text onto
 * openEntities_; scanning reads it in place, and at its zero popEntity returns to the position
 * after the reference. Attribute values and DTD values are expanded by the string passes
 * entityPass, parameterPass and characterPass instead. Expansions are charged to a budget scaled
 * from the document's size and limited in nesting depth. Text set by AssignText, TakeText or
 * BorrowText stays until ResetDocument; Rewind restarts the parts but keeps the DTD tables.
 */
#include "xml/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "xml/chars.h"
#include "xml/decode.h"
#include "xml/reading.h"

namespace xml {

using namespace reading;

namespace {

// The five predefined entities; 0 when the name is none of them.
char predefinedEntity(std::string_view name) {
    // Quick rejection: each predefined name is two to four characters long.
    if (name.size() < 2 || name.size() > 4) return 0;
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return 0;
}

size_t expansionBudgetFor(size_t documentSize) {
    // Document size times kExpansionFactor, saturating at SIZE_MAX instead of overflowing and
    // never below kMinExpansionBudget, so even an empty document gets the minimum.
    const size_t scaled = documentSize > SIZE_MAX / kExpansionFactor ? SIZE_MAX : documentSize * kExpansionFactor;
    return std::max(kMinExpansionBudget, scaled);
}

}  // namespace

// An empty digit string or any character that is no digit of the base gives fallback; callers
// strip "#" and "x" first.
unsigned char characterReferenceByte(std::string_view digits, bool hex, unsigned char fallback) {
    if (digits.empty()) return fallback;
    unsigned value = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return fallback;
        // Reducing after each digit keeps value below 256, so long digit strings cannot overflow.
        // Example: "321" goes 3, 32, then 321 & 0xFF = 65, the byte 'A'.
        value = (value * (hex ? 16u : 10u) + digit) & 0xFFu;  // only the low eight bits matter
    }
    return static_cast<unsigned char>(value);
}

// Replaces each "&#...;" by its one byte; from the first "&#" with no ";" after it, the rest is
// copied as written. Example: "a&#65;b" gives "aAb".
std::string characterPass(std::string_view value) {
    std::string out;
    size_t i = 0;
    for (;;) {
        const size_t at = value.find("&#", i);
        if (at == std::string_view::npos) break;
        const size_t semi = value.find(';', at + 2);
        if (semi == std::string_view::npos) break;
        out.append(value.substr(i, at - i));
        // Hexadecimal when "x" or "X" follows "&#"; an unreadable hexadecimal reference gives byte
        // 0 here, an unreadable decimal one a space.
        const bool hex = at + 2 < semi && (value[at + 2] == 'x' || value[at + 2] == 'X');
        out += static_cast<char>(hex ? characterReferenceByte(value.substr(at + 3, semi - at - 3), true, 0)
                                     : characterReferenceByte(value.substr(at + 2, semi - at - 2), false, 32));
        i = semi + 1;
    }
    out.append(value.substr(i));
    return out;
}

const char* TXmlParser::ForwardSearch::find(const char* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    // If p lies between the position last searched from and the hit found then, no wanted
    // character lies between p and that hit, so it is returned unchanged. This holds only within
    // one text, which is why callers reset the search when the text changes; pointers are compared
    // as integers since p may lie in another buffer.
    if (from && at >= reinterpret_cast<std::uintptr_t>(from) && at <= reinterpret_cast<std::uintptr_t>(hit)) return hit;
    from = p;
    hit = std::strchr(p, wanted);
    // With no match the result is the text's end, so callers test the character found, not a null.
    if (!hit) hit = textEnd(p);
    return hit;
}

TXmlParser::TXmlParser() = default;

TXmlParser::~TXmlParser() = default;

// Copies the text up to its first zero byte; on allocation failure the parser is left with no
// document and false is returned.
bool TXmlParser::AssignText(std::string_view text) {
    ResetDocument();
    try {
        doc_.assign(text.substr(0, text.find('\0')));
    } catch (const std::bad_alloc&) {
        ResetDocument();
        return false;
    }
    setText(doc_.c_str(), doc_.size());
    return true;
}

bool TXmlParser::TakeText(std::string&& text) {
    ResetDocument();
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    doc_ = std::move(text);
    setText(doc_.c_str(), doc_.size());
    return true;
}

// Keeps only a view: scanning stops at a zero byte, so the caller's text must stay alive and be
// followed by one until the next ResetDocument.
void TXmlParser::BorrowText(std::string_view text) {
    ResetDocument();
    setText(text.data(), text.substr(0, text.find('\0')).size());
}

void TXmlParser::setText(const char* text, size_t size) {
    text_ = text;
    textSize_ = size;
    expansionBudget_ = expansionBudgetFor(size);
}

void TXmlParser::ResetDocument() {
    clearEntities();
    // Swapping with an empty string frees the copy's memory, which clear would keep.
    std::string().swap(doc_);
    // text_ points at an empty zero-ended string, so NextPart reports the end at once until new
    // text is set.
    text_ = doc_.c_str();
    textSize_ = 0;
    declVersion_.clear();
    declEncoding_.clear();
    declStandalone_ = false;
    doctypeRoot_.clear();
    doctypeEnd_ = nullptr;
    doctypeBegin_ = nullptr;
    // A new document is decoded only after its own XML declaration.
    setEncoding(std::string());
    elementDefs_.Clear();
    lastReferenced_ = nullptr;
    generalEntities_.Clear();
    parameterEntities_.Clear();
    notationDefs_.Clear();
    partAttrs_.Clear();
    // Positions into the freed copy must never be used again.
    partBegin_ = partEnd_ = next_ = nullptr;
    expansionBudget_ = kMinExpansionBudget;
    expanded_ = 0;
}

// Starts the parts again at the beginning of the same document. The DTD tables, doctypeEnd_ and
// the encoding stay, so the DOCTYPE part is not read again; the expansion budget is spent afresh.
void TXmlParser::Rewind() {
    partKind_ = xpNone;
    partName_.clear();
    partText_.clear();
    partBegin_ = partEnd_ = next_ = nullptr;
    partAttrs_.Clear();
    clearEntities();
    expanded_ = 0;
}

bool TXmlParser::NextPart() {
    for (;;) {
        // A null partBegin_ marks a fresh start after ResetDocument or Rewind.
        const char* start = partBegin_ ? next_ : text_;
        while (*start == 0 && !openEntities_.empty()) start = popEntity();
        if (*start == 0) {
            const char* end = text_ + textSize_;
            partBegin_ = end;
            // partEnd_ one before partBegin_ makes PartSource empty, and later calls return false
            // again.
            partEnd_ = end - 1;
            next_ = end;
            clearEntities();
            return false;
        }
        partBegin_ = start;
        // A part made from a replacement text costs the budget what building its item costs.
        if (!openEntities_.empty()) expanded_ += std::min(kExpandedPartCost, expansionBudget_ - expanded_);
        if (*start != '<') {
            // scanText has already set next_, so the loop carries on after white-space-only text.
            if (!scanText(start)) continue;  // white space between markup is no part
        } else if (start[1] == '?') {
            if (startsWith(start, "<?xml"))
                scanDeclaration(start);
            else
                scanInstruction(start);
        } else if (start[1] == '!' && startsWith(start, "<!--")) {
            scanComment(start);
        } else if (start[1] == '!' && startsWith(start, "<!DOCTYPE")) {
            scanDocType(start);
        } else if (start[1] == '!' && startsWith(start, "<![CDATA[")) {
            scanCData(start);
        } else {
            scanTag(start);
        }
        return true;
    }
}

std::string_view TXmlParser::PartSource() const {
    if (!partBegin_ || !partEnd_ || partEnd_ < partBegin_) return {};
    return {partBegin_, static_cast<size_t>(partEnd_ - partBegin_ + 1)};
}

// An absent attribute and an empty one both give an empty string.
std::string TXmlParser::AttributeValue(std::string_view name) const {
    const TAttr* attr = partAttrs_.Find(name);
    return attr ? attr->Value : std::string();
}

long long TXmlParser::DocumentOffset(const char* position) const {
    const auto at = reinterpret_cast<std::uintptr_t>(position);
    const auto first = reinterpret_cast<std::uintptr_t>(text_);
    // The terminating zero at textSize_ still counts as inside; null and positions in replacement
    // texts give -1.
    if (!position || at < first || at > first + textSize_) return -1;
    return static_cast<long long>(at - first);
}

// Ignores its arguments and returns a parser holding no document, so external entities and
// external subsets contribute no text here.
std::unique_ptr<TXmlParser> TXmlParser::OpenExternal(const std::string&, const std::string&, const std::string&) {
    return std::make_unique<TXmlParser>();
}

void TXmlParser::DecodeRun(std::string_view run, std::string& out) {
    // Without UTF-8, bytes are converted from a known single-byte code page when native decoding
    // is on and copied unchanged otherwise; with UTF-8 they go to appendNative or
    // appendUtf8AsWin1252 depending on nativeDecoding_.
    if (!decodeUtf8_) {
        if (nativeDecoding_ && nativeCodePage_)
            appendFromCodePage(run, *nativeCodePage_, out);
        else
            out.append(run);
    } else if (nativeDecoding_)
        appendNative(run, out);
    else
        appendUtf8AsWin1252(run, out);
}
// Called by the DTD walk as it passes declarations and other items; it does nothing here.
void TXmlParser::DeclarationSeen() {}

void TXmlParser::setEncoding(std::string encoding) {
    // Only the first change while an entity is open saves the encoding in force before it;
    // popEntity restores that one, so a declaration inside a replacement text changes the encoding
    // only until that entity closes.
    if (!openEntities_.empty() && !openEntities_.back().SavedEncoding)
        openEntities_.back().SavedEncoding = currentEncoding_;
    currentEncoding_ = std::move(encoding);
    // The comparison is exact: "utf-8" in lower case does not select UTF-8 decoding.
    decodeUtf8_ = currentEncoding_ == "UTF-8";
    nativeCodePage_ = singleByteCodePage(currentEncoding_);
}

// ---- Parts -------------------------------------------------------------------------------------

void TXmlParser::scanDeclaration(const char* p) {
    partKind_ = xpDeclaration;
    const char* stop = readAttributes(p + 5, partAttrs_);
    std::string encoding = AttributeValue("encoding");
    // Only a declaration in the document text records version, encoding and standalone; one met
    // inside an entity's text changes only the current encoding.
    if (openEntities_.empty()) {
        declVersion_ = AttributeValue("version");
        declEncoding_ = encoding;
        declStandalone_ = AttributeValue("standalone") == "yes";
    }
    const char* close = std::strstr(stop, "?>");
    partEnd_ = close ? close + 1 : lastChar(stop);
    next_ = partEnd_ + 1;
    // A declaration without an encoding selects UTF-8, which stays in force for the following
    // parts.
    setEncoding(encoding.empty() ? std::string("UTF-8") : std::move(encoding));
    partName_.clear();
    partText_.clear();
}

void TXmlParser::scanInstruction(const char* p) {
    partKind_ = xpInstruction;
    const char* close = std::strstr(p + 2, "?>");
    partEnd_ = close ? close + 1 : lastChar(p);
    next_ = partEnd_ + 1;
    const char* targetEnd = readName(p + 2, kTargetStop, partName_);
    // The text runs from right after the target to two characters before the end.
    const std::ptrdiff_t length = partEnd_ - targetEnd - 1;
    if (length > 0)
        partText_.assign(targetEnd, static_cast<size_t>(length));
    else
        partText_.clear();
    // The instruction's text is also read for name=value pairs, as the XML declaration's is.
    readAttributes(targetEnd, partAttrs_);
}

void TXmlParser::scanComment(const char* p) {
    partKind_ = xpComment;
    const char* close = std::strstr(p + 4, "-->");
    // close + 2 is the ">" of "-->"; an unclosed comment runs to the last character.
    partEnd_ = close ? close + 2 : lastChar(p);
    next_ = partEnd_ + 1;
}

void TXmlParser::scanCData(const char* p) {
    partKind_ = xpCData;
    // 9 skips "<![CDATA["; the body is decoded as it stands, with no reference handling.
    const char* body = p + 9;
    const char* close = std::strstr(body, "]]>");
    const char* bodyEnd = close ? close : textEnd(body);
    partEnd_ = close ? close + 2 : bodyEnd - 1;
    next_ = partEnd_ + 1;
    partText_.clear();
    DecodeRun(std::string_view(body, static_cast<size_t>(bodyEnd - body)), partText_);
}

void TXmlParser::scanTag(const char* p) {
    partKind_ = xpStartTag;
    const char* q = p + 1;
    if (*q == '/') {
        partKind_ = xpEndTag;
        ++q;
    }
    q = readName(q, kElementNameStop, partName_);
    q = readAttributes(q, partAttrs_);
    // A "/" where the attributes stop marks an empty tag such as <a x="1"/>.
    if (*q == '/') partKind_ = xpEmptyTag;
    const char* close = std::strchr(q, '>');
    partEnd_ = close ? close : lastChar(p);
    next_ = partEnd_ + 1;
    // End tags get neither defaults nor value processing.
    if (partKind_ != xpEndTag) completeAttributes();
}

// Collects text up to the next "<", decoding plain runs and handling references between them. A
// zero inside an entity returns to the enclosing text and the text goes on; the document's zero
// ends the part.
bool TXmlParser::scanText(const char* p) {
    partKind_ = xpText;
    partText_.clear();
    const char* run = p;
    auto flush = [&] {
        if (p > run) DecodeRun(std::string_view(run, static_cast<size_t>(p - run)), partText_);
    };
    for (;;) {
        while (!hasClass(*p, kTextStop)) ++p;
        // A "<" ends the text even inside a replacement text; the entity stays open and the next
        // part starts there.
        if (*p == '<') break;
        if (*p == 0) {
            if (openEntities_.empty()) break;
            flush();
            p = popEntity();
        } else {
            flush();
            // textReference appends a reference's byte undecoded, or returns the start of a pushed
            // replacement text where the next run begins.
            p = textReference(p);
        }
        run = p;
    }
    flush();
    // The part ends just before the stop, which may lie in a replacement text rather than the
    // document.
    partEnd_ = p - 1;
    next_ = p;
    collapseWhite(partText_);
    // Text that is empty once white space is collapsed yields no part.
    return !partText_.empty();
}

const TEntityDef* TXmlParser::findReferenced(std::string_view name) {
    // One-entry cache of the last general entity looked up; readEntityDecl and ResetDocument drop
    // it when the table changes.
    if (!lastReferenced_ || lastReferenced_->Name != name) lastReferenced_ = generalEntities_.Find(name);
    return lastReferenced_;
}

// Character and predefined references append one byte to partText_, a declared entity is opened
// for scanning, and an unknown name is kept without its "&" and ";". Returns where scanning goes
// on.
const char* TXmlParser::textReference(const char* amp) {
    const char* semi = semicolon_.find(amp + 1);
    if (*semi != ';') return amp + 1;  // no ";" anywhere after: the "&" is dropped
    const std::string_view name(amp + 1, static_cast<size_t>(semi - amp - 1));
    const char* after = semi + 1;
    // Example: "&#x41;" and "&#65;" both append 'A'; an unreadable number appends a space.
    if (name.size() >= 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X')) {
        partText_ += static_cast<char>(characterReferenceByte(name.substr(2), true, 32));
    } else if (!name.empty() && name[0] == '#') {
        partText_ += static_cast<char>(characterReferenceByte(name.substr(1), false, 32));
    } else if (char c = predefinedEntity(name)) {
        partText_ += c;
    } else if (const TEntityDef* entity = findReferenced(name)) {
        // Past the depth or budget limit the reference is dropped and nothing is appended.
        if (!mayExpand(expansionCost(*entity, name), openEntities_.size())) return after;
        // The shared replacement text stays alive while this entity is open, even if the entity is
        // declared again meanwhile.
        if (!entity->Value.empty()) return pushEntity(entity->ReplacementText(), nullptr, after);
        auto scanner = OpenExternal(entity->SystemLiteral, entity->PubidLiteral, entity->NDataName);
        // An empty external text yields nothing; opening and closing it would change nothing.
        if (!scanner || scanner->TextSize() == 0) return after;
        // The pushed node owns the external scanner, so its text lives until popEntity.
        return pushEntity(nullptr, std::move(scanner), after);
    } else {
        // Example: an undeclared "&foo;" leaves "foo".
        partText_.append(name);
    }
    return after;
}

// ---- Attributes --------------------------------------------------------------------------------

const char* TXmlParser::readAttributes(const char* p, TAttrList& list) {
    enum class State { name, equals, value } state = State::name;
    list.Clear();
    std::string name;
    const char* nameAt = nullptr;
    for (;;) {
        const char c = *p;
        if (c == '>' || c == 0) return p;
        if (isWhite(c)) {
            ++p;
            continue;
        }
        switch (state) {
            case State::name:
                if (!isNameStart(c)) return p;
                nameAt = p;
                p = readName(p, kAttrNameStop, name);
                state = State::equals;
                break;
            case State::equals:
                if (c == '=') state = State::value;
                ++p;
                break;
            case State::value:
                if (isQuote(c)) {
                    auto attr = std::make_unique<TAttr>();
                    attr->Name = name;
                    attr->NameAt = nameAt;
                    attr->LiteralAt = p + 1;
                    p = readLiteral(p, attr->Value);
                    // Repeated names stay as separate entries; addDefaults acts only on the first
                    // of them.
                    list.Insert(std::move(attr));
                    state = State::name;
                } else {
                    ++p;
                }
                break;
        }
    }
}

namespace {

// What an attribute definition does to the attribute it names.
void applyDefinition(const TAttrDef& def, TAttr& attr) {
    // #IMPLIED only marks the origin; #FIXED also replaces any written value with the defined one;
    // #REQUIRED changes nothing but the type.
    if (def.DefaultRule == drImplied) attr.ValueOrigin = voImplied;
    if (def.DefaultRule == drFixed) {
        attr.ValueOrigin = voFixed;
        attr.Value = def.Value;
    }
    attr.DeclaredType = def.DeclaredType;
}

}  // namespace

void TXmlParser::completeAttributes() {
    if (!elementDefs_.Empty()) {
        if (const TElemDef* element = elementDefs_.Find(partName_)) addDefaults(*element);
    }
    // Every attribute, written or defaulted, goes through processValue once.
    for (const auto& attr : partAttrs_) processValue(*attr);
}

// Every definition acts on the first attribute of its name, adding it from the default value when
// the tag lacks it. The work is bounded by the tag's own attributes and the defaults added, never
// by the number of definitions, so many definitions on many tags stay linear.
void TXmlParser::addDefaults(const TElemDef& element) {
    const std::string* previous = nullptr;
    for (const auto& attr : partAttrs_) {
        // Equal names sit next to each other in the sorted list, so comparing with the previous
        // entry is enough.
        if (previous && *previous == attr->Name) continue;  // a later entry of a repeated name
        previous = &attr->Name;
        if (const TAttrDef* def = element.Find(attr->Name)) applyDefinition(*def, *attr);
    }
    for (const TAttrDef* def : element.Defaults()) {
        if (partAttrs_.Find(def->Name)) continue;
        // Defaults spend the expansion budget too: past it, none is added.
        if (!mayExpand(def->Name.size() + def->Value.size(), 0)) {
            // With the whole budget spent, every later mayExpand with a nonzero cost fails until
            // Rewind or a new document.
            expanded_ = expansionBudget_;
            return;
        }
        auto added = std::make_unique<TAttr>();
        added->Name = def->Name;
        added->Value = def->Value;
        added->ValueOrigin = voDefaulted;
        // applyDefinition copies the type and, for a #FIXED default, turns the origin into
        // voFixed.
        applyDefinition(*def, partAttrs_.Insert(std::move(added)));
    }
}

// The order is fixed: general entity references, then character references, then white space, then
// decoding. Example: x="1&#9;2" of type CDATA becomes 1, a tab, 2, and then "1 2".
void TXmlParser::processValue(TAttr& attr) {
    std::string& value = attr.Value;
    if (value.find('&') != std::string::npos) {
        run_.clear();
        entityPass(value, 0, run_);
        value = characterPass(run_);
    }
    // Declared types other than CDATA have white-space runs collapsed; CDATA and undeclared values
    // only have each white character turned into a space.
    if (attr.DeclaredType != dtNone && attr.DeclaredType != dtCData) {
        collapseWhite(value);
    } else {
        for (char& c : value)
            if (isWhite(c)) c = ' ';
    }
    // run_ is a reused scratch buffer: the value moves into it and is decoded back into the
    // attribute.
    run_.swap(value);
    value.clear();
    DecodeRun(run_, value);
}

// ---- Entities ----------------------------------------------------------------------------------

const char* TXmlParser::pushEntity(std::shared_ptr<const std::string> text, std::unique_ptr<TXmlParser> scanner,
                                   const char* resume) {
    TEntityStackNode node;
    node.ResumePos = resume;
    node.Text = std::move(text);
    node.OpenedScanner = std::move(scanner);
    const char* start = node.Text ? node.Text->c_str() : node.OpenedScanner->Text();
    openEntities_.push_back(std::move(node));
    // The cached searches point into the previous text and must not be reused in the new one.
    semicolon_.reset();
    closeParen_.reset();
    return start;
}

const char* TXmlParser::popEntity() {
    if (openEntities_.empty()) return nullptr;
    TEntityStackNode& top = openEntities_.back();
    const char* resume = top.ResumePos;
    // Restores the encoding saved when this entity first changed it; an empty saved encoding is
    // not restored.
    if (top.SavedEncoding && !top.SavedEncoding->empty() && *top.SavedEncoding != currentEncoding_)
        setEncoding(*top.SavedEncoding);
    openEntities_.pop_back();
    semicolon_.reset();
    closeParen_.reset();
    return resume;
}

void TXmlParser::clearEntities() {
    openEntities_.clear();
    semicolon_.reset();
    closeParen_.reset();
}

// An external entity, whose Value is empty, costs kExternalOpenCost; an internal one costs its
// replacement length, never less than the reference with its two delimiters. Example: name "e"
// with value "x" costs max(1, 3) = 3.
size_t expansionCost(const TEntityDef& entity, std::string_view name) {
    if (entity.Value.empty()) return kExternalOpenCost;
    return std::max(entity.Value.size(), name.size() + 2);
}

bool TXmlParser::mayExpand(size_t bytes, size_t depth) {
    // Comparing with what is left cannot overflow, provided expanded_ never exceeds
    // expansionBudget_; a refused expansion charges nothing.
    if (depth >= kMaxOpenEntities || bytes > expansionBudget_ - expanded_) return false;
    expanded_ += bytes;
    return true;
}

// Replacements go through the pass recursively, one level deeper each time. Character references
// such as "&#65;" name no entity here and are kept as written for characterPass.
void TXmlParser::entityPass(std::string_view value, size_t depth, std::string& out) {
    size_t i = 0;
    for (;;) {
        const size_t amp = value.find('&', i);
        // A "&" at the very end, or with no ";" after it, ends the pass and the rest is copied
        // unchanged.
        if (amp == std::string_view::npos || amp + 1 >= value.size()) break;
        const size_t semi = value.find(';', amp + 2);
        if (semi == std::string_view::npos) break;
        const std::string_view name = value.substr(amp + 1, semi - amp - 1);
        const std::string_view reference = value.substr(amp, semi - amp + 1);
        out.append(value.substr(i, amp - i));
        i = semi + 1;
        if (char c = predefinedEntity(name)) {
            out += c;
            continue;
        }
        const TEntityDef* entity = generalEntities_.Find(name);
        if (!entity || !mayExpand(expansionCost(*entity, name), depth)) {
            out.append(reference);  // undeclared, or past a bound: kept as written
            continue;
        }
        // The replacement goes through the pass itself, straight into the output.
        if (!entity->Value.empty()) {
            entityPass(entity->Value, depth + 1, out);
        } else if (auto scanner = OpenExternal(entity->SystemLiteral, entity->PubidLiteral, entity->NDataName)) {
            // An external entity contributes whatever text OpenExternal gives, expanded the same
            // way.
            entityPass(std::string_view(scanner->Text(), scanner->TextSize()), depth + 1, out);
        }
    }
    out.append(value.substr(i));
}

std::string TXmlParser::parameterPass(std::string_view value, size_t depth) {
    std::string out;
    parameterPass(value, depth, out);
    return out;
}

// The same walk for "%name;" references; an external entity's empty Value contributes nothing, and
// undeclared or refused references are kept as written.
void TXmlParser::parameterPass(std::string_view value, size_t depth, std::string& out) {
    size_t i = 0;
    for (;;) {
        const size_t percent = value.find('%', i);
        if (percent == std::string_view::npos || percent + 1 >= value.size()) break;
        const size_t semi = value.find(';', percent + 2);
        if (semi == std::string_view::npos) break;
        const std::string_view name = value.substr(percent + 1, semi - percent - 1);
        out.append(value.substr(i, percent - i));
        const TEntityDef* entity = parameterEntities_.Find(name);
        if (entity && mayExpand(expansionCost(*entity, name), depth))
            parameterPass(entity->Value, depth + 1, out);
        else
            out.append(value.substr(percent, semi - percent + 1));
        i = semi + 1;
    }
    out.append(value.substr(i));
}

}  // namespace xml
