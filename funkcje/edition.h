// Which edition of the product runs, the installation data in the registry, and help.
#pragma once

#include <QString>

class TRegistry;
class TWinControl;

// 1 Discora, 2 DiscoraQEV, 3 DiscoraZUVO, 4 demo, 5 beta, other the main product; -1 when
// the host's version library cannot tell. Asked anew on every call.
int PobierzRodzajAplikacji();
QString KluczRejestruAplikacji();
bool CzyAplikacjaDemo();
bool CzyAplikacjaZUVO();
bool CzyAplikacjaQEV();

// Opens "\SOFTWARE\Kelvo" + podklucz, else "\SOFTWARE\VDX" + podklucz (tryb 0 read only,
// 1 existing, 2 create); true when it opened and holds wartosc (or wartosc is empty).
bool OtworzKluczRejestru(
    TRegistry *rejestr, const QString &podklucz, const QString &wartosc, int tryb);
// Fills what the registry holds; patch is 0 when there is nothing.
void OdczytajDaneInstalacji(int &patch, QString &wersja, QString &typ, QString &jezyk);

// The online help page of a topic for a Windows language id (<= 0: none).
QString AdresPomocy(int idJezyka, const QString &strona, QString *folder = nullptr);
QString KodJezykaPomocy(int idJezyka);
// The host's help for a context number (-1 the main page); false without the host library.
bool OtworzPomoc(int kontekst);
bool OtworzPomocGlowna(TWinControl *kontrolka);

namespace funkcje {
// Scheme and host of the help server.
QString helpServerAddress();
} // namespace funkcje
