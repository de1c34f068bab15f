/*
 * Presents a custom-drawn control to accessibility clients as one object with simple numbered
 * children. TAccessible answers the window's object request by creating a COM object once and
 * handing out references to it. That object turns each client call into a question to the host's
 * current tree, mostly through WithTree and WithChild, which check the connection, the child
 * number and exceptions in one place. Disconnect cuts the object off from its host, because
 * clients may hold it longer than the window lives. Announce works the other way and sends events
 * for what changed since the last tree.
 */
#include "win/Accessible.h"

#include <oleacc.h>

#include <string>

#include <textconv/TextConv.h>
#include "win/SystemLibrary.h"

namespace {

// The control's names are 8-bit text in the ANSI code page, the page its A-functions draw in.
BSTR ToBstr(const std::string& text) {
    // The text goes from ANSI through UTF-8 to UTF-16, and its length is passed along, so no
    // terminator is searched for. Ownership of the string passes to the client; Text checks for a
    // null result.
    const std::wstring wide = textconv::Wide(textconv::AnsiToUtf8(text));
    return syslib::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Tree indexes start at 0 and child IDs at 1, because 0 is CHILDID_SELF. Index 0 is reported as 1,
// and kNone as the control itself. WithChild does the reverse.
void SetChild(VARIANT* v, int index) {
    v->vt = VT_I4;
    v->lVal = index == acc::kNone ? CHILDID_SELF : index + 1;
}

// Nothing may unwind into the caller, which may be another process's proxy.
template <typename Body>
HRESULT Guarded(Body body) {
    // A standard exception, for example from a failed allocation, reaches the client as E_FAIL.
    try {
        return body();
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

// The object a client holds. It asks its host for a fresh tree at every call, so it never shows
// stale rows; once the window is gone it answers that it is disconnected.
class TAccessibleObject final : public IAccessible {
public:
    // The host is borrowed, not owned, and must call for Detach before it goes away.
    explicit TAccessibleObject(TAccessibleHost* host) : m_host(host) {}
    void Detach() { m_host = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // One pointer serves the three interfaces, since IAccessible derives from IDispatch and
        // that from IUnknown.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0) delete this;
        // The count is returned from the local copy, because the object may already be deleted.
        return static_cast<ULONG>(refs);
    }

    // IDispatch: clients of this interface call it directly, never through names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        if (!m_host) return CO_E_OBJNOTCONNECTED;
        // The parent of the client object is the standard window object of the same window. No
        // tree is needed, so this goes to Guarded directly after its own connection test.
        return Guarded([&] {
            return syslib::AccessibleObjectFromWindow(m_host->AccessibleWindow(), static_cast<DWORD>(OBJID_WINDOW),
                                                      __uuidof(IDispatch), reinterpret_cast<void**>(parent));
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return WithTree([&](const acc::Tree& t) {
            *count = static_cast<LONG>(t.children.size());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
        if (!dispatch) return E_POINTER;
        *dispatch = nullptr;
        // S_FALSE with a null pointer tells the client that the child has no object of its own and
        // is to be queried here by its ID.
        return WithChild(child, [&](const acc::Tree&, int index) {
            return index == acc::kNone ? E_INVALIDARG : S_FALSE;  // the children are simple elements
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return Text(child, name, [](const acc::Item& item) { return item.name; });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override { return Nothing(child, value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override { return Nothing(child, text); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        // Emptied first, so that a call failing on the connection or the child ID still leaves a
        // defined result.
        role->vt = VT_EMPTY;
        return WithChild(child, [&](const acc::Tree& t, int index) {
            role->vt = VT_I4;
            role->lVal = index == acc::kNone ? t.role : t.children[index].role;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        state->vt = VT_EMPTY;
        return WithChild(child, [&](const acc::Tree& t, int index) {
            state->vt = VT_I4;
            state->lVal = static_cast<LONG>(index == acc::kNone ? t.state : t.children[index].state);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override { return Nothing(child, text); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        if (topic) *topic = 0;
        return Nothing(child, file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override {
        return Nothing(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        focus->vt = VT_EMPTY;
        return WithTree([&](const acc::Tree& t) {
            if (!(t.state & acc::kFocused)) return S_FALSE;
            // If the control has the focus but no child does, FocusedChild gives kNone and the
            // control itself is reported.
            SetChild(focus, acc::FocusedChild(t));
            return S_OK;
        });
    }
    // One selected child, or none; of several rows that share the selected key, the one that
    // shows the selection stands for them.
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        selection->vt = VT_EMPTY;
        return WithTree([&](const acc::Tree& t) {
            const std::vector<int> selected = acc::SelectedChildren(t);
            if (selected.empty()) return S_FALSE;
            const int focus = acc::FocusedChild(t);
            SetChild(selection, focus != acc::kNone ? focus : selected.front());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Text(child, action, [](const acc::Item& item) { return item.defaultAction; });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT child) override {
        // Goes through WithChild although nothing can be selected, so a wrong child ID is still
        // answered with E_INVALIDARG.
        return WithChild(child, [](const acc::Tree&, int) { return DISP_E_MEMBERNOTFOUND; });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        return WithChild(child, [&](const acc::Tree& t, int index) {
            // Rectangles are in client coordinates, and only the origin is converted. For a child
            // at 0, 20, 100, 36 in a client area that begins at screen 300, 200, the answer is
            // left 300, top 220, width 100, height 16.
            const acc::Rect r = index == acc::kNone ? acc::Rect{0, 0, t.width, t.height} : t.children[index].rect;
            POINT origin{r.left, r.top};
            ClientToScreen(m_host->AccessibleWindow(), &origin);
            *left = origin.x;
            *top = origin.y;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        end->vt = VT_EMPTY;
        // The range is tested before the cast, which relies on acc::Nav using the same numbers as
        // the NAVDIR constants.
        if (direction < NAVDIR_UP || direction > NAVDIR_LASTCHILD) return E_INVALIDARG;
        return WithChild(start, [&](const acc::Tree& t, int index) {
            const int to = acc::Navigate(t, index, static_cast<acc::Nav>(direction));
            if (to == acc::kNone) return S_FALSE;
            SetChild(end, to);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        if (!hit) return E_POINTER;
        hit->vt = VT_EMPTY;
        return WithTree([&](const acc::Tree& t) {
            POINT p{x, y};
            // The tree's rectangles are in client coordinates, so the screen point is converted
            // before the test.
            ScreenToClient(m_host->AccessibleWindow(), &p);
            const int index = acc::HitTest(t, p.x, p.y);
            // kOutside means the point missed the control; kNone means it hit the control but no
            // child, and SetChild then reports the control.
            if (index == acc::kOutside) return S_FALSE;
            SetChild(hit, index);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return WithChild(child, [&](const acc::Tree& t, int index) {
            // kNone has to be tested first, as it is not a valid index into the children.
            if (index == acc::kNone || t.children[index].defaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
            m_host->AccessibleDefaultAction(index);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that the object can be destroyed only by its own Release.
    ~TAccessibleObject() = default;

    template <typename Body>
    HRESULT WithTree(Body body) {
        if (!m_host) return CO_E_OBJNOTCONNECTED;
        return Guarded([&] { return body(m_host->AccessibleTree()); });
    }
    // The child a VARIANT names: CHILDID_SELF for the control, else 1 to the number of children.
    template <typename Body>
    HRESULT WithChild(const VARIANT& child, Body body) {
        return WithTree([&](const acc::Tree& t) {
            // Only plain integer IDs are accepted. With three children, ID 3 becomes index 2 and
            // ID 4 is refused.
            if (child.vt != VT_I4) return E_INVALIDARG;
            const LONG id = child.lVal;
            if (id == CHILDID_SELF) return body(t, acc::kNone);
            if (id < 1 || id > static_cast<LONG>(t.children.size())) return E_INVALIDARG;
            return body(t, static_cast<int>(id - 1));
        });
    }
    // A child's text; the control itself has none (it carries no caption).
    template <typename Pick>
    HRESULT Text(const VARIANT& child, BSTR* out, Pick pick) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return WithChild(child, [&](const acc::Tree& t, int index) {
            if (index == acc::kNone) return S_FALSE;
            // Copied out of the item before conversion; an empty text is answered with S_FALSE and
            // a null string.
            const std::string text = pick(t.children[index]);
            if (text.empty()) return S_FALSE;
            *out = ToBstr(text);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    // Answers the properties this control does not offer, but still reports a lost connection or a
    // bad child ID.
    HRESULT Nothing(const VARIANT& child, BSTR* out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return WithChild(child, [](const acc::Tree&, int) { return S_FALSE; });
    }

    // The initial reference belongs to TAccessible, which gives it back in Disconnect.
    LONG m_refs = 1;
    TAccessibleHost* m_host;
};

TAccessible::~TAccessible() {
    // Destructors are noexcept by default, so an exception leaving Disconnect would end the
    // process.
    try {
        Disconnect();
    } catch (...) {
    }
}

LRESULT TAccessible::Answer(WPARAM wp, LPARAM lp, bool& handled) {
    // Stays false on each early return, which tells the caller that the message was not answered
    // here.
    handled = false;
    // The object ID is a negative 32-bit number, OBJID_CLIENT being -4. Cutting lp to 32 bits
    // first makes 0x00000000FFFFFFFC compare equal in a 64-bit process.
    if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return 0;
    try {
        // The object is served from this thread, which runs the window's message loop: its
        // apartment has to be single-threaded, else the calls would come in on other threads.
        static const HRESULT apartment = syslib::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // RPC_E_CHANGED_MODE means COM is already running on this thread in another mode, so the
        // work goes on. The static above keeps the first result, and later requests do not
        // initialise again.
        if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return 0;
        // Created on the first request and reused until Disconnect.
        if (!m_object) m_object = new TAccessibleObject(&m_host);
        const LRESULT result = syslib::LresultFromObject(__uuidof(IAccessible), wp, m_object);
        // A failure comes back as a negative HRESULT inside the result, so it is tested before
        // anything is marked as handled.
        if (FAILED(static_cast<HRESULT>(result))) return 0;
        m_marshalled = true;
        handled = true;
        return result;
    } catch (...) {
        return 0;  // no accessibility libraries: the window system's default object stands in
    }
}

// Detaching comes first, so a client that still holds a reference gets CO_E_OBJNOTCONNECTED and
// never reaches the host. Release drops only our own reference; the object lives on until the
// clients let go. A second call finds no object and just clears the remembered tree.
void TAccessible::Disconnect() {
    m_announced = {};
    if (!m_object) return;
    m_object->Detach();
    if (m_marshalled) syslib::CoDisconnectObject(m_object, 0);  // remote clients let go of it
    m_marshalled = false;
    m_object->Release();
    m_object = nullptr;
}

void TAccessible::Raise(HWND window, DWORD event, int index) {
    // Uses the same numbering as SetChild, so a client can pass the event's child ID straight back
    // to the object.
    NotifyWinEvent(event, window, OBJID_CLIENT, index == acc::kNone ? CHILDID_SELF : index + 1);
}

void TAccessible::Announce(const acc::Tree& now) {
    const acc::Changes changes = acc::Compare(m_announced, now);
    HWND window = m_host.AccessibleWindow();
    for (int index : changes.states) Raise(window, EVENT_OBJECT_STATECHANGE, index);
    if (changes.focus != acc::kNone) Raise(window, EVENT_OBJECT_FOCUS, changes.focus);
    // Remembered as the basis for the next comparison, so the same change is not announced twice.
    m_announced = now;
}
