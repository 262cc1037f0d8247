// The worker behind the modal progress window: it runs a work routine on a thread of its own
// while the window shows; the routine reports each step through its progress handle, and the
// window closes when the routine has returned.
#pragma once

#include "funkcje/progress_unit.h"

#include "platform/vcl/forms.h"
#include "platform/win/messages.h"

#include <memory>

// The progress handle of a work routine, passed by value. Every change of the window reaches
// it on the UI thread.
struct Postep
{
    int pozycja = 0;
    TNewProgressForm *okno = nullptr;

    // Stores the position and moves the gauge (the window shows "position/maximum").
    void UstawPozycje(int p)
    {
        pozycja = p;
        if (okno)
            SendMessage(UchwytOkna(), TNewProgressForm::WM_POSTEP, WPARAM(p), 0);
    }
    void UstawMaksimum(int m)
    {
        if (!okno)
            return;
        TNewProgressForm *o = okno;
        TThread::Synchronize(nullptr, [o, m] {
            o->progressBar->SetMax(m);
            o->progressBar->Invalidate();
        });
    }
    HWND UchwytOkna() const { return okno ? okno->Handle() : nullptr; }
    bool Anulowano() const { return okno && okno->Get_Anulowano(); }
};

template <class T>
class progress_thread
{
public:
    using Procedura1 = void (*)(T *, Postep);
    using Procedura2 = void (*)(Postep);
    using Procedura3 = void (*)(T *);
    using Procedura4 = void (*)();

    progress_thread(T *ramka, Procedura1 procedura)
        : m_okno(vcl::Create<TNewProgressForm>(Application))
    {
        m_blok.ramka = ramka;
        m_blok.postep.okno = m_okno;
        m_blok.procedura1 = procedura;
        // The window's handle is made here, on the UI thread, before the worker sends to it.
        m_okno->Handle();
    }
    ~progress_thread() { vcl::Free(m_okno); }
    progress_thread(const progress_thread &) = delete;
    progress_thread &operator=(const progress_thread &) = delete;

    TNewProgressForm *Okno() const { return m_okno; }

    // Shows the window modally with the title, the description and, when allowed, Cancel;
    // returns once the routine has ended and the window has closed.
    void Uruchom(const QString &tytul, const QString &opis, bool anulowanie)
    {
        m_okno->lblDesc->SetCaption(opis);
        m_okno->lblDesc->SetVisible(true);
        if (!anulowanie)
            m_okno->btnCancel->SetVisible(false);
        m_okno->btnSuspend->SetVisible(false);
        m_okno->lblTitle->SetCaption(tytul);
        m_okno->lblTitle->SetVisible(true);
        Watek watek(m_blok);
        m_okno->Set_Watek(&watek);
        if (!m_blok.procedura1 && !m_blok.procedura2 && (m_blok.procedura3 || m_blok.procedura4))
            m_okno->UstawAnimacje(1);
        m_okno->ShowModal();
        watek.WaitFor();
        m_okno->Set_Watek(nullptr);
    }

private:
    struct Blok
    {
        T *ramka = nullptr;
        Postep postep;
        Procedura1 procedura1 = nullptr;
        Procedura2 procedura2 = nullptr;
        Procedura3 procedura3 = nullptr;
        Procedura4 procedura4 = nullptr;
    };

    class Watek : public TThread
    {
    public:
        explicit Watek(const Blok &blok)
            : TThread(true)
            , m_blok(blok)
        { }

    protected:
        void Execute() override
        {
            try {
                if (m_blok.procedura1)
                    m_blok.procedura1(m_blok.ramka, m_blok.postep);
                else if (m_blok.procedura2)
                    m_blok.procedura2(m_blok.postep);
                else if (m_blok.procedura3)
                    m_blok.procedura3(m_blok.ramka);
                else if (m_blok.procedura4)
                    m_blok.procedura4();
            } catch (...) {
                // The window must close whatever the routine did; its own steps report errors.
            }
            // Releasing the handle lets the window close, which ends its modal loop.
            TNewProgressForm *okno = m_blok.postep.okno;
            Synchronize([okno] {
                okno->MoznaZamknac = true;
                okno->Close();
            });
        }

    private:
        Blok m_blok;
    };

    TNewProgressForm *m_okno;
    Blok m_blok;
};
