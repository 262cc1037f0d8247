// Image lists: equal-sized images drawn by index, enabled or greyed.
#pragma once

#include "platform/rtl/component.h"
#include "platform/vcl/graphics.h"

#include <QImage>
#include <QList>

class TCustomImageList : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
    explicit TCustomImageList(TComponent *owner);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Changing the size clears the list, as the original does.
    void SetWidth(int v);
    void SetHeight(int v);
    void SetSize(int width, int height);
    int Count() const { return static_cast<int>(m_images.size()); }

    // Adds the image (a wider one is split into several); returns the first new index.
    int Add(const TBitmap *image, const TBitmap *mask = nullptr);
    int AddMasked(const TBitmap *image, TColor maskColor);
    int AddPng(const TPngImage *png);
    int AddImage(const QImage &image);
    void Replace(int index, const QImage &image);
    void Delete(int index);
    void Clear();

    void Draw(TCanvas *canvas, int x, int y, int index, bool enabled = true) const;
    bool GetBitmap(int index, TBitmap *bitmap) const;
    QImage Image(int index, bool enabled = true) const;

signals:
    void Changed();

private:
    QImage fit(const QImage &image) const;
    int m_width = 16;
    int m_height = 16;
    QList<QImage> m_images;
};

class TImageList : public TCustomImageList
{
    Q_OBJECT
public:
    explicit TImageList(TComponent *owner) : TCustomImageList(owner) { }
};
