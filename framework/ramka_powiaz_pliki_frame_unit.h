// The documents linked to one database record: the files live in the company's folder under the
// documents folder, the links in `dokument_plik`. The frame lists them, previews the selected
// one (pictures with zoom, text, PDF), adds files from a dialog or dropped from the desktop,
// scans, deletes links with their files, opens, copies and mails files.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/vcl/forms.h"

#include <QStringList>
#include <functional>

class TAcroPDF;
class TADOQuery;
class TADOStoredProc;
class TControlBar;
class TDataSet;
class TGroupBox;
class TImage;
class TImgView32;
class TLabel;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TPopupMenu;
class TRichEdit;
class TSpeedButton;
class TToolBar;
class TToolButton;
class TVDXComboBox;
class TVDXListBox;

class Tramka_powiaz_pliki_frame : public TFrame
{
    Q_OBJECT
public:
    explicit Tramka_powiaz_pliki_frame(TComponent *Owner);
    ~Tramka_powiaz_pliki_frame() override;

    // The record whose files the frame shows; called once before the window shows.
    void Ustaw(const QString &nazwaTabeli, int idRekordu, bool edytowalne);
    // Lists the record's files; false when the table or the record is unknown.
    bool WczytajPliki();
    bool UstawParametry();
    // Links the current file to the record; true when the database took the link.
    bool ZapiszPlik();
    void DodajPlik(const QString &sciezka);
    // Asks for another name for a file whose name is taken; "" when cancelled.
    QString PlikJuzIstnieje(const QString &nazwa, const QString &katalog);
    // Files dropped from the desktop, in order.
    void UpuszczonePliki(const QStringList &pliki);

    // A scanner: given the full path proposed for the document, writes the paths it produced
    // (several separated by ";") and returns how many it produced.
    using Skaner = std::function<int(const QString &proponowana, QString &wynik)>;
    // Names the document, scans it and links what the scanner produced.
    void Skanuj(const Skaner &skaner);

    int Tabela() const { return m_tabela; }
    int IdRekordu() const { return m_idRekordu; }
    bool Edytowalne() const { return m_edytowalne; }
    QString KatalogBazowy() const { return m_katalogBazowy; }
    QString PodkatalogFirmy() const { return m_podkatalogFirmy; }
    QString KatalogFirmy() const { return m_katalogFirmy; }
    QString PrefiksSkanu() const { return m_prefiksSkanu; }
    // The full path of a list entry; empty for a stored path that leads out of the documents
    // folder.
    QString PelnaSciezka(int indeks) const;
    // The PDF viewer, null where there is none.
    TAcroPDF *Przegladarka() const { return m_pdf; }

    TPanel *Panel1;
    TControlBar *ControlBar1;
    TToolBar *ToolBar;
    TToolButton *bNowy;
    TToolButton *bEdycja;
    TToolButton *bUsun;
    TToolBar *ToolBarDodatkowy;
    TToolButton *bSkanuj;
    TToolButton *bKopiujDo;
    TToolButton *bWyslijPlikPrzezMail;
    TPanel *Panel2;
    TLabel *Label1;
    TGroupBox *GroupBox1;
    TVDXListBox *lbListaPlikow;
    TLabel *Label18;
    TPanel *ZPanel;
    TSpeedButton *bZIn;
    TVDXComboBox *cbScale;
    TSpeedButton *bZOut;
    TScrollBox *ScrollBox1;
    TLabel *BrakPodgladu;
    TImage *Image1;
    TRichEdit *RE;
    TImgView32 *IV32;
    TPopupMenu *PoP1;
    TMenuItem *Otworz1;
    TMenuItem *Otwrzzapomoc1;
    TMenuItem *Kopiujplikdo1;
    TMenuItem *WyslijPlikPrzezMail;
    TOpenDialog *OD1;
    TADOQuery *qPliki;
    TADOStoredProc *spZapiszPliki;
    TADOStoredProc *usun_rekord;

    void bNowyClick(TObject *Sender);
    void bEdycjaClick(TObject *Sender);
    void bUsunClick(TObject *Sender);
    void bSkanujClick(TObject *Sender);
    void bKopiujDoClick(TObject *Sender);
    void bWyslijPlikPrzezMailClick(TObject *Sender);
    void Otwrzzapomoc1Click(TObject *Sender);
    void lbListaPlikowClick(TObject *Sender);
    void lbListaPlikowKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void PoP1Popup(TObject *Sender);
    void qPlikiBeforeOpen(TDataSet *DataSet);
    void qPlikiAfterOpen(TDataSet *DataSet);
    void bZInClick(TObject *Sender);
    void bZOutClick(TObject *Sender);
    void cbScaleSelect(TObject *Sender);
    void IV32MouseWheel(
        TObject *Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool &Handled);
    void IV32MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ToolBarResize(TObject *Sender);

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void budujKontrolki();
    void budujPaskiNarzedzi();
    void budujNaglowek();
    void budujListe();
    void budujPasekSkali();
    void budujPodglad();
    void budujMenuPodreczne();
    void budujKomponentyBezOkna();
    void polaczZdarzenia();
    bool mozePowiazac() const;
    // Links each of the first n paths; the rest of the list is ignored.
    void podlaczSkany(int n, const QString &wynik);
    // Clears the selection and selects only that entry.
    void zaznaczTylko(int indeks);
    void pokazPodglad(bool pokazany);
    void ustawSkale(double skala);

    TAcroPDF *m_pdf = nullptr;
    int m_tabela = 0;
    int m_idRekordu = 0;
    QString m_prefiksSkanu;
    bool m_edycjaQEV = false;
    QString m_biezacaNazwa;
    QString m_biezacaSciezka;
    bool m_edytowalne = false;
    QString m_podkatalogFirmy;
    QString m_katalogFirmy;
    QString m_katalogBazowy;
};

// The file-name dialog: the name proposed is edited and written back whatever the answer;
// characters a file name cannot hold are dropped as they are typed or pasted, and a name that
// would leave its folder comes back empty. Empty texts show the defaults. The modal result.
int NowaNazwaPliku(Tramka_powiaz_pliki_frame *ramka, const QString &etykieta, QString &nazwa,
    const QString &tytul = QString(), const QString &tekstOk = QString(),
    const QString &tekstAnuluj = QString(), const QString &podpowiedz = QString());

namespace framework {
// The name of the scanned document: the remembered prefix, "_" and the time (yyyymmddhhnn),
// or the time alone.
QString scanProposal(const QString &prefiks, TDateTime teraz);
// The prefix an accepted name leaves: its part before the last "_", or the whole name.
QString scanPrefix(const QString &nazwa);
// The name the scanner is given: ".jpg" added unless the name ends in exactly ".jpg".
QString scanFileName(const QString &nazwa);
} // namespace framework
