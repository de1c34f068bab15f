/*
 * Lets the user pick a file and plays it: the button's handler passes the dialog's file name to
 * the player, while a table built once pairs name strings with form members.
 */
#include "ui/Unit1.h"

TForm1* Form1 = nullptr;

const TPublishedTable* TForm1::Published() const {
    static const TPublishedTable table = TPublishedTable::Of<TForm1>()
                                             .Field("MediaPlayer1", &TForm1::MediaPlayer1)
                                             .Field("OpenDialog1", &TForm1::OpenDialog1)
                                             .Field("Button1", &TForm1::Button1)
                                             .Field("DBLookupListBox1", &TForm1::DBLookupListBox1)
                                             .Method("Button1Click", &TForm1::Button1Click);
    return &table;
}

void TForm1::Button1Click(TObject*) {
    // When Execute returns false, the player keeps its current file and state.
    if (!OpenDialog1->Execute()) return;
    MediaPlayer1->SetFileName(OpenDialog1->FileName());
    MediaPlayer1->Open();
    MediaPlayer1->Play();
}
