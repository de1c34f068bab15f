// The main block: the start-up calls, in order. It catches nothing.
#include "ui/Unit1.h"
#include "win/Application.h"
#include "win/Entry.h"

void ProgramMain() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}
