// The connection-lost window: probes the server every 5 seconds, repairs the broken connection
// once it answers, and offers a restart through the launcher or the end of the program. One
// window is shared by the whole process through the host's shared-data library.
#pragma once

#include "platform/vcl/forms.h"

#include <QPointer>

class TADOConnection;
class TButton;
class TLabel;
class TTimer;

class Tconn_err_form : public TForm
{
    Q_OBJECT
public:
    Tconn_err_form(TComponent *wlasciciel, TADOConnection *polaczenie);

    TLabel *Label1;
    TLabel *Label2;
    TButton *mxFlatButton1; // "Zamknij program"
    TButton *uruchom; // "Uruchom ponownie"
    TTimer *check_con_timer;

    void FormShow(TObject *Sender);
    void check_con_timerTimer(TObject *Sender);
    void mxFlatButton1Click(TObject *Sender);
    void uruchomClick(TObject *Sender);

    TADOConnection *Polaczenie() const;

private:
    QPointer<TADOConnection> m_polaczenie; // borrowed; the window may outlive it
};

// Whether the server of the connection answers now (a probe connection, 5 s at most).
bool CzySerwerDostepny(TADOConnection *polaczenie);
// The window registered for the whole process, or null.
TForm *PobierzOknoBleduPolaczenia();
void UstawOknoBleduPolaczenia(TForm *okno);

// Ends the first running program of that name (case ignored, ".exe" optional): 0 ended,
// 1 none runs, 2 cannot be ended, 4 ending failed, 7 name empty or longer than 260.
int ZakonczProces(const wchar_t *nazwaExe);
int ZakonczProces(const QString &nazwaExe);
// Ends this program, the one the modules run in.
int ZakonczProgramGlowny();
// Starts the launcher to bring the program back for the same user in the same language, once
// this program has ended (nothing when the launcher is missing; nothing from the report
// process, whose host runs on; a box when the user cannot be read).
void PonowneLogowanie();

namespace funkcje {
// Switches the probe timer of a connection-lost window on again (whichever module made it).
void restartConnectionProbe(TForm *okno);
} // namespace funkcje
