// Translated texts, form translation from the database, window styling and the host's
// connections for a window's ADO components.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class TComponent;
class TADOConnection;

// The host's text for a message key; the key itself when the host has none. A title other
// than "Kolmar" replaces the product name in the text.
QString PobierzTekstZasobu(const QString &klucz);

namespace funkcje {
QString textWithParameters(const QString &klucz, const std::vector<std::optional<QString>> &args);
inline std::optional<QString> parameterArg(std::nullptr_t)
{
    return std::nullopt;
}
inline std::optional<QString> parameterArg(const QString &s)
{
    return s;
}
inline std::optional<QString> parameterArg(const char *s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}
inline std::optional<QString> parameterArg(const char16_t *s)
{
    return s ? std::optional<QString>(QString::fromUtf16(s)) : std::nullopt;
}
inline std::optional<QString> parameterArg(const wchar_t *s)
{
    return s ? std::optional<QString>(QString::fromWCharArray(s)) : std::nullopt;
}
} // namespace funkcje

// The translated text with "%1", "%2", ... filled in (the first occurrence of each); the
// arguments end at the first null one. TekstZParametrami(klucz, a, b, nullptr).
template <class... A> QString TekstZParametrami(const QString &klucz, const A &...args)
{
    return funkcje::textWithParameters(klucz, { funkcje::parameterArg(args)... });
}

// Styles and, for a language other than Polish, translates a window from the database.
void TlumaczFormatke(const QString &nazwaDll, TComponent *forma);
void UstawPodpowiedzSzukania(TComponent *forma);
void UstawKolorTlaFormatki(TComponent *forma);
// czyEdycja -1: the edition decides.
void UstawKolorKomponentow(TComponent *komponent, int kolor, bool czyKolor, int czyEdycja);
// True when the component already had the window colour and the walk may stop there.
bool UstawKolorKontrolki(TComponent *kontrolka, int kolor, bool czyKolor, bool czyEdycja);
// 0 done, 1 no connection, -1 no host data library, else the system's last error code.
int UstawPolaczenieADO(TComponent *forma, TADOConnection **polaczenie = nullptr);

namespace funkcje {
// Font colours the edition made for an outside firm shows in its own scheme; -1 when the
// colour is not one of them.
int editionFontColour(int kolor);
// A window's name without a trailing "_<digits>".
QString baseWindowName(const QString &name);
} // namespace funkcje
