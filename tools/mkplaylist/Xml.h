// A small reader of the XML that playlists are written in (WPL, XSPF): elements, attributes,
// text, CDATA, comments and processing instructions. The input is untrusted: a document type
// declaration is passed over unread, only the predefined entities and character references are
// expanded (any other entity is an error, so nothing can grow), nesting is capped, and the
// tree is kept flat so that no recursion follows the input's depth.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mkplaylist {

struct XmlElement {
    std::string name;  // the local name: a namespace prefix is dropped
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // the element's own character data, entities expanded
    size_t line = 0;   // 1-based, where the element starts
    size_t parent = 0;
    std::vector<size_t> children;
    // The value of an attribute by its local name, any letter case; empty when absent.
    std::string Attribute(std::string_view key) const;
};

struct XmlDocument {
    std::vector<XmlElement> elements;  // [0] is the root element
    const XmlElement& root() const { return elements[0]; }
    // The element's first child of that local name (any letter case); null when none.
    const XmlElement* Child(const XmlElement& e, std::string_view name) const;
};

// UTF-8 text (a byte-order mark already taken off) into a tree; false with `error` ("line N:
// ...") when it is not well-formed.
bool ParseXml(std::string_view utf8, XmlDocument& out, std::string& error);

}  // namespace mkplaylist
