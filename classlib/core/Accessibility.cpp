/*
 * Builds snapshot trees of two custom-drawn controls and answers questions about such trees: which
 * child lies under a point, which one a direction leads to, what differs between two snapshots.
 * LookupListTree and PlayerBarTree fill a Tree from a model; the query functions read only the
 * trees they are given. A child index is a position in Tree::children, so it holds only for the
 * tree it came from.
 */
#include "core/Accessibility.h"

#include <algorithm>

#include "core/LookupListModel.h"
#include "core/PlayerLayout.h"
#include "core/PlayerLogic.h"

namespace acc {

int HitTest(const Tree& tree, int x, int y) {
    // Width and height are exclusive: at width 100, x = 99 is inside and x = 100 is kOutside.
    if (x < 0 || y < 0 || x >= tree.width || y >= tree.height) return kOutside;
    // from the end: of two buttons that share a frame line the right one owns it, as for clicks
    for (int i = static_cast<int>(tree.children.size()) - 1; i >= 0; --i)
        if (tree.children[i].rect.Contains(x, y)) return i;
    return kNone;
}

int Navigate(const Tree& tree, int from, Nav direction) {
    const int count = static_cast<int>(tree.children.size());
    if (from == kNone) {
        if (count == 0) return kNone;
        if (direction == Nav::FirstChild) return 0;
        if (direction == Nav::LastChild) return count - 1;
        return kNone;  // the control's own neighbours are the window system's business
    }
    // Catches kOutside as well as an index kept from an earlier, longer tree.
    if (from < 0 || from >= count) return kNone;
    int step = 0;
    switch (direction) {
    case Nav::Next: step = 1; break;
    case Nav::Previous: step = -1; break;
    case Nav::Down: step = tree.vertical ? 1 : 0; break;
    case Nav::Up: step = tree.vertical ? -1 : 0; break;
    case Nav::Right: step = tree.vertical ? 0 : 1; break;
    case Nav::Left: step = tree.vertical ? 0 : -1; break;
    case Nav::FirstChild:
    case Nav::LastChild: break;  // a simple child has none
    }
    const int to = from + step;
    // A step of 0 marks a direction that leads nowhere from a child; without that test the child
    // would be returned as its own neighbour. There is no wrapping: of three children, Next from 2
    // gives 3 and so kNone.
    return step != 0 && to >= 0 && to < count ? to : kNone;
}

int FocusedChild(const Tree& tree) {
    for (int i = 0; i < static_cast<int>(tree.children.size()); ++i)
        if (tree.children[i].state & kFocused) return i;
    return kNone;
}

std::vector<int> SelectedChildren(const Tree& tree) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(tree.children.size()); ++i)
        if (tree.children[i].state & kSelected) out.push_back(i);
    return out;
}

Changes Compare(const Tree& before, const Tree& after) {
    Changes c;
    const size_t common = std::min(before.children.size(), after.children.size());
    // Children are matched by index, and those beyond the shorter tree are not reported. The mask
    // drops the focus bit: states 0x6 and 0x2 differ by 0x4 only, so that child is left out.
    for (size_t i = 0; i < common; ++i)
        if ((before.children[i].state ^ after.children[i].state) & ~static_cast<uint32_t>(kFocused))
            c.states.push_back(static_cast<int>(i));
    const int focus = FocusedChild(after);
    // When the focus leaves all children, c.focus is kNone, the same as when it did not move.
    if (focus != FocusedChild(before)) c.focus = focus;
    return c;
}

Tree LookupListTree(const LookupListModel& model, int clientWidth, bool hasFocus) {
    Tree t;
    t.role = kRoleList;
    t.state = kFocusable | (hasFocus ? kFocused : 0u);
    t.vertical = true;
    const int line = model.LineHeight();
    t.width = clientWidth;
    t.height = model.Rows() * line;
    // kNone is -1 and rows count from 0, so without the focus no row matches.
    const int focusRow = hasFocus ? model.SelectedRow() : kNone;
    for (int row = 0; row < model.Rows(); ++row) {
        LookupRow data = model.Row(row);
        // Stopping at the first blank row keeps each child's index equal to its row number.
        if (!data.hasRecord) break;  // blank rows below the last record are no items
        Item item;
        item.name = std::move(data.text);
        item.role = kRoleListItem;
        item.state = kFocusable | kSelectable;
        if (data.selected) item.state |= kSelected;
        if (row == focusRow) item.state |= kFocused;
        // With 16-pixel lines row 2 covers y 32 to 47; bottom is exclusive, so neighbouring rows
        // share no pixel.
        item.rect = {0, row * line, clientWidth, (row + 1) * line};
        t.children.push_back(std::move(item));
    }
    return t;
}

const char* PlayerButtonName(int button) {
    // in TMPBtnType order
    static const char* const kNames[kPlayerButtonCount] = {"Play", "Pause", "Stop", "Next", "Prev",
                                                           "Step", "Back", "Record", "Eject"};
    return button >= 0 && button < kPlayerButtonCount ? kNames[button] : "";
}

Tree PlayerBarTree(const TPlayerLogic& logic, int width, int height, bool hasFocus) {
    Tree t;
    t.role = kRoleToolBar;
    t.state = kFocusable | (hasFocus ? kFocused : 0u);
    t.vertical = false;
    t.width = width;
    t.height = height;
    const std::vector<TMPBtnType> visible = logic.VisibleList();
    const int count = static_cast<int>(visible.size());
    // The child index is the place among the visible buttons, not the TMPBtnType value: if the
    // list starts with Pause, Pause is child 0.
    for (int i = 0; i < count; ++i) {
        const TMPBtnType b = visible[i];
        Item item;
        item.name = PlayerButtonName(b);
        item.role = kRolePushButton;
        item.state = kFocusable;
        if (!logic.IsUsable(b)) item.state |= kUnavailable;
        if (logic.SunkButton() == b) item.state |= kPressed;
        if (hasFocus && logic.FocusedButton() == b) item.state |= kFocused;
        const TBarRect r = ButtonRect(i, width, height, count);
        item.rect = {r.left, r.top, r.right, r.bottom};
        item.defaultAction = kPressAction;
        t.children.push_back(std::move(item));
    }
    return t;
}

}  // namespace acc
