// The main window.
#pragma once

#include "core/ClassRegistry.h"
#include "win/Button.h"
#include "win/DBLookupListBox.h"
#include "win/Form.h"
#include "win/MediaPlayer.h"
#include "win/OpenDialog.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TForm1"; }
    const TPublishedTable* Published() const override;

    // These four pointers start null and nothing in this class assigns them; Button1Click
    // dereferences the player and the dialog, so both must be set before it runs.
    TMediaPlayer* MediaPlayer1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TButton* Button1 = nullptr;
    TDBLookupListBox* DBLookupListBox1 = nullptr;

    void Button1Click(TObject* Sender);
};

extern TForm1* Form1;
