// The icon registry: small PNG icons from gfx\icons, each found by the translated name of its
// file's stem (or the stem itself when it has no translation). Files are listed at start; an
// icon is read the first time it is asked for and then kept.
#pragma once

#include "platform/vcl/graphics.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

class FlagsImages
{
public:
    FlagsImages();
    ~FlagsImages();
    FlagsImages(const FlagsImages &) = delete;
    FlagsImages &operator=(const FlagsImages &) = delete;

    // The icon for the key, read on first request; null for a key that is not listed. A file
    // that cannot be read raises the reader's error once; the key then stays without an icon.
    TPngImage *GetImage(const QString &klucz);
    // Forgets every icon and lists the folder again (the icons folder when folder is empty or
    // does not exist).
    void Przeladuj(const QString &folder);
    void Wczytaj(const QString &folder);

    // "Resstrings_IDS_" + the file name up to its first "."; empty without a ".".
    static QString NazwaZasobu(const QString &nazwaPliku);
    // The translated name of the file's stem without the key prefix; empty without a ".".
    static QString NazwaKlucza(const QString &nazwaPliku);

    // What is listed and what was read, for those who check the registry.
    int ListedCount() const { return int(m_sciezki.size()); }
    int LoadedCount() const { return int(m_obrazy.size()); }

private:
    void Zaladuj(const QString &klucz);

    // key -> index into m_obrazy; -1 listed but not read yet, -2 could not be read
    std::map<QString, int> m_indeksy;
    std::map<QString, QString> m_sciezki;
    std::vector<std::unique_ptr<TPngImage>> m_obrazy;
};

// The module's registry, made on first use.
FlagsImages *GetFlagsImages();
