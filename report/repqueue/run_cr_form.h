// The window of a finished preview job: a home inside the host for the report process's
// window, its log records, the produced file and the closing handshake with host and process.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/win/process.h"
#include "platform/win/wintypes.h"

#include <QPointer>

class CRXmlParams;
class TLabel;
class TMemo;
class TPanel;
class QSocketNotifier;
class QWidget;
class QWindow;

class Trun_cr_form : public TForm
{
    Q_OBJECT
public:
    explicit Trun_cr_form(TComponent *owner);
    ~Trun_cr_form() override;
    void AfterConstruction() override;

    void UstawOknoRaportu(HWND okno);
    void Pokaz(bool v);
    bool CzyProcesDziala() const;
    // Makes the form a maximised MDI child holding the process window.
    void Osadz(HWND okno);
    bool Pokazany() const { return m_pokazany; }
    QString mLog1Tekst() const;
    // The report process's own window shows inside this one (on a desktop that can embed it).
    bool OsadzonyNatywnie() const { return m_kontener; }

    TLabel *lblInfo = nullptr;
    TPanel *Logi = nullptr;
    TMemo *mLog1 = nullptr;
    TMemo *mLog2 = nullptr;

    HWND OknoProcesu = nullptr;
    int64_t IdProcesu = 0;
    win::ProcessName Proces; // the process IdProcesu names, as it was started
    int PrintOrExport = 0;
    QString PlikTekst;
    QString NazwaRaportu;

protected:
    bool WidgetEvent(QEvent *event) override;

private:
    void ObsluzKomunikat(TMessage &m);
    void OsadzNatywne();
    void DopasujKontener(bool ponownie = false);
    void SprawdzOsadzony();
    void CzuwajNadProcesem();
    // To the report process's window while this is the main window's active child; back to the
    // main window once another child is.
    void DajKlawiatureRaportowi();
    class KlawiaturaRaportu;

    TWndMethod m_poprzedniaProc;
    bool m_pokazany = true;
    WId m_natywne = 0; // the report process's window on the desktop, as it answered 1228
    QPointer<QWindow> m_obce;
    QPointer<QWidget> m_kontener;
    win::ProcessHandle m_proces; // held while its window shows here, to see it end
    QPointer<QSocketNotifier> m_koniecProcesu;
};

// The result window of a preview job; embedded and shown at once when `osadz` and `sukces` are
// set and the job is a preview.
Trun_cr_form *UtworzOknoPostepu(const CRXmlParams &zadanie, HWND okno, bool osadz, bool sukces);
