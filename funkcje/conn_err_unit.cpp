#include "funkcje/conn_err_unit.h"

#include "contract/launcher.h"
#include "funkcje/host_library.h"
#include "funkcje/host_settings.h"
#include "funkcje/messages.h"
#include "platform/ado/adodb.h"
#include "platform/rtl/hooks.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/process.h"

#include <QPointer>
#include <memory>

namespace {

const QString kHubstate = QStringLiteral("Hubstate.dll");
const QString kMainDatabase = QStringLiteral("KolmarMDF");

// The window of this module when the host keeps none: one for the life of the process.
QPointer<TForm> &ownWindow()
{
    static QPointer<TForm> window;
    return window;
}

std::unique_ptr<TADOConnection> probeConnection(TADOConnection *polaczenie)
{
    auto probe = std::make_unique<TADOConnection>(nullptr);
    probe->SetLoginPrompt(false);
    probe->SetConnectionTimeout(5);
    probe->SetDefaultDatabase(kMainDatabase);
    probe->SetIsolationLevel(ilReadCommitted);
    probe->SetProvider(QStringLiteral("SQLOLEDB.1"));
    probe->SetConnectionString(polaczenie->ConnectionString());
    return probe;
}

bool tryOpen(TADOConnection *connection)
{
    try {
        connection->Open();
    } catch (...) {
        // Any failure to connect means the server does not answer.
    }
    return connection->Connected();
}

TLabel *label(Tconn_err_form *form, const char *name, int left, int top, int width, int height,
    const QString &caption)
{
    auto *l = new TLabel(form); // owned by the form
    l->SetName(QLatin1String(name));
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(left, top, width, height);
    l->SetCaption(caption);
    l->Font()->SetHeight(-16);
    l->SetParentFont(false);
    return l;
}

TButton *button(Tconn_err_form *form, const char *name, int left, const QString &caption)
{
    auto *b = new TButton(form); // owned by the form
    b->SetName(QLatin1String(name));
    b->SetParent(form);
    b->SetBounds(left, 73, 137, 25);
    b->SetCaption(caption);
    return b;
}

// The login of the user this program runs for, read on the host's connection (repaired by
// the time anyone restarts); empty when it cannot be read. No guarded try: the window that a
// lost server would bring up is the one asking.
QString loginOfCurrentUser()
{
    TADOConnection *baza = nullptr;
    {
        funkcje::HostLibrary datalib(QStringLiteral("datalib.dll"));
        if (auto get = datalib.get(contract::datalib::Baza))
            baza = get();
    }
    const int idU = PobierzIdu();
    if (!baza || idU <= 0)
        return QString();
    try {
        TADOQuery zapytanie(nullptr);
        zapytanie.SetConnection(baza);
        zapytanie.SQL()->SetText(
            QStringLiteral("select uzytkownik from uzytkownik where uid = :id_u"));
        TParameter *id = zapytanie.Parameters()->ParamByName(QStringLiteral("id_u"));
        id->SetDataType(ftInteger);
        id->SetValue(idU);
        zapytanie.Open();
        return zapytanie.IsEmpty()
            ? QString()
            : zapytanie.FieldByName(QStringLiteral("uzytkownik"))->AsString().trimmed();
    } catch (...) {
        return QString();
    }
}

} // namespace

Tconn_err_form::Tconn_err_form(TComponent *wlasciciel, TADOConnection *polaczenie)
    : TForm(wlasciciel)
    , m_polaczenie(polaczenie)
{
    SetName(QStringLiteral("conn_err_form"));
    SetCaption(QStringLiteral("Błąd połączenia z bazą"));
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons { biSystemMenu });
    SetColor(clWhite);
    Font()->SetName(QStringLiteral("Segoe UI"));
    Font()->SetHeight(-11);
    SetPosition(poMainFormCenter);
    SetClientWidth(377);
    SetClientHeight(111);

    Label1 = label(this, "Label1", 4, 8, 341, 21,
        QStringLiteral("Połączenie z serwerem Kolmar zostało przerwane."));
    Label2 = label(
        this, "Label2", 46, 40, 265, 21, QStringLiteral("Proszę czekać na ponowne połączenie."));
    Label2->SetVisible(false);
    mxFlatButton1 = button(this, "mxFlatButton1", 207, QStringLiteral("Zamknij program"));
    mxFlatButton1->OnClick = [this](TObject *sender) { mxFlatButton1Click(sender); };
    uruchom = button(this, "uruchom", 36, QStringLiteral("Uruchom ponownie"));
    uruchom->SetEnabled(false);
    uruchom->OnClick = [this](TObject *sender) { uruchomClick(sender); };

    check_con_timer = new TTimer(this); // owned by the form
    check_con_timer->SetName(QStringLiteral("check_con_timer"));
    check_con_timer->SetEnabled(false);
    check_con_timer->SetInterval(5000);
    check_con_timer->OnTimer = [this](TObject *sender) { check_con_timerTimer(sender); };

    OnShow = [this](TObject *sender) { FormShow(sender); };
    SetTag(0);
}

TADOConnection *Tconn_err_form::Polaczenie() const
{
    return m_polaczenie;
}

void Tconn_err_form::FormShow(TObject *)
{
    check_con_timer->SetEnabled(true);
    SetTag(1);
    uruchom->SetEnabled(false);
}

void Tconn_err_form::check_con_timerTimer(TObject *)
{
    if (!Showing() || !m_polaczenie)
        return;
    auto probe = probeConnection(m_polaczenie);
    if (!tryOpen(probe.get()))
        return;
    check_con_timer->SetEnabled(false);
    probe->Close();
    bool repaired = false;
    try {
        m_polaczenie->Close();
        m_polaczenie->Open();
        rtl::hooks::sleep(3000);
        m_polaczenie->Execute(QStringLiteral("use [KolmarMDF]"));
    } catch (...) {
        // Judged below by the connection's state and errors.
    }
    repaired = m_polaczenie->Connected() && m_polaczenie->Errors()->Count() == 0;
    probe.reset();
    if (repaired) {
        SetTag(0);
        uruchom->SetEnabled(true);
        Repaint();
        Application->ProcessMessages();
    }
}

void Tconn_err_form::mxFlatButton1Click(TObject *)
{
    SetModalResult(mrCancel);
}

void Tconn_err_form::uruchomClick(TObject *)
{
    PonowneLogowanie();
    ZakonczProgramGlowny();
}

bool CzySerwerDostepny(TADOConnection *polaczenie)
{
    if (!polaczenie)
        return false;
    auto probe = probeConnection(polaczenie);
    if (!tryOpen(probe.get()))
        return false;
    probe->Close();
    return true;
}

TForm *PobierzOknoBleduPolaczenia()
{
    funkcje::HostLibrary hubstate(kHubstate);
    if (auto get = hubstate.get(contract::hubstate::GetConnErrWindow))
        return get();
    return ownWindow();
}

void UstawOknoBleduPolaczenia(TForm *okno)
{
    funkcje::HostLibrary hubstate(kHubstate);
    if (auto set = hubstate.get(contract::hubstate::SetConnErrWindow)) {
        set(okno);
        return;
    }
    ownWindow() = okno;
}

int ZakonczProces(const QString &nazwaExe)
{
    if (nazwaExe.isEmpty() || nazwaExe.size() > 260)
        return 7;
    const QList<DWORD> found = win::FindProcessesByName(nazwaExe);
    if (found.isEmpty())
        return 1;
    return win::TerminateProcessById(found.first(), 0) ? 0 : 4;
}

int ZakonczProces(const wchar_t *nazwaExe)
{
    return ZakonczProces(nazwaExe ? QString::fromWCharArray(nazwaExe) : QString());
}

int ZakonczProgramGlowny()
{
    // This program, not the first one of that name: that may be another user's.
    rtl::hooks::endProcess(0);
}

void PonowneLogowanie()
{
    // The report process serves a host that still runs: started again from here, the program
    // would stand twice. The report process ends alone; its host stays as it is.
    if (CzyProgramRaportowy())
        return;
    // The program ends after this whatever happens: a restart that cannot come is told, so the
    // user does not wait for it. It comes back for the user who asked, in that user's language.
    const QString language = PobierzKluczJezyka();
    const auto tell = [](const QString &text) { PokazKomunikat(text, MB_ICONERROR); };
    const QStringList command
        = contract::launcher::ReloginCommand(loginOfCurrentUser(), language, tell);
    if (!command.isEmpty())
        contract::launcher::StartRelogin(command, language, tell);
}

namespace funkcje {

void restartConnectionProbe(TForm *okno)
{
    if (auto *timer
        = qobject_cast<TTimer *>(okno->FindComponent(QStringLiteral("check_con_timer"))))
        timer->SetEnabled(true);
}

} // namespace funkcje
