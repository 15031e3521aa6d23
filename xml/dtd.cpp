// The document-type side of TXmlParser: the DOCTYPE part, its internal subset and the ELEMENT,
// ATTLIST, ENTITY and NOTATION declarations that fill the DTD tables.
#include <cstring>

#include "xml/chars.h"
#include "xml/reading.h"
#include "xml/scanner.h"

namespace xml {

using namespace reading;

namespace {

// Stop set for the name in a NOTATION declaration and for the notation name after NDATA in an
// ENTITY declaration.
inline constexpr StopSet kNotationNameStop{"", true};

// Maps a type token by exact, case-sensitive comparison, so "CDATA" gives dtCData but "cdata"
// gives dtNone; NOTATION and enumerations are handled by readAttlistDecl before it calls this.
std::uint8_t declaredTypeOf(std::string_view token) {
    static constexpr std::pair<std::string_view, TDeclaredType> kTypes[] = {
        {"CDATA", dtCData},     {"ID", dtId},
        {"IDREF", dtIdRef},     {"IDREFS", dtIdRefs},
        {"ENTITY", dtEntity},   {"ENTITIES", dtEntities},
        {"NMTOKEN", dtNmToken}, {"NMTOKENS", dtNmTokens},
    };
    for (const auto& [name, type] : kTypes)
        if (token == name) return type;
    return dtNone;
}

// The model arrives with white space removed, so "( #PCDATA | b )*" is seen as "(#PCDATA|b)*" and
// gives ckMixed. The "(#PCDATA" test must come before the plain "(" test, which also matches it;
// an empty or unknown model counts as ckAny.
std::uint8_t contentKindOf(std::string_view model) {
    if (model == "EMPTY") return ckEmpty;
    if (model == "ANY") return ckAny;
    if (model.starts_with("(#PCDATA")) return ckMixed;
    if (model.starts_with("(")) return ckElements;
    return ckAny;
}

// The first quote, apostrophe, ">", "[" or zero at or after p.
const char* literalSearch(const char* p) {
    while (*p && !isQuote(*p) && *p != '>' && *p != '[') ++p;
    return p;
}

// Reads the literal opening at p; returns its closing quote, or the last character of the text.
const char* literalUpToClose(const char* p, std::string& out) {
    const char* after = readLiteral(p, out);
    // readLiteral returns the position after the literal; stepping back one gives the last
    // character the literal used, which ExternalId then passes with afterStop.
    return after - 1;
}

// Where a walk goes on after an external identifier: past its stop, unless that is the zero.
const char* afterStop(const char* stop) { return *stop ? stop + 1 : stop; }

}  // namespace

// The literals of "SYSTEM" or "PUBLIC", the position where reading them stopped, and where the
// walk goes on: after the closing quote of the last literal, or at the ">", "[" or zero where the
// search for a literal stopped (so that a missing literal never swallows the declaration's end).
struct TXmlParser::ExternalId {
    std::string PubidLiteral;
    std::string SystemLiteral;
    const char* StopPos = nullptr;
    const char* Resume = nullptr;

    // When p starts with neither keyword, StopPos stays at p and Resume is p + 1, so a caller
    // walking character by character moves on by one.
    explicit ExternalId(const char* p) : StopPos(p), Resume(p + 1) {
        const bool isSystem = startsWith(p, "SYSTEM");
        if (!isSystem && !startsWith(p, "PUBLIC")) return;
        const char* s = literalSearch(p);
        bool endsOnLiteral = false;
        // With no literal found, both literals stay empty and Resume is left on the stop
        // character, so the caller still sees the ">", "[" or zero.
        if (isQuote(*s)) {
            s = literalUpToClose(s, isSystem ? SystemLiteral : PubidLiteral);
            endsOnLiteral = true;
            if (!isSystem) {
                // The second search starts just after the first closing quote. Example: PUBLIC "p"
                // "s.dtd"> reads both literals and resumes at the ">"; PUBLIC "p"> stops at the
                // ">" with SystemLiteral empty.
                const char* second = literalSearch(s + 1);
                endsOnLiteral = isQuote(*second);
                s = endsOnLiteral ? literalUpToClose(second, SystemLiteral) : second;
            }
        }
        StopPos = s;
        // After a closed literal the walk resumes past its quote; if the literal ran to the end of
        // the text, s is the last character and afterStop moves onto the zero.
        Resume = endsOnLiteral ? afterStop(s) : s;
    }
};

void TXmlParser::scanDocType(const char* p) {
    partKind_ = xpDocType;
    // True when p lies in the document text rather than in a replacement text; DocumentOffset
    // gives -1 outside it.
    const bool inDocument = DocumentOffset(p) >= 0;
    // doctypeEnd_ is cleared by ResetDocument but not by Rewind, so only the first DOCTYPE part of
    // a document fills the DTD tables.
    if (doctypeEnd_) {
        if (inDocument && p == doctypeBegin_) {
            partEnd_ = doctypeEnd_;  // the same part once more after Rewind: nothing is read again
        } else {
            // A further DOCTYPE part runs to its own ">" and contributes nothing.
            partEnd_ = skipDocType(p + 9);
        }
    } else {
        // Entities opened from here on sit above dtdBase_; popWithinDtd pops only those, never one
        // already open when the part began.
        dtdBase_ = openEntities_.size();
        const char* stop = walkDocType(p + 9);
        if (openEntities_.size() > dtdBase_) {
            // The part ended inside a parameter entity's replacement text: it covers its own text
            // up to the end of the outermost open reference, and scanning goes on after that.
            DeclarationSeen();
            // The outermost reference's ResumePos is just past its ";" in the enclosing text, so
            // the part ends on that ";" and next_ lands after it.
            const char* resume = openEntities_[dtdBase_].ResumePos;
            while (openEntities_.size() > dtdBase_) popEntity();
            partEnd_ = resume - 1;
        } else {
            // walkDocType stops on the closing ">" or on the document's zero; in the second case
            // the part ends on the character before the zero.
            partEnd_ = *stop == '>' ? stop : stop - 1;
        }
        doctypeEnd_ = partEnd_;
        // A DOCTYPE met in a replacement text keeps no begin position, so the repeat check above
        // only matches one in the document.
        doctypeBegin_ = inDocument ? p : nullptr;
    }
    next_ = partEnd_ + 1;
    // Set again because an instruction inside the internal subset goes through scanInstruction,
    // which overwrites the part's kind, name and text.
    partKind_ = xpDocType;
    partName_.clear();
    partText_.clear();
}

// Finds the ">" ending a DOCTYPE part without reading it; a ">" between "[" and "]" belongs to the
// subset and does not end the part.
const char* TXmlParser::skipDocType(const char* q) {
    bool inSubset = false;
    for (;;) {
        const char c = *q;
        // At the zero the last character of the text is returned, so next_ lands on the zero.
        if (c == 0) return q - 1;
        if (c == '>' && !inSubset) return q;
        if (isQuote(c)) {
            const char* close = std::strchr(q + 1, c);  // a literal may hold ">", "[" and "]"
            if (!close) return lastChar(q);
            q = close + 1;
            continue;
        }
        if (c == '[') inSubset = true;
        if (c == ']') inSubset = false;
        ++q;
    }
}

// Called at a zero byte: if the walk has opened an entity since dtdBase_ was set, q continues
// after that reference; otherwise the zero ends the walk and q stays on it.
bool TXmlParser::popWithinDtd(const char*& q) {
    if (openEntities_.size() <= dtdBase_) return false;
    q = popEntity();
    return true;
}

// Walks the root name, then an external identifier, then the internal subset. Declarations consume
// their own ">", so the first ">" the walk itself meets ends the part, whether or not a "]" came
// before it.
const char* TXmlParser::walkDocType(const char* q) {
    enum class State { root, external, subset, afterSubset } state = State::root;
    for (;;) {
        const char c = *q;
        if (c == '>') return q;
        if (c == 0) {
            if (popWithinDtd(q)) continue;
            return q;
        }
        if (c == '%') {
            q = parameterReference(q);
        } else if (c == '[') {
            state = State::subset;
            q = walkSubset(q + 1);
        } else if (c == ']') {
            state = State::afterSubset;
            ++q;
        } else if (isWhite(c)) {
            ++q;
        } else if (state == State::root) {
            if (isNameStart(c)) {
                q = readName(q, kRootNameStop, doctypeRoot_);
                state = State::external;
            } else {
                ++q;
            }
        } else if (state == State::external) {
            // An external identifier is read only between the root name and the subset; other
            // characters in that state are stepped over one by one.
            q = (startsWith(q, "SYSTEM") || startsWith(q, "PUBLIC")) ? readExternalSubset(q) : q + 1;
        } else {
            ++q;
            DeclarationSeen();
        }
    }
}

// Walks the declarations of the text OpenExternal gives for the identifier, starting at its first
// "<!"; a text without one adds nothing.
const char* TXmlParser::readExternalSubset(const char* q) {
    const ExternalId id(q);
    if (auto scanner = OpenExternal(id.SystemLiteral, id.PubidLiteral, std::string())) {
        if (const char* declarations = std::strstr(scanner->Text(), "<!")) {
            // Walked like the internal subset, as a text of its own below any open entity.
            const size_t savedBase = dtdBase_;
            // Raising dtdBase_ makes popWithinDtd stop at the external text's own zero instead of
            // popping entities opened before it; the old base is restored for the enclosing walk.
            dtdBase_ = openEntities_.size();
            // The ";" and ")" searches cache positions in the last text searched, so they are
            // reset on entering this text and again on leaving, since the text goes away with
            // scanner at the end of the block.
            semicolon_.reset();
            closeParen_.reset();
            walkSubset(declarations);
            while (openEntities_.size() > dtdBase_) popEntity();
            dtdBase_ = savedBase;
            semicolon_.reset();
            closeParen_.reset();
        }
    }
    // Returned whether or not a text could be opened, so the DOCTYPE walk goes on after the
    // identifier.
    return id.Resume;
}

// Walks a subset until "]" or a ">" outside any declaration. Each declaration reader returns the
// position after its own ">"; characters outside markup are stepped over one at a time.
const char* TXmlParser::walkSubset(const char* q) {
    for (;;) {
        const char c = *q;
        if (c == ']' || c == '>') return q;
        if (c == 0) {
            if (popWithinDtd(q)) continue;
            return q;
        }
        if (c == '%') {
            q = parameterReference(q);
            continue;
        }
        if (c != '<') {
            ++q;
            continue;
        }
        // The offsets skip the keywords: 9 for "<!ELEMENT" and "<!ATTLIST", 8 for "<!ENTITY", 10
        // for "<!NOTATION".
        if (startsWith(q, "<!ELEMENT")) {
            q = readElementDecl(q + 9);
        } else if (startsWith(q, "<!ATTLIST")) {
            q = readAttlistDecl(q + 9);
        } else if (startsWith(q, "<!ENTITY")) {
            q = readEntityDecl(q + 8);
        } else if (startsWith(q, "<!NOTATION")) {
            q = readNotationDecl(q + 10);
        } else if (startsWith(q, "<?")) {
            // scanInstruction leaves partEnd_ on the instruction's closing ">" and overwrites the
            // part fields, which scanDocType sets again when the walk ends.
            scanInstruction(q);
            q = partEnd_ + 1;
        } else if (startsWith(q, "<!--")) {
            // A comment without "-->" runs to the end of the current text.
            const char* close = std::strstr(q + 4, "-->");
            q = close ? close + 3 : textEnd(q);
        } else {
            ++q;
        }
        // Reached once for each item beginning with "<", known or not.
        DeclarationSeen();
    }
}

// Expands a "%name;" in DTD text by pushing the entity's replacement text; the walk reads it in
// place and returns after the ";" at its zero.
const char* TXmlParser::parameterReference(const char* percent) {
    const char* semi = semicolon_.find(percent + 1);
    // With no ";" after it in the current text, only the "%" is skipped.
    if (*semi != ';') return percent + 1;
    const std::string_view name(percent + 1, static_cast<size_t>(semi - percent - 1));
    const char* after = semi + 1;
    const TEntityDef* entity = parameterEntities_.Find(name);
    // An undeclared name, too deep a nesting or a spent budget drops the reference, and the walk
    // goes on after the ";". The depth counted is the whole entity stack, including entities
    // opened outside the DTD.
    if (!entity || !mayExpand(expansionCost(*entity, name), openEntities_.size())) return after;
    return pushEntity(entity->ReplacementText(), nullptr, after);
}

// The ">" is searched in the current text only; without one the declaration runs to that text's
// zero.
const char* TXmlParser::declarationEnd(const char* stop) {
    const char* close = std::strchr(stop, '>');
    return close ? close + 1 : textEnd(stop);
}

const char* TXmlParser::readElementDecl(const char* q) {
    auto element = std::make_unique<TElemDef>();
    while (*q && *q != '>' && !isNameStart(*q)) ++q;
    if (isNameStart(*q)) {
        q = readName(q, kWhiteStop, element->Name);
        // The model runs from after the name to the next ">", with white space removed before
        // parameter references are expanded. Example: <!ELEMENT p ( #PCDATA | b )*> gives the name
        // "p" and the model "(#PCDATA|b)*", of kind ckMixed.
        const char* close = std::strchr(q, '>');
        const char* modelEnd = close ? close : textEnd(q);
        element->ContentModel = parameterPass(removeWhite(std::string_view(q, static_cast<size_t>(modelEnd - q))), 0);
        q = modelEnd;
    }
    element->ContentKind = contentKindOf(element->ContentModel);
    // A new definition discards the old one together with its attribute definitions.
    elementDefs_.Replace(std::move(element));
    return declarationEnd(q);
}

// A state machine over the element name and, for each attribute, its name, type and default.
// Parameter references are expanded wherever they stand, and at a zero the walk continues in the
// enclosing text, so a declaration may run across a replacement text's end.
const char* TXmlParser::readAttlistDecl(const char* q) {
    enum class State { element, attribute, type, notations, defaults } state = State::element;
    TElemDef* element = nullptr;
    TAttrDef* attr = nullptr;
    std::string token;
    for (;;) {
        const char c = *q;
        if (isWhite(c)) {
            ++q;
            continue;
        }
        if (c == '>') break;
        if (c == 0) {
            if (popWithinDtd(q)) continue;
            break;
        }
        if (c == '%') {
            q = parameterReference(q);
            continue;
        }
        switch (state) {
            case State::element:
                q = readName(q, kAttlistNameStop, token);
                // An ATTLIST for an undeclared element creates a definition with the model ANY; a
                // later ELEMENT declaration replaces it, dropping these attribute definitions.
                element = elementDefs_.Find(token);
                if (!element) {
                    auto added = std::make_unique<TElemDef>();
                    added->Name = token;
                    added->ContentModel = "ANY";
                    added->ContentKind = ckAny;
                    element = &elementDefs_.Insert(std::move(added));
                }
                // The cached list of defaults is made again on its next use, after this
                // declaration has added its definitions.
                element->DefinitionsChanged();
                state = State::attribute;
                break;
            case State::attribute: {
                auto added = std::make_unique<TAttrDef>();
                q = readName(q, kAttlistNameStop, added->Name);
                attr = &element->Replace(std::move(added));
                state = State::type;
                break;
            }
            case State::type:
                // The rest of an enumeration or a type token is walked in the state "defaults".
                if (c == '(') {
                    // Without a ")" the search ends at the text's zero and the enumeration takes
                    // the rest of the text.
                    const char* close = closeParen_.find(q + 1);
                    const std::string_view list(q + 1, static_cast<size_t>(close - q - 1));
                    // Example: ( a | b ) gives the type text "a|b". Only the "(" is passed here;
                    // the names and ")" are stepped over in the defaults state.
                    attr->TypeText = characterPass(parameterPass(removeWhite(list), 0));
                    attr->DeclaredType = dtEnumeration;
                    state = State::defaults;
                    ++q;
                } else if (startsWith(q, "NOTATION")) {
                    q += 8;
                    attr->DeclaredType = dtNotation;
                    state = State::notations;
                } else {
                    // Only one character is passed; the rest of the token is stepped over in the
                    // defaults state, so "CDATA" sets dtCData and its remaining "DATA" is skipped
                    // there.
                    readName(q, kAttlistNameStop, attr->TypeText);
                    attr->DeclaredType = declaredTypeOf(attr->TypeText);
                    state = State::defaults;
                    ++q;
                }
                break;
            case State::notations: {
                const char* close = closeParen_.find(q + 1);
                const std::string_view list(q + 1, static_cast<size_t>(close - q - 1));
                // Here references are expanded before white space is removed, so white space from
                // a replacement text is dropped too.
                attr->NotationList = removeWhite(parameterPass(list, 0));
                state = State::defaults;
                q = *close ? close + 1 : close;
                break;
            }
            case State::defaults:
                // The keyword is read as a name and passed through parameter expansion. #REQUIRED
                // and #IMPLIED finish the attribute; #FIXED and any other keyword stay in this
                // state so the literal that follows becomes the value.
                if (c == '#') {
                    q = readName(q, kKeywordStop, token);
                    const std::string keyword = parameterPass(token, 0);
                    if (keyword == "#REQUIRED") {
                        attr->DefaultRule = drRequired;
                        state = State::attribute;
                    } else if (keyword == "#IMPLIED") {
                        attr->DefaultRule = drImplied;
                        state = State::attribute;
                    } else if (keyword == "#FIXED") {
                        attr->DefaultRule = drFixed;
                    }
                } else if (isQuote(c)) {
                    // Parameter and character references in a default are resolved now; general
                    // entity references stay and are expanded by processValue once the default is
                    // added to a tag.
                    q = readLiteral(q, token);
                    attr->Value = characterPass(parameterPass(token, 0));
                    state = State::attribute;
                } else {
                    ++q;
                }
                break;
        }
    }
    return declarationEnd(q);
}

// Reads a name, then either a quoted value or an external identifier with an optional NDATA
// notation. A zero ends the declaration without returning to an enclosing text.
const char* TXmlParser::readEntityDecl(const char* q) {
    enum class State { name, value, ndata, notation, done } state = State::name;
    bool parameter = false;
    auto entity = std::make_unique<TEntityDef>();
    for (;;) {
        const char c = *q;
        if (c == '>' || c == 0) break;
        if (isWhite(c)) {
            ++q;
            continue;
        }
        if (c == '%') {
            // Any "%" outside a literal marks a parameter entity, wherever it stands in the
            // declaration; no reference is expanded at this level.
            parameter = true;
            ++q;
            continue;
        }
        switch (state) {
            case State::name:
                if (isNameStart(c)) {
                    q = readName(q, kEntityNameStop, entity->Name);
                    state = State::value;
                } else {
                    ++q;
                }
                break;
            case State::value:
                if (isQuote(c)) {
                    // The literal is taken as written; its references are handled after the loop.
                    q = readLiteral(q, entity->Value);
                    state = State::done;
                } else if (startsWith(q, "SYSTEM") || startsWith(q, "PUBLIC")) {
                    const ExternalId id(q);
                    entity->SystemLiteral = id.SystemLiteral;
                    entity->PubidLiteral = id.PubidLiteral;
                    q = id.Resume;
                    state = State::ndata;
                } else {
                    ++q;
                }
                break;
            case State::ndata:
                if (startsWith(q, "NDATA")) {
                    q += 5;
                    state = State::notation;
                } else {
                    ++q;
                }
                break;
            case State::notation:
                if (isNameStart(c)) {
                    q = readName(q, kNotationNameStop, entity->NDataName);
                    state = State::done;
                } else {
                    ++q;
                }
                break;
            case State::done: ++q; break;
        }
    }
    // A later declaration of a name wins over an earlier one.
    if (parameter) {
        // A parameter entity's own "%name;" references stay in its text and are expanded where it
        // is used, by parameterPass or the DTD walk; only character references are resolved now.
        entity->Value = characterPass(entity->Value);
        parameterEntities_.Replace(std::move(entity));
    } else {
        // A general entity has its parameter references expanded and character references resolved
        // now; general references in it stay for entityPass and textReference.
        entity->Value = characterPass(parameterPass(entity->Value, 0));
        // findReferenced caches a pointer into this table, which Replace may discard, so the cache
        // is dropped first.
        lastReferenced_ = nullptr;
        generalEntities_.Replace(std::move(entity));
    }
    return declarationEnd(q);
}

const char* TXmlParser::readNotationDecl(const char* q) {
    enum class State { name, external, done } state = State::name;
    auto notation = std::make_unique<TNotationDef>();
    for (;;) {
        const char c = *q;
        if (c == '>' || c == 0) break;
        if (isWhite(c)) {
            ++q;
            continue;
        }
        if (state == State::name) {
            q = readName(q, kNotationNameStop, notation->Name);
            state = State::external;
        } else if (state == State::external) {
            const ExternalId id(q);
            notation->Value = id.SystemLiteral;
            notation->PubidLiteral = id.PubidLiteral;
            q = id.Resume;
            state = State::done;
        } else {
            ++q;
        }
    }
    notationDefs_.Insert(std::move(notation));  // repeated names give several entries
    return declarationEnd(q);
}

}  // namespace xml
