/*
 * Stores images of one common size and draws them by index. The adding methods turn their source
 * into a QImage and pass it to AddImage, which cuts it into cells; fit() gives each cell the exact
 * list size in ARGB32, a format the greying in Image relies on. Drawing goes through Image, so the
 * stored pixels are never altered by it. Changes to the list emit Changed.
 */
#include "platform/vcl/imglist.h"

#include "platform/rtl/exceptions.h"

#include <QPainter>

TCustomImageList::TCustomImageList(TComponent *owner) : TComponent(owner) { }

void TCustomImageList::SetWidth(int v)
{
    SetSize(v, m_height);
}

void TCustomImageList::SetHeight(int v)
{
    SetSize(m_width, v);
}

void TCustomImageList::SetSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    // At least 1 each way, because AddImage divides by the width.
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    // The stored images have the old size and would break the rule that all are equal.
    m_images.clear();
    emit Changed();
}

QImage TCustomImageList::fit(const QImage &image) const
{
    // Drawn unscaled at the top left: a larger image is cropped, a smaller one leaves transparent
    // space to the right and below.
    QImage out(m_width, m_height, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

int TCustomImageList::AddImage(const QImage &image)
{
    if (image.isNull())
        return -1;
    const int first = Count();
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // Whole cells only: at width 16, an image 40 wide gives 2 and its last 8 columns are dropped,
    // while one 10 wide still gives 1.
    const int parts = std::max(1, src.width() / m_width);
    for (int i = 0; i < parts; ++i)
        m_images.append(fit(src.copy(i * m_width, 0, m_width, std::min(m_height, src.height()))));
    // Sent once for the whole strip, after all its cells are in.
    emit Changed();
    return first;
}

int TCustomImageList::Add(const TBitmap *image, const TBitmap *mask)
{
    if (!image)
        return -1;
    // The format needs an alpha channel, since masked pixels are written as fully transparent.
    QImage img = image->ToImage().convertToFormat(QImage::Format_ARGB32);
    if (mask && !mask->Empty()) {
        // Set mask bits hide the pixel.
        const QImage m = mask->Image();
        // Only the area both images cover is masked; pixels beyond the mask stay as they are.
        for (int y = 0; y < img.height() && y < m.height(); ++y)
            for (int x = 0; x < img.width() && x < m.width(); ++x)
                if (qGray(m.pixel(x, y)) > 127)
                    img.setPixel(x, y, 0);
    }
    return AddImage(img);
}

int TCustomImageList::AddMasked(const TBitmap *image, TColor maskColor)
{
    if (!image)
        return -1;
    // The transparency settings go on a copy, leaving the caller's bitmap unchanged.
    TBitmap copy;
    copy.Assign(image);
    copy.SetTransparent(true);
    copy.SetTransparentColor(maskColor);
    return AddImage(copy.ToImage());
}

int TCustomImageList::AddPng(const TPngImage *png)
{
    return png ? AddImage(png->ToImage()) : -1;
}

void TCustomImageList::Replace(int index, const QImage &image)
{
    if (index < 0 || index >= Count())
        throw EInvalidOperation(QStringLiteral("Invalid image list index %1").arg(index));
    m_images[index] = fit(image.convertToFormat(QImage::Format_ARGB32));
    emit Changed();
}

void TCustomImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EInvalidOperation(QStringLiteral("Invalid image list index %1").arg(index));
    m_images.removeAt(index);
    emit Changed();
}

void TCustomImageList::Clear()
{
    m_images.clear();
    emit Changed();
}

QImage TCustomImageList::Image(int index, bool enabled) const
{
    // A bad index gives a null image here, while Replace and Delete raise an exception.
    if (index < 0 || index >= Count())
        return QImage();
    // Shares its pixels with the stored image until scanLine is called for writing, which detaches
    // it; the list keeps its colours.
    QImage img = m_images.at(index);
    if (!enabled) {
        // Greyed and lighter, as disabled glyphs look.
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // Maps brightness 0–255 onto 128–255: black becomes 128 and white stays 255. Alpha
                // is carried over, so the shape is kept.
                const int g = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(g, g, g, qAlpha(line[x]));
            }
        }
    }
    return img;
}

void TCustomImageList::Draw(TCanvas *canvas, int x, int y, int index, bool enabled) const
{
    if (!canvas || index < 0 || index >= Count())
        return;
    TPngImage png;
    png.SetImage(Image(index, enabled));
    canvas->Draw(x, y, &png);
}

bool TCustomImageList::GetBitmap(int index, TBitmap *bitmap) const
{
    if (!bitmap || index < 0 || index >= Count())
        return false;
    bitmap->SetSize(m_width, m_height);
    // Painted first, so the transparent parts of the image show the canvas brush and not earlier
    // content.
    bitmap->Canvas()->FillRect(Rect(0, 0, m_width, m_height));
    Draw(bitmap->Canvas(), 0, 0, index, true);
    return true;
}
