// TApplication: the one application object (`Application`), its zero-size window that holds the
// task-bar button, the message loop and the error boxes.
//
// The program's main block calls Initialize, CreateForm for each container, then Run.
// CreateForm<T>(ref) sets ref before T's constructor starts, reads T's stored description, and
// on failure destroys the half-built object, resets ref and rethrows. The first form created
// gets its window at once (hidden) and becomes MainForm.
#pragma once

#include <windows.h>

#include <functional>
#include <new>
#include <string>

#include "core/Component.h"
#include "core/Exceptions.h"

class TForm;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    void Initialize();
    template <class T>
    void CreateForm(T*& reference);
    void Run();
    void Terminate();  // posts WM_QUIT
    bool Terminated() const { return m_terminated; }
    bool Running() const { return m_running; }
    void ProcessMessages();

    // Reports the exception being handled (call from a catch block): EAbort silently, others
    // in the error box. Never throws.
    void HandleException(TObject* sender);
    void ShowException(const Exception& e);

    const std::string& Title() const { return m_title; }
    HWND Handle() const { return m_handle; }
    HICON Icon() const { return m_icon; }
    HICON SmallIcon() const { return m_smallIcon; }
    TForm* MainForm() const { return m_mainForm; }
    bool ShowMainForm() const { return m_showMainForm; }

    void Minimize();
    void Restore();
    void FormDestroyed(TForm* form);  // a form tells it is going (clears MainForm)

    // The exit procedure Run installs: destroys owned containers last-created first.
    void Shutdown();
    bool ShutdownPending() const { return m_shutdownPending; }

    // Replaces the error box (tests): receives text and caption.
    std::function<void(const std::string& text, const std::string& caption)> MessageBoxHook;

    // Shows a message box with every other window of the thread disabled.
    int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags);

private:
    void FinishCreate(TComponent* container);
    bool ProcessMessage(MSG& msg);
    bool IsKeyMsg(MSG& msg);
    static LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

    HWND m_handle = nullptr;
    HICON m_icon = nullptr;
    HICON m_smallIcon = nullptr;  // given to window classes, which would otherwise each scale one
    std::string m_title;
    TForm* m_mainForm = nullptr;
    bool m_showMainForm = true;
    bool m_terminated = false;
    bool m_running = false;
    bool m_shutdownPending = false;
};

extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
    void* memory = ::operator new(sizeof(T));
    // The reference is valid (not yet constructed) while the constructor runs.
    reference = static_cast<T*>(memory);
    T* object = nullptr;
    try {
        object = ::new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    try {
        FinishCreate(object);
    } catch (...) {
        reference = nullptr;
        delete object;
        throw;
    }
}
