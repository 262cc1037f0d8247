/*
 * Builds a fixed-layout dialog that lists freshly produced files as links and opens them, or their
 * folder, through the desktop. The constructor creates the controls; the caller then fills `pliki`
 * and calls UstawPliki, which puts the paths on the labels and fits the window to their number. A
 * click finds its file by the number in the label's name, so the names and the order of `pliki`
 * have to stay in step. The folder commands look at the first file alone.
 */
#include "report/repengine/generated_files_form.h"

#include "funkcje/control_utils.h"
#include "funkcje/desktop_open.h"
#include "funkcje/translation.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "report/repengine/report_utils.h"

namespace {

constexpr int kEtykiet = 10; // Label2 .. Label11

QString T(const char *klucz)
{
    return PobierzTekstZasobu(QString::fromLatin1(klucz));
}

} // namespace

Tgeneruj_form::Tgeneruj_form(TComponent *Owner)
    : TForm(Owner)
{
    SetName(QStringLiteral("generuj_form"));
    SetBorderStyle(bsDialog);
    // With no border icons the title bar has no close box; the window is left by the button, which
    // Esc presses too because of SetCancel below.
    SetBorderIcons(TBorderIcons {});
    SetPosition(poMainFormCenter);
    SetCaption(QStringLiteral("Tworzenie plików"));
    SetClientWidth(601);
    SetClientHeight(299);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    Otworz = new TMenuItem(this);
    Otworz->SetName(QStringLiteral("Otworz"));
    Otworz->SetCaption(QStringLiteral("Otwórz"));
    Otworz->OnClick = [this](TObject *s) { OtworzClick(s); };
    PopupMenu1->Items()->Add(Otworz);
    Otworzlokalizacjepliku = new TMenuItem(this);
    Otworzlokalizacjepliku->SetName(QStringLiteral("Otworzlokalizacjepliku"));
    Otworzlokalizacjepliku->SetCaption(QStringLiteral("Otwórz lokalizację pliku"));
    Otworzlokalizacjepliku->OnClick = [this](TObject *s) { OtworzlokalizacjeplikuClick(s); };
    PopupMenu1->Items()->Add(Otworzlokalizacjepliku);

    Label1 = new TLabel(this);
    Label1->SetName(QStringLiteral("Label1"));
    Label1->SetParent(this);
    Label1->SetBounds(8, 8, 585, 13);
    Label1->SetCaption(QStringLiteral("Wygenerowano pliki:"));

    // Label number i + 2 stands for pliki[i]: Label2 shows entry 0 and Label11 entry 9. UstawPliki
    // finds the labels by these names and Label2Click reads the index out of them, so a renamed
    // label would lose its file.
    TLabel **etykiety[kEtykiet] = { &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8,
        &Label9, &Label10, &Label11 };
    for (int i = 0; i < kEtykiet; ++i) {
        auto *l = new TLabel(this);
        l->SetName(QStringLiteral("Label%1").arg(i + 2));
        l->SetParent(this);
        l->SetAutoSize(false);
        l->SetAlignment(taCenter);
        l->SetBounds(0, 32 + 20 * i, 601, 13);
        l->SetCursor(crHandPoint);
        l->SetShowHint(true);
        l->Font()->SetStyle(TFontStyles { fsUnderline });
        l->Font()->SetColor(clMenuHighlight);
        // One menu serves all the links; OtworzClick learns from PopupComponent which of them it
        // was opened over.
        l->SetPopupMenu(PopupMenu1);
        l->OnClick = [this](TObject *s) { Label2Click(s); };
        *etykiety[i] = l;
    }

    Label12 = new TLabel(this);
    Label12->SetName(QStringLiteral("Label12"));
    Label12->SetParent(this);
    Label12->SetAutoSize(false);
    Label12->SetAlignment(taCenter);
    Label12->SetBounds(0, 232, 601, 17);
    Label12->SetCaption(QStringLiteral("..."));
    Label12->OnClick = [this](TObject *s) { Label12Click(s); };

    ok = new TButton(this);
    ok->SetName(QStringLiteral("ok"));
    ok->SetParent(this);
    ok->SetBounds(263, 262, 74, 25);
    ok->SetCaption(QStringLiteral("Ok"));
    ok->SetModalResult(mrOk);
    ok->SetCancel(true);
    ok->OnClick = [this](TObject *s) { okClick(s); };

    OnCloseQuery = [this](TObject *s, bool &c) { FormCloseQuery(s, c); };

    // The translated captions replace the literals set above.
    SetCaption(T("Resstrings_IDS_TworzeniePlikow"));
    Label1->SetCaption(T("Resstrings_IDS_wygenerowano_pliki"));
    Otworz->SetCaption(T("Resstrings_IDS_Otworz"));
    Otworzlokalizacjepliku->SetCaption(T("Resstrings_IDS_Otworz_lokalizacje_pliku"));
}

Tgeneruj_form::~Tgeneruj_form() = default;

void Tgeneruj_form::UstawPliki(int n)
{
    // Bounded by the caller's count, by the ten labels and by the list itself: 12 files fill ten
    // labels, and Label12 with its "..." stands for the other two.
    for (int i = 0; i < n && i < kEtykiet && i < pliki.size(); ++i) {
        auto *l = qobject_cast<TLabel *>(FindComponent(QStringLiteral("Label%1").arg(i + 2)));
        // The system builds its paths with '\\'; the user reads them as the desktop writes them.
        l->SetCaption(rtl::NativePath(pliki[i]));
        l->SetHint(rtl::NativePath(pliki[i]));
    }
    for (int j = 2; j <= kEtykiet + 1; ++j) {
        TComponent *c = FindComponent(QStringLiteral("Label%1").arg(j));
        if (!c || c->ClassName() != QLatin1String("TLabel"))
            continue;
        auto *l = static_cast<TLabel *>(c);
        // Label j belongs to entry j - 2, so 3 files keep Label2 to Label4 and hide Label5 to
        // Label11.
        if (j <= n + 1) {
            l->SetEllipsisPosition(epPathEllipsis);
            l->SetVisible(true);
        } else {
            l->SetVisible(false);
        }
    }

    Label12->SetVisible(n > kEtykiet);
    // "..." takes the look of a link only while the first file exists, because a click opens that
    // file's folder.
    if (Label12->Visible() && !pliki.isEmpty() && FileExists(pliki.first())) {
        Label12->Font()->SetColor(Label2->Font()->Color());
        Label12->SetCursor(crHandPoint);
    } else {
        Label12->SetCursor(crDefault);
    }

    // One row for each file and one for "...", eleven at the most. With the constructor's sizes 3
    // files give 32 + 20 * 3 + 25 + 37 = 154, and the button moves to 154 - 25 - 37 = 92, right
    // below the third row.
    const int m = std::min(n, kEtykiet + 1);
    SetHeight(Label2->Top() + (Label2->Height() + 7) * m + ok->Height() + 37);
    ok->SetTop(Height() - ok->Height() - 37);
}

void Tgeneruj_form::FormCloseQuery(TObject *, bool &CanClose)
{
    // Disabling the button is enough to hold the window open.
    CanClose = ok->Enabled();
}

void Tgeneruj_form::okClick(TObject *)
{
    Close();
}

void Tgeneruj_form::Label2Click(TObject *Sender)
{
    auto *l = qobject_cast<TLabel *>(Sender);
    if (!l || l->Caption().isEmpty() || pliki.isEmpty())
        return;
    bool liczba = false;
    // "Label5" gives 5 - 2 = 3, the fourth file. A name without a number or an index past the list
    // opens nothing.
    const int i = l->Name().mid(5).toInt(&liczba) - 2;
    if (!liczba || i < 0 || i >= pliki.size())
        return;
    funkcje::OpenOnDesktop(funkcje::Opened::File, rtl::NativePath(pliki[i]));
}

void Tgeneruj_form::OtworzClick(TObject *)
{
    // Label2Click checks the type of what it gets, so a null or a component other than a label
    // ends there.
    Label2Click(PopupMenu1->PopupComponent());
}

void Tgeneruj_form::Label12Click(TObject *)
{
    OtworzFolderPierwszego();
}

void Tgeneruj_form::OtworzlokalizacjeplikuClick(TObject *)
{
    OtworzFolderPierwszego();
}

void Tgeneruj_form::OtworzFolderPierwszego()
{
    if (pliki.isEmpty())
        return;
    // Empty for a bare file name.
    const QString folder = ExtractFilePath(pliki.first());
    if (!folder.isEmpty())
        funkcje::OpenOnDesktop(funkcje::Opened::Folder, rtl::NativePath(folder));
}
