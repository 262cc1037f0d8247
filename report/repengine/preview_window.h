// The report window: one report job loaded into the report component, prepared, then shown as a
// preview (a host child window or a modal window), printed, exported or mailed. A render into a
// file needs no window: it runs on the prepared report alone.
#pragma once

#include "contract/crystal_param.h"
#include "contract/messages.h"
#include "platform/rtl/classes.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/forms.h"
#include "platform/win/wintypes.h"
#include "report/repengine/prepared_report.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class TADOCommand;
class TADODataSet;
class TADOQuery;
class TCrpe;
class TEdit;
class TImageList;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TSaveDialog;
class TComboBox;
class TTimer;
class TVDXEdit;

namespace repengine {
class ViewerHooks;
}

// The window is the prepared report (its components, job and output fields) with its widgets.
class Tcrystal_raport_form : public TForm, public repengine::PreparedReport
{
    Q_OBJECT
public:
    explicit Tcrystal_raport_form(TComponent *Owner);
    ~Tcrystal_raport_form() override;

    // ---- controls ----
    TPanel *Panel2;
    TToolBar *ToolBar1;
    TToolButton *AnimacjaTB;
    TToolButton *PierwszaStronaTB;
    TToolButton *PoprzedniaStronaTB;
    TPanel *CrystalStronyPanel;
    TEdit *MemoStronaZ;
    TLabel *LabelStronZ;
    TToolBar *ToolBar2;
    TToolButton *NastepnaStronaTB;
    TToolButton *OstatniaStronaTB;
    TToolButton *DrukujTB;
    TToolButton *ExportTB;
    TToolButton *ExportMailTB;
    TToolButton *Orientation;
    TToolButton *ZoomNormalTB;
    TToolButton *ZoomSzerokoscTB;
    TToolButton *ZoomCalaTB;
    TPanel *Panel1;
    TComboBox *ZoomComboBox;
    TPanel *Panel3;
    TVDXEdit *szukany_tekst;
    TToolBar *ToolBar3;
    TToolButton *Close_rap;
    TTimer *CrystalTimer;
    TPopupMenu *ExportPopupMenu;
    TPopupMenu *MailPopupMenu;
    TSaveDialog *ExportSaveDialog;
    TADOCommand *kasuj;
    TADOQuery *ADOQuery1;
    TADOQuery *ADOQuery2;
    TADODataSet *ADOXML;
    TImageList *ilToBaRaportyStd;
    TImageList *ilToBaRaportySzare;
    TImageList *ilToBaRaportyAktyw;

    // ---- fields (the job, the components and the output fields are the prepared report's) ----
    bool zamykanie = false;
    TRect obszarZakladekGlowny {};
    TRect obszarZakladekRON {};
    TRect obszarZakladekRWU {};
    bool przygotowanie = true;
    int32_t idUzytkownika = 0;
    QString kluczStanowiska;
    int32_t biezacaStrona = 0;
    bool uruchomionyWProcesieRaportow = false;
    int32_t czyscDummy = 0;
    TWndMethod poprzedniaProceduraOkna;
    bool zamkniecieObsluzone = false;
    bool podglad = false;
    bool wNawigacji = false;

    QString reportCaption() const override { return Caption(); }

    // ---- published handlers ----
    void FormClose(TObject *Sender, TCloseAction &Action);
    // Esc closes the preview as its close button does.
    bool DialogKey(TWinControl *focused, uint16_t key, TShiftState shift) override;
    void FormDestroy(TObject *Sender);
    void FormResize(TObject *Sender);
    void CrystalTimerTimer(TObject *Sender);
    void OrientationClick(TObject *Sender);
    void Close_rapClick(TObject *Sender);
    void CrystalRaportwOnDrillHyperLink(
        TObject *Sender, const QString &HyperLinkText, bool &Cancel);
    void CrystalRaportwOnDrillGroup(
        TObject *Sender, const QStringList &GroupList, int DrillType, bool &Cancel);

    // Paging, zoom and search.
    void PierwszaStronaTBClick(TObject *Sender);
    void PoprzedniaStronaTBClick(TObject *Sender);
    void NastepnaStronaTBClick(TObject *Sender);
    void OstatniaStronaTBClick(TObject *Sender);
    void MemoStronaZKeyPress(TObject *Sender, QChar &Key);
    void MemoStronaZClick(TObject *Sender);
    void CrystalRaportwOnStopEvent(TObject *Sender, bool &Cancel);
    void cr_ROZ_RWUwOnStopEvent(TObject *Sender, bool &Cancel);
    void cr_ROZ_RONwOnStopEvent(TObject *Sender, bool &Cancel);
    void ZoomNormalTBClick(TObject *Sender);
    void ZoomSzerokoscTBClick(TObject *Sender);
    void ZoomCalaTBClick(TObject *Sender);
    void ZoomComboBoxChange(TObject *Sender);
    void szukany_tekstEnter(TObject *Sender);
    void szukany_tekstChange(TObject *Sender);
    void szukany_tekstKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // Printing.
    void DrukujTBClick(TObject *Sender);

    // Export (export_report.cpp): the drop-down items of ExportTB; the button itself is PDF.
    TMenuItem *XLSPopUmMenu;
    TMenuItem *CSVPopUmMenu;
    TMenuItem *HTMLPopUmMenu;
    TMenuItem *XMLPopUmMenu;
    TMenuItem *RTFPopUmMenu;
    void ExportTBClick(TObject *Sender);
    void XLSPopUmMenuClick(TObject *Sender);
    void CSVPopUmMenuClick(TObject *Sender);
    void HTMLPopUmMenuClick(TObject *Sender);
    void XMLPopUmMenuClick(TObject *Sender);
    void RTFPopUmMenuClick(TObject *Sender);
    // Exports the report and its non-empty parts into `nazwa`; true when all were written.
    bool EksportujRaport(QString nazwa, unsigned format, bool bezOknaPlikow);

    // Mail (mailing.cpp): the items of MailPopupMenu.
    TMenuItem *PDFMailPopUmMenu;
    TMenuItem *XLSMailPopUmMenu;
    TMenuItem *CSVMailPopUmMenu;
    TMenuItem *HTMLMailPopUmMenu;
    TMenuItem *XMLMailPopUmMenu;
    TMenuItem *RTFMailPopUmMenu;
    void ExportMailTBClick(TObject *Sender);
    void PDFMailPopUmMenuClick(TObject *Sender);
    void XLSMailPopUmMenuClick(TObject *Sender);
    void CSVMailPopUmMenuClick(TObject *Sender);
    void HTMLMailPopUmMenuClick(TObject *Sender);
    void XMLMailPopUmMenuClick(TObject *Sender);
    void RTFMailPopUmMenuClick(TObject *Sender);
    // Exports into a new temporary file and mails it, unless the output mode or the process
    // rules the mail out.
    bool WyslijRaport(unsigned format);
    bool WyslijZPowiazanymiPlikami();

    // The viewers' hooks of this window (page views found, mouse wheel taken over).
    repengine::ViewerHooks *Podglady() const { return m_podglady.get(); }

private:
    void ProceduraOkna(TMessage &Message);
    void budujKontrolki();
    void budujObrazki();
    void budujMenuEksportu();
    void budujMenuPoczty();
    std::unique_ptr<repengine::ViewerHooks> m_podglady;
};

// Prepares and runs the window's job: mode 0 the first run, 1 again after an orientation
// change. 0 when it ran, 500 out of memory, else the main component's last error number (-1 no
// data).
int PrzygotujRaport(Tcrystal_raport_form *okno, int tryb);
// The run step of the preparation: shows the reports, embeds the viewers and enables the tool
// bar; the main report's page count.
int WykonajRaport(Tcrystal_raport_form *okno, int tryb, int32_t *wynik);
void UstawTytulZakladki(Tcrystal_raport_form *okno);
void PrzygotujCzesciRMKPP(Tcrystal_raport_form *okno);

namespace repengine {

// What the preview window and the batch renderer share of a preparation and its run step.
//
// Prepares the window's job with the window's components, job and flags, and the caller's
// title and run steps; the window takes the page count and description pattern it gives.
int prepareWindowReport(Tcrystal_raport_form *okno, int tryb,
    std::function<void(TWinControl *)> ustawTytul,
    std::function<uint32_t(TWinControl *, int, int32_t *)> wykonaj);
// The run step proper: the formula files on the first run (the window closed on a re-layout),
// the pages counted and, for the screen, the report and its parts shown. Raises what the
// component raises.
void runWindowReport(Tcrystal_raport_form *okno, int tryb);
// For the screen, the report and its parts shown in their page views; paging starts on the
// first page.
void showWindowReport(Tcrystal_raport_form *okno);
// After the run step: the pages counted again (none when the report cannot run), the page
// field and the page count shown, the tool bar enabled; the main report's page count.
int showWindowPages(Tcrystal_raport_form *okno);

} // namespace repengine

// Closes the report jobs and deletes the temporary copy of the report definition.
void ZamknijRaporty(Tcrystal_raport_form *okno);
// The page box shows the current page.
void AktualizujPoleStrony(Tcrystal_raport_form *okno);
