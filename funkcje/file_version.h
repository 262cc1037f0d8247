// A file's version resource, and version texts taken apart.
#pragma once

#include <QString>

struct TFileInfo
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString NumerWersji; // the fixed file version "a.b.c.d"
    QString SystemDocelowy; // the target operating system, described
    QString TypPliku; // the file type (and the subtype of drivers and fonts), described
    QString FlagiPliku; // the file flags, described
};

void WyczyscInformacjeOPliku(TFileInfo *info);
// 0 read (also after a reported failure), -1 no such file or no version resource.
int CzytajInformacjeOPliku(const QString &sciezka, TFileInfo *info);
inline int CzytajInfoPliku(const QString &sciezka, TFileInfo *info)
{
    return CzytajInformacjeOPliku(sciezka, info);
}
// "" when the file has no version resource.
QString PobierzNazweWewnetrzna(const QString &sciezka);
// "4.5.1.9" -> 4, 5, 1; a part that is not there leaves its output as it was; a part that is
// not a number raises EConvertError.
void RozbijNumerWydania(const QString &tekst, int *glowny, int *poboczny, short *wydanie);
