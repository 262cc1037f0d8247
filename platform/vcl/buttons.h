// Speed buttons and bitmap buttons with glyphs.
#pragma once

#include "platform/vcl/stdctrls.h"

#include <algorithm>
#include <memory>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A glyph bitmap holding NumGlyphs images side by side: up, disabled, down, exclusive. Its
// bottom-left pixel's colour is transparent, as the original draws glyphs.
class TGlyph
{
public:
    TGlyph();
    TBitmap *Bitmap() const { return m_bitmap.get(); }
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int v) { m_numGlyphs = std::clamp(v, 1, 4); }
    // The image for a state, transparent colour applied; null image when there is none.
    QImage Image(bool enabled, bool down) const;

private:
    std::unique_ptr<TBitmap> m_bitmap;
    int m_numGlyphs = 1;
};

class TSpeedButton : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
public:
    explicit TSpeedButton(TComponent *owner);

    TBitmap *Glyph() const { return m_glyph.Bitmap(); }
    void SetGlyph(const TBitmap *v);
    int NumGlyphs() const { return m_glyph.NumGlyphs(); }
    void SetNumGlyphs(int v);
    bool Flat() const { return m_flat; }
    void SetFlat(bool v);
    bool Down() const { return m_down; }
    void SetDown(bool v);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int v) { m_groupIndex = v; }
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool v) { m_allowAllUp = v; }
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout v);
    void Click() override;

protected:
    // A speed button draws its own face when it has one; a flat one shows what it stands on.
    bool PaintsBackground() const override { return false; }
    void Paint() override;
    void TextChanged() override { Invalidate(); }

private:
    TGlyph m_glyph;
    bool m_flat = false;
    bool m_down = false;
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    TButtonLayout m_layout = blGlyphLeft;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton
{
    Q_OBJECT
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TBitBtn(TComponent *owner);

    TBitmap *Glyph() const { return m_glyph.Bitmap(); }
    void SetGlyph(const TBitmap *v);
    int NumGlyphs() const { return m_glyph.NumGlyphs(); }
    void SetNumGlyphs(int v);
    TBitBtnKind Kind() const { return m_kind; }
    void SetKind(TBitBtnKind v);
    // Shows the glyph's current bitmap (after drawing into Glyph()->Canvas()).
    void GlyphChanged();

protected:
    void EnabledChanged() override;

private:
    TGlyph m_glyph;
    TBitBtnKind m_kind = bkCustom;
};
