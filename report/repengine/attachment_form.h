// The mail's attachment choice: one ticked row per file; the first row is the report itself,
// greyed and always ticked.
#pragma once

#include "platform/vcl/forms.h"

#include <QStringList>

class TButton;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TVDXCheckListBox;

class Tcrystal_attachment_form : public TForm
{
    Q_OBJECT
public:
    explicit Tcrystal_attachment_form(TComponent *Owner);
    ~Tcrystal_attachment_form() override;

    TVDXCheckListBox *lv_attachment;
    TPanel *Panel1;
    TButton *b_ok;
    TButton *b_cancel;
    TPopupMenu *pm_zaznacz;
    TMenuItem *Zaznaczwszystkie1;
    TMenuItem *Odznaczwszystkie1;

    // One ticked row per file (its name without the folder); the first is fixed.
    void UstawPliki(const QStringList &pliki);
    bool Zaznaczony(int i) const;

    void FormResize(TObject *Sender);
    void lv_attachmentClickCheck(TObject *Sender);
    void Zaznaczwszystkie1Click(TObject *Sender);
    void Odznaczwszystkie1Click(TObject *Sender);

private:
    void UstawWszystkie(bool zaznacz);
};

// Lets the user untick attachments; the unticked ones leave the list. False when cancelled.
// One file or none needs no choice.
bool WybierzZalaczniki(QStringList &pliki);
