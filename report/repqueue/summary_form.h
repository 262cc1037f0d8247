// The summary of a template set's generation: which generated files the user keeps.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vdx/virtualtrees.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TADOConnection;
class TButton;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;

// The data of a file row: the generated file.
struct SNazwaId
{
    QString sciezka;
};

// One row of the summary tree: a template (level 0) or one of its files (level 1).
struct WierszPodsumowania
{
    int poziom = 0;
    QString tekst;
    int stan = -1; // state image: 3 approved, 2 not; -1 none
    bool wlaczony = true;
    std::unique_ptr<SNazwaId> dane;
};

class TSummaryTree;

class Tpodsumowanie_gen_raport_form : public TForm
{
    Q_OBJECT
public:
    explicit Tpodsumowanie_gen_raport_form(TComponent *owner);
    ~Tpodsumowanie_gen_raport_form() override;
    void AfterConstruction() override;

    void Wypelnij(const QString &dokument, bool tylkoOdczyt);

    void Button1Click(TObject *sender);
    void TreeMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void Zaznacz(bool zaznacz);
    // The text of a row as the tree shows it: a file's row names the file it would delete.
    static QString TekstWiersza(const WierszPodsumowania &w);
    // Enter is Ok; Esc closes as the window's close box does.
    bool DialogKey(TWinControl *focused, uint16_t key, TShiftState shift) override;

    std::vector<WierszPodsumowania> Wiersze;
    bool TylkoOdczyt() const { return m_tylkoOdczyt; }

    TPanel *Panel1 = nullptr;
    TLabel *Label1 = nullptr;
    TPanel *Panel2 = nullptr;
    TSummaryTree *Tree = nullptr;
    TPanel *Panel3 = nullptr;
    TLabel *Label2 = nullptr;
    TButton *Button1 = nullptr;
    TPopupMenu *PopupMenu1 = nullptr;
    TMenuItem *Zaznaczwszystko1 = nullptr;
    TMenuItem *Odznaczwszystko1 = nullptr;

private:
    void OtworzPlik(const WierszPodsumowania &w);

    bool m_tylkoOdczyt = false;
    bool m_zamykanieOk = false;
};

class TSummaryTree : public TVirtualStringTree
{
    Q_OBJECT
public:
    TSummaryTree(TComponent *owner, Tpodsumowanie_gen_raport_form *form);

protected:
    QString DoGetText(PVirtualNode node, TColumnIndex column) override;
    void DoPaintCell(TCanvas *canvas, PVirtualNode node, TColumnIndex column,
                     const TRect &cellRect) override;

private:
    Tpodsumowanie_gen_raport_form *m_form;
};

// The files a generated-files document lists (each file's ExportFileName), in its order.
QStringList PlikiPodsumowania(const QString &dokument);
// Fills and shows the dialog (not modal); it works on the host's connection.
Tpodsumowanie_gen_raport_form *PokazPodsumowanieGeneracji(const QString &dokument,
                                                         TADOConnection *polaczenie,
                                                         bool tylkoOdczyt);
// Deletes the file's row and the file.
void UsunWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie);
// Keeps the file: its row is marked approved.
void ZatwierdzWygenerowanyPlik(const QString &sciezka, TADOConnection *polaczenie);
