/*
 * Keeps PNG icons under translated names and reads each one on demand. Listing a folder records a
 * path and the index -1 per key; the first request loads the icon and replaces the index with its
 * place in the collection, or with -2 on failure.
 */
#include "funkcje/flagsimages.h"

#include "funkcje/translation.h"
#include "platform/rtl/hostpath.h"
#include "platform/rtl/sysutils.h"

#include <QDir>

namespace {

const QString PrefiksKlucza = QStringLiteral("Resstrings_IDS_");
const QString MaskaPlikow = QStringLiteral("*.png");

QString katalogIkon()
{
    return rtl::HostPath(QStringLiteral("gfx\\icons"));
}

} // namespace

FlagsImages::FlagsImages()
{
    Przeladuj(QString());
}

FlagsImages::~FlagsImages() = default;

QString FlagsImages::NazwaZasobu(const QString &nazwaPliku)
{
    const int kropka = nazwaPliku.indexOf(QLatin1Char('.'));
    if (kropka < 0)
        return QString();
    return PrefiksKlucza + nazwaPliku.left(kropka);
}

QString FlagsImages::NazwaKlucza(const QString &nazwaPliku)
{
    const QString zasob = NazwaZasobu(nazwaPliku);
    if (zasob.isEmpty())
        return QString();
    QString tekst = PobierzTekstZasobu(zasob);
    // A text still carrying the prefix is the resource name itself, so "Resstrings_IDS_flag"
    // becomes "flag".
    if (tekst.startsWith(PrefiksKlucza))
        tekst.remove(0, PrefiksKlucza.size());
    return tekst;
}

void FlagsImages::Przeladuj(const QString &folder)
{
    // The three containers are emptied together because the indexes refer to places in m_obrazy.
    // Image pointers handed out earlier become invalid.
    m_obrazy.clear();
    m_indeksy.clear();
    m_sciezki.clear();
    Wczytaj(folder);
}

void FlagsImages::Wczytaj(const QString &folder)
{
    QString zrodlo = katalogIkon();
    if (!folder.isEmpty() && DirectoryExists(folder))
        zrodlo = rtl::NativePath(folder);
    const QDir dir(zrodlo);
    const QStringList pliki = dir.entryList({MaskaPlikow}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Unsorted);
    for (const QString &plik : pliki) {
        const QString klucz = NazwaKlucza(plik);
        // The first file of a key wins, and the listing is unsorted, so which of two comes first
        // is up to the directory.
        if (klucz.isEmpty() || m_sciezki.count(klucz))
            continue;
        m_sciezki[klucz] = dir.filePath(plik);
        m_indeksy[klucz] = -1;
    }
}

TPngImage *FlagsImages::GetImage(const QString &klucz)
{
    const auto it = m_indeksy.find(klucz);
    if (it == m_indeksy.end())
        return nullptr;
    if (it->second == -1)
        Zaladuj(klucz);
    // Reads the index again, as Zaladuj updates this same map entry. The registry keeps ownership
    // of the image.
    return it->second >= 0 ? m_obrazy[size_t(it->second)].get() : nullptr;
}

// Only an icon that was read joins the collection: failed lookups must not make it grow.
void FlagsImages::Zaladuj(const QString &klucz)
{
    auto obraz = std::make_unique<TPngImage>();
    try {
        obraz->LoadFromFile(m_sciezki[klucz]);
    } catch (...) {
        // Marked before the error goes on, so the next request returns null without reading the
        // file again.
        m_indeksy[klucz] = -2;
        throw;
    }
    m_obrazy.push_back(std::move(obraz));
    m_indeksy[klucz] = int(m_obrazy.size()) - 1;
}

FlagsImages *GetFlagsImages()
{
    static FlagsImages rejestr;
    return &rejestr;
}
