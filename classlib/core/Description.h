// Stored descriptions of containers: a small line-based text format of our own.
//
//   player-desc 1                      first line: signature and version
//   # comment                          ignored, as are blank lines
//   container TForm1 Form1             the container's class and name (once, first)
//   Left int 192                       PROPERTY TYPE VALUE, applied to the last object named
//   component TButton Button1          a component owned by the container, in creation order
//   Caption utf16 041E 0442 0442       UTF-16 code units in hex, converted to 8-bit when read
//
// Types: int N | bool true/false | str TEXT (rest of the line, escapes \\ and \xHH) |
//        utf16 HEX... | ident NAME | set NAME... (may be empty) | ref NAME or ref CONTAINER.NAME |
//        handler METHOD (bound through the container's published table).
//
// The reader creates each component with the container as owner (class by name from the
// registry, or from the container's published field of that name), sets its properties in
// stored order, turns references into pending fixups, and fills the published fields.
// Loading a container (LoadContainer) then resolves the fixups and sends Loaded in read order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TComponent;

namespace desc {

struct RawValue {
    enum class Type { Int,
                      Bool,
                      Str,
                      Utf16,
                      Ident,
                      Set,
                      Ref,
                      Handler };
    Type type = Type::Int;
    std::int64_t number = 0;
    std::string text;                // Str, Ident, Ref, Handler; Bool: "true"/"false"
    std::u16string wide;             // Utf16
    std::vector<std::string> items;  // Set
};

struct Property {
    std::string name;
    RawValue value;
    int line = 0;
};

struct Object {
    std::string className;
    std::string name;
    std::vector<Property> properties;
    int line = 0;
};

struct Description {
    Object container;
    std::vector<Object> components;
};

// Parses the text; raises EReadError("Line N: ...") on any malformed line.
Description Parse(std::string_view text);

// 16-bit text -> 8-bit text of the running thread's code page. Windows installs a converter;
// the default keeps ASCII and turns everything else into '?'.
using WideConverter = std::function<std::string(std::u16string_view)>;
void SetWideConverter(WideConverter converter);
std::string ConvertWide(std::u16string_view text);

// Finds the description text stored for a class name (upper-cased by the caller's rules);
// Windows installs one over RCDATA resources, tests install a map.
using Provider = std::function<std::optional<std::string>(std::string_view className)>;
void SetProvider(Provider provider);

// Applies a parsed description to an existing container (which must be of the named class).
// Components read are appended to `readOrder` after the container.
void Apply(TComponent& container, const Description& d, std::vector<TComponent*>& readOrder);

// The whole creation step for a constructed container: find its description by its upper-cased
// class name (EResNotFound "Resource %s not found" when missing), read it, DescriptionRead(),
// resolve references (own, then the program-wide list), then Loaded() in read order.
void LoadContainer(TComponent& container);

}  // namespace desc
