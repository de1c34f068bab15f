#pragma once
// What the custom-drawn controls tell assistive technology (screen readers): the control as a
// parent with simple children, each with a name, a role, states and a place. A tree is a
// snapshot taken when a client asks; the Win32 half (classlib/win/Accessible) serves it through
// the system's accessibility interface and raises its events from the difference of two trees.
// Roles, states and navigation directions carry the values of that interface's documentation,
// so that the Win32 half passes them on unchanged.
#include <cstdint>
#include <string>
#include <vector>

class LookupListModel;
class TPlayerLogic;

namespace acc {

enum Role : int {
    kRoleToolBar = 0x16,
    kRoleList = 0x21,
    kRoleListItem = 0x22,
    kRolePushButton = 0x2B,
};

enum State : uint32_t {
    kUnavailable = 0x1,
    kSelected = 0x2,
    kFocused = 0x4,
    kPressed = 0x8,
    kFocusable = 0x100000,
    kSelectable = 0x200000,
};

enum class Nav { Up = 1,
                 Down,
                 Left,
                 Right,
                 Next,
                 Previous,
                 FirstChild,
                 LastChild };

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // control client pixels; right, bottom exclusive
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct Item {
    std::string name;  // 8-bit text in the program's ANSI code page, as the control draws it
    Role role = kRoleListItem;
    uint32_t state = 0;
    Rect rect;
    std::string defaultAction;  // empty: none
};

struct Tree {
    Role role = kRoleList;
    uint32_t state = 0;
    bool vertical = true;       // children stacked top to bottom, else left to right
    int width = 0, height = 0;  // the client area
    std::vector<Item> children;
};

// Child indexes are 0-based here; the Win32 half numbers them from 1.
constexpr int kNone = -1;     // no such child / the control itself
constexpr int kOutside = -2;  // a point outside the control

// The child under a client point, kNone inside the control but on no child, kOutside beyond it.
int HitTest(const Tree& tree, int x, int y);
// From child `from` (kNone: the control itself) in a direction: the child reached, or kNone.
// The control reaches its first and last child; a child reaches its neighbours in order and,
// along the axis the children are stacked on, in space.
int Navigate(const Tree& tree, int from, Nav direction);
// The child that has the keyboard focus, or kNone.
int FocusedChild(const Tree& tree);
std::vector<int> SelectedChildren(const Tree& tree);

// What changed from one look to the next, to be raised as events: the children whose states
// other than the focus differ, and the child that has newly taken the focus.
struct Changes {
    std::vector<int> states;
    int focus = kNone;
};
Changes Compare(const Tree& before, const Tree& after);

// The lookup list: one list item per row that shows a record, named by its text; the rows that
// carry the selected key are selected, and the row that shows the selection is focused while
// the list has the keyboard focus. `clientWidth` is the width of the rows.
Tree LookupListTree(const LookupListModel& model, int clientWidth, bool hasFocus);

// The player bar: one push button per visible button in bar order, named in English ("Play"),
// unavailable while greyed, pressed while sunk, the focused button focused while the bar has
// the keyboard focus; their default action "Press" is a click.
Tree PlayerBarTree(const TPlayerLogic& logic, int width, int height, bool hasFocus);
const char* PlayerButtonName(int button);  // TMPBtnType -> "Play" ... "Eject"
inline constexpr const char* kPressAction = "Press";

}  // namespace acc
