// A hint window whose text carries style tags: rows split at line feeds, each row made of words
// that keep the font and background the tags so far have set ("<?!fsB:1;fC:255!?>").
#pragma once

#include "platform/vcl/hintwindow.h"

#include <memory>
#include <vector>

class TKolorHintWindow : public THintWindow
{
    Q_OBJECT
public:
    struct sWiersz
    {
        // A run of text in one style.
        struct sWyraz
        {
            QString tekst;
            std::unique_ptr<TFont> font;
            std::unique_ptr<TBrush> brush;
            uint16_t szerokosc = 0;
            uint16_t wysokosc = 0;
        };
        uint16_t szerokosc = 0;
        uint16_t wysokosc = 0;
        std::vector<std::unique_ptr<sWyraz>> wyrazy;
    };

    explicit TKolorHintWindow(TComponent *owner);
    ~TKolorHintWindow() override;

    // Parses the text and returns the rectangle at (0, 0) its rows need; maxWidth and data are
    // not used.
    TRect CalcHintRect(int maxWidth, const QString &hint, void *data) override;
    // Parses the text into rows; painting shows the rows of the last parse.
    void UstawTekst(const QString &tekst);

    const std::vector<std::unique_ptr<sWiersz>> &Wiersze() const { return m_wiersze; }
    int Margines() const { return m_margines; }

protected:
    void Paint() override;

private:
    void ZastosujStyl(const QString &pozycje, TFont *font, TBrush *brush) const;
    std::unique_ptr<sWiersz> zbudujWiersz(QString tekst, TFont *font, TBrush *brush) const;

    std::vector<std::unique_ptr<sWiersz>> m_wiersze;
    int m_margines = 3;
    std::unique_ptr<TFont> m_fontOkna;
};
