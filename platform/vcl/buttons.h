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
    TBitmap *Bitmap() const { return bitmap_.get(); }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int v) { numGlyphs_ = std::clamp(v, 1, 4); }
    // The image for a state, transparent colour applied; null image when there is none.
    QImage Image(bool enabled, bool down) const;

private:
    std::unique_ptr<TBitmap> bitmap_;
    int numGlyphs_ = 1;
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

    TBitmap *Glyph() const { return glyph_.Bitmap(); }
    void SetGlyph(const TBitmap *v);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int v);
    bool Flat() const { return flat_; }
    void SetFlat(bool v);
    bool Down() const { return down_; }
    void SetDown(bool v);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int v) { groupIndex_ = v; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool v) { allowAllUp_ = v; }
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout v);
    void Click() override;

protected:
    // A speed button draws its own face when it has one; a flat one shows what it stands on.
    bool PaintsBackground() const override { return false; }
    void Paint() override;
    void TextChanged() override { Invalidate(); }

private:
    TGlyph glyph_;
    bool flat_ = false;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    TButtonLayout layout_ = blGlyphLeft;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

class TBitBtn : public TButton
{
    Q_OBJECT
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
public:
    explicit TBitBtn(TComponent *owner);

    TBitmap *Glyph() const { return glyph_.Bitmap(); }
    void SetGlyph(const TBitmap *v);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int v);
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind v);
    // Shows the glyph's current bitmap (after drawing into Glyph()->Canvas()).
    void GlyphChanged();

protected:
    void EnabledChanged() override;

private:
    TGlyph glyph_;
    TBitBtnKind kind_ = bkCustom;
};
