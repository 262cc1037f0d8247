// The window the export shows after it wrote files into the user's reports folder: the files
// as links (a click opens one with its program), "..." and a menu item open their folder.
#pragma once

#include "platform/vcl/forms.h"

#include <QStringList>

class TButton;
class TLabel;
class TMenuItem;
class TPopupMenu;

class Tgeneruj_form : public TForm
{
    Q_OBJECT
public:
    explicit Tgeneruj_form(TComponent *Owner);
    ~Tgeneruj_form() override;

    TLabel *Label1;
    TLabel *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
        *Label11;
    TLabel *Label12;
    TButton *ok;
    TPopupMenu *PopupMenu1;
    TMenuItem *Otworz;
    TMenuItem *Otworzlokalizacjepliku;

    // The produced files in the order the export wrote them, the main report's first.
    QStringList pliki;

    // Lays the window out for n files (the number of entries of `pliki`).
    void UstawPliki(int n);

    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void okClick(TObject *Sender);
    void Label2Click(TObject *Sender);
    void Label12Click(TObject *Sender);
    void OtworzClick(TObject *Sender);
    void OtworzlokalizacjeplikuClick(TObject *Sender);

private:
    void OtworzFolderPierwszego();
};
