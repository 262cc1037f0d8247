/*
 * Reads a file's version resource into a TFileInfo and splits version texts into numbers. The
 * resource is copied into one memory block, and the queries return pointers into that block.
 * Strings are looked up under the first language listed in the resource; the numeric part is
 * turned into descriptions through resource texts. A file without a resource is reported by the
 * return value alone, while a resource that cannot be read brings up a warning box.
 */
#include "funkcje/file_version.h"

#include "funkcje/messages.h"
#include "funkcje/resstrings.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/messages.h"
#include "platform/win/version.h"

#include <QByteArray>

namespace {

QString record(const char *name)
{
    return Resstrings::TekstDomyslny(QLatin1String(name));
}

// The high word names the operating system and the low word the windowing layer, so 0x00040004 is
// NT with 32-bit Windows. Values are compared whole: a pair that is not listed, such as
// 0x00040001, counts as unknown.
QString describeOs(DWORD os)
{
    switch (os) {
    case 0x00010000:
        return record("_IDS_VOS_DOS");
    case 0x00020000:
        return record("_IDS_VOS_OS216");
    case 0x00030000:
        return record("_IDS_VOS_OS232");
    case 0x00040000:
        return record("_IDS_VOS_NT");
    case 0x00000001:
        return record("_IDS_VOS_WINDOWS16");
    case 0x00000004:
        return record("_IDS_VOS_WINDOWS32");
    case 0x00010001:
        return record("_IDS_VOS_DOS_WINDOWS16");
    case 0x00010004:
        return record("_IDS_VOS_DOS_WINDOWS32");
    case 0x00040004:
        return record("_IDS_VOS_NT_WINDOWS32");
    default:
        return record("_IDS_VOS_UNKNOWN");
    }
}

QString describeType(DWORD type, DWORD subtype)
{
    // Indexed by subtype. Slot 0 is null and must not be reached, which the range checks below
    // ensure; extend the check together with the table.
    static const char *const drivers[] = { nullptr, "_IDS_VFT2_DRV_PRINTER",
        "_IDS_VFT2_DRV_KEYBOARD", "_IDS_VFT2_DRV_LANGUAGE", "_IDS_VFT2_DRV_DISPLAY",
        "_IDS_VFT2_DRV_MOUSE", "_IDS_VFT2_DRV_NETWORK", "_IDS_VFT2_DRV_SYSTEM",
        "_IDS_VFT2_DRV_INSTALLABLE", "_IDS_VFT2_DRV_SOUND", "_IDS_VFT2_DRV_COMM" };
    static const char *const fonts[]
        = { nullptr, "_IDS_VFT2_FONT_RASTER", "_IDS_VFT2_FONT_VECTOR", "_IDS_VFT2_FONT_TRUETYPE" };
    switch (type) {
    case 1:
        return record("_IDS_VFT_APP");
    case 2:
        return record("_IDS_VFT_DLL");
    case 3:
        // Type 3 with subtype 4 gives the driver text, a space and the display text; with subtype
        // 0 or 11 the driver text stands alone.
        return subtype >= 1 && subtype <= 10
            ? record("_IDS_VFT_DRV") + QLatin1Char(' ') + record(drivers[subtype])
            : record("_IDS_VFT_DRV");
    case 4:
        return subtype >= 1 && subtype <= 3
            ? record("_IDS_VFT_FONT") + QLatin1Char(' ') + record(fonts[subtype])
            : record("_IDS_VFT_FONT");
    case 5:
        return record("_IDS_VFT_VXD");
    case 7:
        return record("_IDS_VFT_STATIC_LIB");
    default:
        return record("_IDS_VFT_UNKNOWN");
    }
}

QString describeFlags(DWORD flags)
{
    static const std::pair<DWORD, const char *> names[] = {
        { 0x01, "_IDS_VFF_DEBUG" },
        { 0x02, "_IDS_VFF_PRERELEASE" },
        { 0x04, "_IDS_VFF_PATCHED" },
        { 0x08, "_IDS_VFF_PRIVATEBUILD" },
        { 0x10, "_IDS_VFF_INFOINFERRED" },
        { 0x20, "_IDS_VFF_SPECIALBUILD" },
    };
    QStringList parts;
    // Bits outside the table are ignored: 0x03 gives two texts joined by a comma, while 0x40 alone
    // reads as no flags.
    for (const auto &[bit, name] : names) {
        if (flags & bit)
            parts << record(name);
    }
    return parts.isEmpty() ? record("_IDS_VFF_NONE") : parts.join(QStringLiteral(", "));
}

// Reports through found whether the string exists, which tells a missing string from an empty one.
// The text is copied, so it does not depend on the block afterwards.
QString stringValue(const QByteArray &block, const QString &path, bool *found)
{
    void *buffer = nullptr;
    UINT len = 0;
    *found = VerQueryValue(block.constData(), path, &buffer, &len) && buffer;
    if (!*found)
        return QString();
    const auto *chars = static_cast<const char16_t *>(buffer);
    // For strings the length counts characters including the closing zero: "4.5" comes with 4, of
    // which 3 are taken. A length of 0 must not reach the subtraction.
    return len > 0 ? QString::fromUtf16(chars, int(len) - 1) : QString();
}

} // namespace

void WyczyscInformacjeOPliku(TFileInfo *info)
{
    *info = TFileInfo();
}

int CzytajInformacjeOPliku(const QString &sciezka, TFileInfo *info)
{
    if (!FileExists(sciezka))
        return -1;
    try {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSize(sciezka, &handle);
        // No version resource is an ordinary case, answered without a message; the failures
        // further down throw instead.
        if (size == 0)
            return -1;
        // Has to live until the last field is copied, because every pointer obtained below points
        // into it.
        QByteArray block(int(size), '\0');
        if (!GetFileVersionInfo(sciezka, handle, size, block.data()))
            throw vcl::Exception(QStringLiteral("GetFileVersionInfo"));

        void *buffer = nullptr;
        UINT len = 0;
        // Here the length is in bytes, and one language entry takes 4: a language word and a code
        // page word. Only the first entry is used.
        if (!VerQueryValue(
                block.constData(), QStringLiteral("\\VarFileInfo\\Translation"), &buffer, &len)
            || len < 4)
            throw vcl::Exception(QStringLiteral("VarFileInfo"));
        const auto *translation = static_cast<const WORD *>(buffer);
        // Both words are written as four hexadecimal digits with leading zeros, so 0x0415 and
        // 0x04E2 make the folder "041504e2".
        const QString prefix = QStringLiteral("\\StringFileInfo\\%1%2\\")
                                   .arg(translation[0], 4, 16, QLatin1Char('0'))
                                   .arg(translation[1], 4, 16, QLatin1Char('0'));

        // Pairs each string's name in the resource with the field it fills; another string needs a
        // field and a row here.
        const std::pair<const char *, QString TFileInfo::*> values[] = {
            { "CompanyName", &TFileInfo::CompanyName },
            { "FileDescription", &TFileInfo::FileDescription },
            { "FileVersion", &TFileInfo::FileVersion },
            { "InternalName", &TFileInfo::InternalName },
            { "LegalCopyright", &TFileInfo::LegalCopyright },
            { "LegalTrademarks", &TFileInfo::LegalTrademarks },
            { "OriginalFilename", &TFileInfo::OriginalFilename },
            { "ProductName", &TFileInfo::ProductName },
            { "ProductVersion", &TFileInfo::ProductVersion },
            { "Comments", &TFileInfo::Comments },
        };
        for (const auto &[name, member] : values) {
            bool found = false;
            const QString value = stringValue(block, prefix + QLatin1String(name), &found);
            // A string the resource lacks leaves its field untouched, so callers reusing a
            // TFileInfo should clear it first.
            if (found)
                info->*member = value;
        }

        if (!VerQueryValue(block.constData(), QStringLiteral("\\"), &buffer, &len) || !buffer)
            throw vcl::Exception(QStringLiteral("VS_FIXEDFILEINFO"));
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(buffer);
        info->NumerWersji = QStringLiteral("%1.%2.%3.%4")
                                .arg(HIWORD(fixed->dwFileVersionMS))
                                .arg(LOWORD(fixed->dwFileVersionMS))
                                .arg(HIWORD(fixed->dwFileVersionLS))
                                .arg(LOWORD(fixed->dwFileVersionLS));
        info->SystemDocelowy = describeOs(fixed->dwFileOS);
        info->TypPliku = describeType(fixed->dwFileType, fixed->dwFileSubtype);
        // The mask says which flag bits are valid; flags 0x03 with mask 0x01 leave only the first.
        info->FlagiPliku = describeFlags(fixed->dwFileFlags & fixed->dwFileFlagsMask);
        return 0;
    } catch (const std::exception &) {
        // Fields filled before the failure stay filled, and the caller gets 0 as after a full
        // read.
        PokazKomunikat(QStringLiteral("Nie można pobrać informacji o wersji biblioteki ") + sciezka,
            MB_ICONWARNING, nullptr);
        return 0;
    }
}

QString PobierzNazweWewnetrzna(const QString &sciezka)
{
    TFileInfo info;
    WyczyscInformacjeOPliku(&info);
    // After a reported failure this goes on and returns whatever name was read by then, possibly
    // an empty one.
    if (CzytajInformacjeOPliku(sciezka, &info) == -1)
        return QString();
    return info.InternalName;
}

void RozbijNumerWydania(const QString &tekst, int *glowny, int *poboczny, short *wydanie)
{
    QString t = tekst;
    // Dots become commas, so both ways of writing a version are split by the same searches.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const int first = t.indexOf(QLatin1Char(','));
    const QString major = first < 0 ? QString() : t.left(first);
    // Without a separator the whole text counts as the second part: "7" sets only poboczny.
    QString rest = first < 0 ? t : t.mid(first + 1);
    QString release;
    const int second = rest.indexOf(QLatin1Char(','));
    if (second >= 0) {
        release = rest.mid(second + 1);
        rest = rest.left(second);
        const int third = release.indexOf(QLatin1Char(','));
        if (third >= 0)
            release = release.left(third);
    }
    // Converted in order, so when a later part raises, the earlier outputs are already set.
    if (!major.isEmpty())
        *glowny = StrToInt(major);
    if (!rest.isEmpty())
        *poboczny = StrToInt(rest);
    if (!release.isEmpty())
        *wydanie = short(StrToInt(release));
}
