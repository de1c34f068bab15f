/*
 * Parses XML text into a flat vector of elements linked by index. ParseXml hands the text to a
 * Reader, whose Run loop looks at what starts at the cursor, handles that piece and moves past it,
 * while a stack of indices tells which elements are still open. Character data goes to the
 * innermost open element, and a start tag adds a new element below it. The first error ends the
 * run with a message and line number, leaving the elements read so far in the document.
 */
#include "Xml.h"

#include "Text.h"

namespace mkplaylist {

namespace {

constexpr size_t kMaxDepth = 256;
// 1048576 elements; together with the depth limit this bounds what a small but hostile input can
// make the tree hold.
constexpr size_t kMaxElements = 1u << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Defined by what ends a name, not by XML's list of name characters, so the bytes of UTF-8 letters
// pass.
bool IsNameChar(char c) {
    return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '&' &&
           c != '\0';
}

// "a:track" gives "track"; a name without a colon stays whole.
std::string LocalName(std::string_view qualified) {
    const size_t colon = qualified.rfind(':');
    return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

// The cursor `p` and `line` move together through Advance. Name() alone moves `p` directly, which
// is fine because a name holds no line break.
class Reader {
public:
    Reader(std::string_view text, XmlDocument& doc, std::string& error) : t(text), d(doc), err(error) {}

    bool Run() {
        d.elements.clear();
        // Indices, since pointers would dangle when the element vector grows.
        std::vector<size_t> open;  // the elements not yet closed, innermost last
        bool rootDone = false;
        while (p < t.size()) {
            if (t[p] != '<') {
                const size_t end = t.find('<', p);
                // Without a further '<' the count is npos, which takes the rest of the text.
                const std::string_view raw = t.substr(p, end == std::string_view::npos ? end : end - p);
                if (open.empty()) {
                    for (char c : raw)
                        if (!IsSpace(c)) return Fail("text outside the root element");
                    Advance(raw.size());
                    continue;
                }
                std::string text;
                // Expanded before the cursor moves, so an error names the line where this stretch
                // of text starts.
                if (!Expand(raw, text)) return false;
                // Appended, as child elements split the text: in <a>x<b/>y</a> the text of a
                // becomes "xy".
                d.elements[open.back()].text += text;
                Advance(raw.size());
                continue;
            }
            if (Starts("<?")) {
                if (!SkipPast("?>")) return Fail("a processing instruction that never ends");
            } else if (Starts("<!--")) {
                if (!SkipPast("-->")) return Fail("a comment that never ends");
            } else if (Starts("<![CDATA[")) {
                if (open.empty()) return Fail("CDATA outside the root element");
                Advance(9);
                const size_t end = t.find("]]>", p);
                if (end == std::string_view::npos) return Fail("a CDATA section that never ends");
                // Copied without Expand: inside CDATA "&amp;" stays five characters.
                d.elements[open.back()].text += std::string(t.substr(p, end - p));
                Advance(end - p + 3);
            } else if (Starts("<!DOCTYPE") || Starts("<!doctype")) {
                if (!d.elements.empty()) return Fail("a document type inside the document");
                if (!SkipDoctype()) return false;
            } else if (Starts("</")) {
                Advance(2);
                const std::string name = Name();
                SkipSpace();
                if (p >= t.size() || t[p] != '>') return Fail("a malformed end tag");
                Advance(1);
                // Elements store local names, so the end tag's prefix is dropped before comparing.
                // Letter case counts here, unlike in the lookups by name.
                if (open.empty() || d.elements[open.back()].name != LocalName(name))
                    return Fail("</" + name + "> closes no open element");
                open.pop_back();
                if (open.empty()) rootDone = true;
            } else {
                if (rootDone) return Fail("a second root element");
                if (open.size() >= kMaxDepth) return Fail("elements nested deeper than " + std::to_string(kMaxDepth));
                if (d.elements.size() >= kMaxElements)
                    return Fail("more than " + std::to_string(kMaxElements) + " elements");
                XmlElement e;
                // Taken at the '<', before a tag spread over several lines moves the count.
                e.line = line;
                Advance(1);
                const std::string name = Name();
                if (name.empty()) return Fail("a '<' that starts no tag");
                e.name = LocalName(name);
                bool empty = false;
                for (;;) {
                    SkipSpace();
                    if (p >= t.size()) return Fail("a tag that never ends");
                    if (t[p] == '>') {
                        Advance(1);
                        break;
                    }
                    if (Starts("/>")) {
                        Advance(2);
                        empty = true;
                        break;
                    }
                    // Name() stops at '=' and at quotes. An empty result means a stray character
                    // such as a lone '/', on which the loop could not move forward.
                    const std::string attr = Name();
                    SkipSpace();
                    if (attr.empty() || p >= t.size() || t[p] != '=')
                        return Fail("a malformed attribute in <" + name + ">");
                    Advance(1);
                    SkipSpace();
                    if (p >= t.size() || (t[p] != '"' && t[p] != '\''))
                        return Fail("an attribute value without quotes");
                    const char quote = t[p];
                    // Searches for the same quote that opened the value, so the other kind may
                    // appear inside.
                    const size_t end = t.find(quote, p + 1);
                    if (end == std::string_view::npos) return Fail("an attribute value that never ends");
                    const std::string_view raw = t.substr(p + 1, end - p - 1);
                    // Tested on the raw value, so "&lt;" is still accepted.
                    if (raw.find('<') != std::string_view::npos) return Fail("a '<' in an attribute value");
                    std::string value;
                    if (!Expand(raw, value)) return false;
                    for (char& c : value)
                        if (c == '\t' || c == '\n' || c == '\r') c = ' ';  // attribute values are normalised
                    Advance(end + 1 - p);
                    e.attributes.emplace_back(LocalName(attr), std::move(value));
                }
                const size_t index = d.elements.size();
                // The root is its own parent (index 0), so a walk upwards ends where an element's
                // parent is its own index.
                e.parent = open.empty() ? index : open.back();
                if (!open.empty()) d.elements[open.back()].children.push_back(index);
                d.elements.push_back(std::move(e));
                if (empty) {
                    // A root such as <a/> is never put on the stack, so it is marked done here
                    // instead of at an end tag.
                    if (open.empty()) rootDone = true;
                } else {
                    open.push_back(index);
                }
            }
        }
        // The innermost open element is named, with the line where the input ran out.
        if (!open.empty()) return Fail("<" + d.elements[open.back()].name + "> is never closed");
        if (d.elements.empty()) return Fail("no element");
        return true;
    }

private:
    std::string_view t;
    XmlDocument& d;
    std::string& err;
    size_t p = 0, line = 1;

    // Returns false so that callers can report and leave in one statement.
    bool Fail(const std::string& what) {
        err = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    // Near the end of the text the substring is shorter than `s` and compares unequal.
    bool Starts(std::string_view s) const { return t.substr(p, s.size()) == s; }
    // The caller must make sure that `n` bytes remain, as nothing is checked here.
    void Advance(size_t n) {
        for (size_t end = p + n; p < end; ++p)
            if (t[p] == '\n') ++line;
    }
    bool SkipPast(std::string_view s) {
        const size_t end = t.find(s, p);
        if (end == std::string_view::npos) return false;
        Advance(end + s.size() - p);
        return true;
    }
    void SkipSpace() {
        while (p < t.size() && IsSpace(t[p])) Advance(1);
    }
    std::string Name() {
        const size_t start = p;
        while (p < t.size() && IsNameChar(t[p])) ++p;
        return std::string(t.substr(start, p - start));
    }
    // Passed over, internal subset included: its declarations are never used.
    bool SkipDoctype() {
        // A '>' ends the declaration only outside quotes and brackets: in <!DOCTYPE a [<!ENTITY b
        // "c>">]> the last one does.
        char quote = 0;
        int brackets = 0;
        for (; p < t.size(); Advance(1)) {
            const char c = t[p];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                Advance(1);
                return true;
            }
        }
        return Fail("a document type declaration that never ends");
    }
    // A single pass whose output is not scanned again: "&amp;lt;" becomes "&lt;", not '<'. Each
    // reference is at least as long as what it stands for, so the result cannot outgrow `raw`.
    bool Expand(std::string_view raw, std::string& out) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            // The limit leaves at most 31 characters for the name, so a bare '&' is not paired
            // with a distant ';' and messages stay short.
            if (semi == std::string_view::npos || semi - i > 32) return Fail("a '&' that starts no entity");
            const std::string_view name = raw.substr(i + 1, semi - i - 1);
            std::string ref;  // as written, for messages
            ref += '&';
            ref += name;
            ref += ';';
            i = semi;
            if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "amp") out += '&';
            else if (name == "quot") out += '"';
            else if (name == "apos") out += '\'';
            else if (name.size() >= 2 && name[0] == '#') {
                // Only a lower-case x marks hexadecimal; "&#X41;" fails below as malformed.
                const bool hex = name[1] == 'x';
                const std::string_view digits = name.substr(hex ? 2 : 1);
                uint32_t v = 0;
                if (digits.empty()) return Fail("an empty character reference");
                for (char c : digits) {
                    int n = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                         : hex && c >= 'A' && c <= 'F'   ? c - 'A' + 10
                                                                                         : -1;
                    if (n < 0) return Fail("a malformed character reference " + ref);
                    v = v * (hex ? 16 : 10) + static_cast<uint32_t>(n);
                    // Stopping here keeps `v` from wrapping round: it is at most 0x10FFFF * 16 +
                    // 15, which fits in 32 bits, and is then refused below.
                    if (v > 0x10FFFF) break;
                }
                // The characters XML 1.0 allows: no surrogates, no U+FFFE or U+FFFF, and no
                // controls below 0x20 but tab, LF and CR.
                const bool allowed = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                                     (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
                if (!allowed) return Fail(ref + " is no character");
                AppendUtf8(out, v);
            } else {
                return Fail("the entity " + ref + " (only the predefined ones are read)");
            }
        }
        return true;
    }
};

}  // namespace

// The first match wins; an attribute with an empty value looks the same as an absent one.
std::string XmlElement::Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (EqualsNoCase(k, key)) return v;
    return {};
}

// `e` must belong to this document, as its children are indices into `elements`. The pointer holds
// until that vector changes.
const XmlElement* XmlDocument::Child(const XmlElement& e, std::string_view name) const {
    for (size_t c : e.children)
        if (EqualsNoCase(elements[c].name, name)) return &elements[c];
    return nullptr;
}

bool ParseXml(std::string_view utf8, XmlDocument& out, std::string& error) {
    // Refused before the Reader clears the document, so `out` keeps what it held; this error
    // carries no line number.
    if (utf8.find('\0') != std::string_view::npos) {
        error = "a NUL character: not XML text";
        return false;
    }
    return Reader(utf8, out, error).Run();
}

}  // namespace mkplaylist
