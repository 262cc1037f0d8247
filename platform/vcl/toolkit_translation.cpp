#include "platform/vcl/toolkit_translation.h"

#include <QLibraryInfo>

#include <cstring>

namespace vcl {

namespace {

struct Text
{
    const char *context, *english, *polish;
};

// Newer than Qt's Polish translation, or a driver's own words.
constexpr Text MissingPolish[] = {
    { "QPrintSettingsOutput", "Pages", "Strony" },
    { "QPrintSettingsOutput",
        "Specify pages or ranges separated by commas. Ranges are specified by two numbers "
        "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
        "Podaj strony lub zakresy stron rozdzielone przecinkami. Zakres to dwie liczby "
        "rozdzielone łącznikiem. Np. 3,5-7,9 drukuje strony 3, 5, 6, 7 i 9." },
    { "QPrintPropertiesWidget", "Advanced", "Zaawansowane" },
    { "QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
        "Niektóre opcje wykluczają się. Popraw je." },
    { PrinterDriverTexts, "General", "Ogólne" },
    { PrinterDriverTexts, "Page Size", "Rozmiar papieru" },
    { PrinterDriverTexts, "Media Size", "Rozmiar papieru" },
    { PrinterDriverTexts, "Media Type", "Rodzaj papieru" },
    { PrinterDriverTexts, "Media Source", "Źródło papieru" },
    { PrinterDriverTexts, "Paper Source", "Źródło papieru" },
    { PrinterDriverTexts, "Input Slot", "Podajnik" },
    { PrinterDriverTexts, "Output Bin", "Odbiornik" },
    { PrinterDriverTexts, "Manual Feed of Paper", "Ręczne podawanie papieru" },
    { PrinterDriverTexts, "Manual Feed", "Ręczne podawanie papieru" },
    { PrinterDriverTexts, "Manual duplex", "Ręczne drukowanie dwustronne" },
    { PrinterDriverTexts, "Double-Sided Printing", "Drukowanie dwustronne" },
    { PrinterDriverTexts, "Two-Sided", "Drukowanie dwustronne" },
    { PrinterDriverTexts, "Color", "Kolor" },
    { PrinterDriverTexts, "Color Mode", "Tryb koloru" },
    { PrinterDriverTexts, "Color Model", "Tryb koloru" },
    { PrinterDriverTexts, "Output Mode", "Tryb wydruku" },
    { PrinterDriverTexts, "Print Quality", "Jakość wydruku" },
    { PrinterDriverTexts, "Resolution", "Rozdzielczość" },
    { PrinterDriverTexts, "Output Resolution", "Rozdzielczość wydruku" },
    { PrinterDriverTexts, "Resolution Enhancement", "Poprawa rozdzielczości" },
    { PrinterDriverTexts, "Toner Saving", "Oszczędzanie tonera" },
    { PrinterDriverTexts, "Toner Save", "Oszczędzanie tonera" },
    { PrinterDriverTexts, "Borderless Printing", "Drukowanie bez marginesów" },
    { PrinterDriverTexts, "Edge to edge", "Od krawędzi do krawędzi" },
    { PrinterDriverTexts, "Job Offset", "Przesunięcie zadań" },
    { PrinterDriverTexts, "On low supplies", "Przy kończących się materiałach" },
    { PrinterDriverTexts, "Override A4 with Letter", "Letter zamiast A4" },
    { PrinterDriverTexts, "Staple", "Zszywanie" },
    { PrinterDriverTexts, "Stapling", "Zszywanie" },
    { PrinterDriverTexts, "Installable Options", "Wyposażenie opcjonalne" },
    { PrinterDriverTexts, "PDF version", "Wersja PDF" },
    { PrinterDriverTexts, "Truncate output filename to", "Skróć nazwę pliku wynikowego do" },
    { PrinterDriverTexts, "Label outputfiles", "Oznaczanie plików wynikowych" },
    { PrinterDriverTexts, "Prefer title from", "Tytuł brany z" },
    { PrinterDriverTexts, "Log level", "Poziom dziennika" },
    // Their common choices.
    { PrinterDriverTexts, "On", "Włączone" },
    { PrinterDriverTexts, "Off", "Wyłączone" },
    { PrinterDriverTexts, "Yes", "Tak" },
    { PrinterDriverTexts, "No", "Nie" },
    { PrinterDriverTexts, "None", "Brak" },
    { PrinterDriverTexts, "Not Set", "Nieustawione" },
    { PrinterDriverTexts, "Automatic", "Automatycznie" },
    { PrinterDriverTexts, "Default", "Domyślnie" },
    { PrinterDriverTexts, "Black and White", "Czarno-biały" },
    { PrinterDriverTexts, "Grayscale", "Skala szarości" },
    { PrinterDriverTexts, "Draft", "Robocza" },
    { PrinterDriverTexts, "Normal", "Normalna" },
    { PrinterDriverTexts, "High", "Wysoka" },
    { PrinterDriverTexts, "Light", "Jasne" },
    { PrinterDriverTexts, "Medium", "Średnie" },
    { PrinterDriverTexts, "Dark", "Ciemne" },
    { PrinterDriverTexts, "Continue", "Kontynuuj" },
    { PrinterDriverTexts, "Stop", "Zatrzymaj" },
    { PrinterDriverTexts, "Plain Paper", "Zwykły papier" },
};

class ToolkitTranslator : public QTranslator
{
public:
    explicit ToolkitTranslator(bool polish)
        : m_polish(polish)
    { }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        if (m_polish && context && sourceText)
            for (const Text &t : MissingPolish)
                if (std::strcmp(t.context, context) == 0 && std::strcmp(t.english, sourceText) == 0)
                    return QString::fromUtf8(t.polish);
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }

private:
    bool m_polish;
};

} // namespace

std::unique_ptr<QTranslator> LoadToolkitTranslation(const QString &languageCode)
{
    auto translator = std::make_unique<ToolkitTranslator>(languageCode == QLatin1String("pl"));
    if (!translator->load(QStringLiteral("qtbase_") + languageCode,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

} // namespace vcl
