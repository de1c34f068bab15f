/*
 * Turns a stored text into a filled container in two stages. Parse checks the syntax and builds a
 * plain Description without touching a component; Apply then creates the components, sets their
 * values and holds references back until every component exists. LoadContainer runs both on the
 * text the installed provider returns, resolves the program-wide references and calls Loaded last.
 * The provider and the wide-text converter are shared by the whole program, so a provider must be
 * installed before the first load.
 */
#include "core/Description.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/ClassRegistry.h"
#include "core/Component.h"
#include "core/Exceptions.h"
#include "core/Fixups.h"
#include "core/Screen.h"
#include "core/Strings.h"

namespace desc {
namespace {

// Compared with the whole first line, so even a trailing space makes the text unreadable.
constexpr std::string_view kSignature = "player-desc 1";

[[noreturn]] void Fail(int line, const std::string& what) {
    throw EReadError("Line " + std::to_string(line) + ": " + what);
}

// Splits off the next space-separated word; `rest` keeps what follows its single separator.
std::string_view NextWord(std::string_view& rest) {
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    // Only one separator is dropped, so a str value keeps further leading spaces: "Caption str
    // Hi" with two spaces yields " Hi".
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return word;
}

// Each part starts with a letter or underscore and may go on with digits. With allowDot,
// "Font.Size" passes, while "Font." and ".Size" fail because a part would be empty.
bool IsName(std::string_view s, bool allowDot) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    bool wordStart = true;
    for (char c : s) {
        if (allowDot && c == '.' && !wordStart) {
            wordStart = true;
            continue;
        }
        if (wordStart ? !alpha(c) : !(alpha(c) || (c >= '0' && c <= '9'))) return false;
        wordStart = false;
    }
    return !wordStart;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Any backslash that does not begin one of the two known escapes is an error, including a single
// one at the end. For example, \x41 gives 4 * 16 + 1 = 65, the letter A.
std::string Unescape(std::string_view s, int line) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < s.size() && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 &&
                   HexDigit(s[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 2]) * 16 + HexDigit(s[i + 3]));
            i += 3;
        } else {
            Fail(line, "bad escape in text");
        }
    }
    return out;
}

RawValue ParseValue(std::string_view type, std::string_view rest, int line) {
    RawValue v;
    // Takes one name and then asks for another word, which must be empty; both calls advance the
    // same `rest`, so trailing words are refused.
    auto single = [&](bool allowDot) {
        std::string_view w = NextWord(rest);
        if (!IsName(w, allowDot) || !NextWord(rest).empty()) Fail(line, "expected one name");
        return std::string(w);
    };
    if (type == "int") {
        std::string w(NextWord(rest));
        if (w.empty() || !NextWord(rest).empty()) Fail(line, "expected a number");
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        long long n = std::strtoll(w.c_str(), &end, 10);
        // The end test refuses "12x" and a lone "-"; the range test keeps values within 32 bits,
        // so 2147483648 fails although it fits a long long.
        if (*end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) Fail(line, "bad number '" + w + "'");
        v.type = RawValue::Type::Int;
        v.number = n;
    } else if (type == "bool") {
        std::string_view w = NextWord(rest);
        if ((w != "true" && w != "false") || !NextWord(rest).empty()) Fail(line, "expected true or false");
        v.type = RawValue::Type::Bool;
        // Stored as 1 or 0, which is what ApplyProperties reads.
        v.number = w == "true";
        v.text = std::string(w);
    } else if (type == "str") {
        v.type = RawValue::Type::Str;
        v.text = Unescape(rest, line);
    } else if (type == "utf16") {
        v.type = RawValue::Type::Utf16;
        // No words at all give an empty string. Units are stored as they come, with no check that
        // surrogates are paired.
        for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            if (w.size() != 4) Fail(line, "expected 4 hex digits per code unit");
            unsigned unit = 0;
            for (char c : w) {
                int d = HexDigit(c);
                if (d < 0) Fail(line, "expected 4 hex digits per code unit");
                // For 041E the unit grows 0, 4, 65, 1054.
                unit = unit * 16 + static_cast<unsigned>(d);
            }
            v.wide += static_cast<char16_t>(unit);
        }
    } else if (type == "ident") {
        v.type = RawValue::Type::Ident;
        v.text = single(false);
    } else if (type == "set") {
        v.type = RawValue::Type::Set;
        for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
            if (!IsName(w, false)) Fail(line, "bad set element");
            v.items.emplace_back(w);
        }
    } else if (type == "ref") {
        v.type = RawValue::Type::Ref;
        v.text = single(true);
        // First and last point coincide when there is one, and both searches give npos when there
        // is none. "A.B.C" gives 1 and 3 and is refused.
        if (v.text.find('.') != v.text.rfind('.')) Fail(line, "a reference has at most one point");
    } else if (type == "handler") {
        v.type = RawValue::Type::Handler;
        v.text = single(false);
    } else {
        Fail(line, "unknown value type '" + std::string(type) + "'");
    }
    return v;
}

// Built on first use, so SetWideConverter works even from another file's static initialiser. It
// starts empty, which ConvertWide takes as "use the default". TheProvider works the same way.
WideConverter& Converter() {
    static WideConverter c;
    return c;
}
Provider& TheProvider() {
    static Provider p;
    return p;
}

}  // namespace

Description Parse(std::string_view text) {
    Description d;
    Object* current = nullptr;
    bool signed_ = false;
    int lineNo = 0;
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // Accepts CRLF line ends; a left-over CR would spoil the signature and end up in str
        // values.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!signed_) {
            if (line != kSignature) Fail(lineNo, "not a stored description");
            signed_ = true;
            continue;
        }
        std::string_view rest = line;
        std::string_view first = NextWord(rest);
        // Only a word at the start of a line opens a comment; a '#' inside a value is kept.
        if (first.empty() || first[0] == '#') continue;
        if (first == "container" || first == "component") {
            std::string_view cls = NextWord(rest), name = NextWord(rest);
            if (!IsName(cls, false) || !IsName(name, false) || !NextWord(rest).empty())
                Fail(lineNo, "expected a class and a name");
            if (first == "container") {
                if (current) Fail(lineNo, "container must come first, once");
                current = &d.container;
            } else {
                if (!current) Fail(lineNo, "component before container");
                // Growing the vector may move the earlier objects, but `current` is replaced here
                // each time, so no pointer to a moved object is used.
                current = &d.components.emplace_back();
            }
            current->className = std::string(cls);
            current->name = std::string(name);
            current->line = lineNo;
            continue;
        }
        if (!current) Fail(lineNo, "property before container");
        // Points are allowed here, so a property name may be a path of several names.
        if (!IsName(first, true)) Fail(lineNo, "bad property name");
        std::string_view type = NextWord(rest);
        if (type.empty()) Fail(lineNo, "missing value type");
        current->properties.push_back({std::string(first), ParseValue(type, rest, lineNo), lineNo});
    }
    if (!signed_) Fail(1, "not a stored description");
    if (!current) Fail(lineNo, "no container");
    return d;
}

void SetWideConverter(WideConverter converter) { Converter() = std::move(converter); }

std::string ConvertWide(std::u16string_view text) {
    if (Converter()) return Converter()(text);
    std::string out;
    // One '?' per code unit, so a surrogate pair becomes two.
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

void SetProvider(Provider provider) { TheProvider() = std::move(provider); }

namespace {

[[noreturn]] void FailProperty(const Object& o, const Property& p, const std::string& why) {
    throw EReadError("Error reading " + o.name + "." + p.name + ": " + why);
}

// `target` receives the values, while handlers are looked up in `container`; the two are the same
// object when the container's own properties are applied.
void ApplyProperties(TComponent& target, TComponent& container, const Object& o,
                     std::vector<fixups::Fixup>& pending) {
    for (const Property& p : o.properties) {
        const RawValue& r = p.value;
        TValue value = TValue::Int(0);
        switch (r.type) {
        case RawValue::Type::Int: value = TValue::Int(r.number); break;
        case RawValue::Type::Bool: value = TValue::Bool(r.number != 0); break;
        case RawValue::Type::Str: value = TValue::String(r.text); break;
        case RawValue::Type::Utf16: value = TValue::String(ConvertWide(r.wide)); break;
        case RawValue::Type::Ident: value = TValue::Ident(r.text); break;
        case RawValue::Type::Set: value = TValue::Set(r.items); break;
        case RawValue::Type::Ref:
            // The component referred to may come later in the text, so only the target, property
            // and name are noted, and the property is not set here.
            pending.push_back({&target, p.name, r.text});
            target.SetState(csFixups);
            continue;
        case RawValue::Type::Handler: {
            const TPublishedTable* table = container.Published();
            const TPublishedTable::MethodEntry* m = table ? table->FindMethod(r.text) : nullptr;
            if (!m) FailProperty(o, p, "Method " + r.text + " not found");
            // The event is bound to this container instance, even when the property belongs to one
            // of its components.
            value = TValue::Event(m->bind(container));
            break;
        }
        }
        SetStoredProperty(target, o.name, p.name, value);
    }
}

}  // namespace

void Apply(TComponent& container, const Description& d, std::vector<TComponent*>& readOrder) {
    std::vector<fixups::Fixup> pending;
    // Checked before any state changes, so a description of another class leaves the container
    // untouched.
    if (!SameText(d.container.className, container.ClassName()))
        throw EReadError("Description of " + d.container.className + " does not fit " + container.ClassName());
    // Apply clears csReading again but leaves csLoading set on the container and on each
    // component.
    container.SetState(csLoading);
    container.SetState(csReading);
    readOrder.push_back(&container);
    container.SetName(d.container.name);
    ApplyProperties(container, container, d.container, pending);
    const TPublishedTable* table = container.Published();
    for (const Object& o : d.components) {
        const TPublishedTable::FieldEntry* field = table ? table->FindField(o.name) : nullptr;
        TComponent* c = nullptr;
        // The registry takes precedence; the published field's creator is used only for classes
        // not found there.
        if (const classreg::Factory* make = classreg::Find(o.className)) {
            c = (*make)(&container);
        } else if (field) {
            c = field->create(&container);
            // The field's class must be the one the text names. Otherwise the new object is
            // dropped and reported below as an unknown class.
            if (!SameText(c->ClassName(), o.className)) {
                delete c;
                c = nullptr;
            }
        }
        if (!c) throw EClassNotFound("Class " + o.className + " not found");
        c->SetState(csLoading);
        c->SetState(csReading);
        readOrder.push_back(c);
        try {
            c->SetName(o.name);
        } catch (const EComponentError& e) {
            // Adds the line number to a refused name; other kinds of exception pass through
            // unchanged.
            throw EReadError("Line " + std::to_string(o.line) + ": " + e.Message());
        }
        // A component without a published field is accepted; it is then reached only through the
        // container.
        if (field && !field->set(container, c))
            throw EReadError("Field " + o.name + " does not fit class " + o.className);
        // Done before the properties, so their setters run with the parent already given.
        c->SetParentComponent(&container);
        ApplyProperties(*c, container, o, pending);
        c->ClearState(csReading);
    }
    container.ClearState(csReading);
    // References are still pending at this point, so DescriptionRead must not count on properties
    // stored as ref.
    container.DescriptionRead();
    fixups::ResolveLocal(container, pending);
}

void LoadContainer(TComponent& container) {
    // A provider sees the key in upper case: TForm1 is asked for as TFORM1.
    std::string key = UpperCaseAscii(container.ClassName());
    // Having no provider and having no text for the class end in the same EResNotFound.
    std::optional<std::string> text = TheProvider() ? TheProvider()(key) : std::nullopt;
    if (!text) throw EResNotFound("Resource " + key + " not found");
    Description d = Parse(*text);
    std::vector<TComponent*> order;
    Apply(container, d, order);
    fixups::ResolveGlobal();
    // Runs only after both rounds of resolving, container first. The list holds plain pointers, so
    // a Loaded call must not delete a component that comes later in it.
    for (TComponent* c : order) c->Loaded();
}

}  // namespace desc
