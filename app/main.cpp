// The main block: the start-up calls, in order. It catches nothing.
#include "data/Unit2.h"
#include "ui/Unit1.h"
#include "win/Application.h"
#include "win/Entry.h"

void ProgramMain() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(DataModule2);
    Application->Run();
}
