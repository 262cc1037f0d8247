#include "platform/vcl/headerctrl.h"

#include "platform/rtl/exceptions.h"

void THeaderSection::SetText(const QString &v)
{
    text_ = v;
    header_->Invalidate();
}

void THeaderSection::SetWidth(int v)
{
    width_ = std::max(0, v);
    header_->Invalidate();
}

int THeaderSection::Index() const
{
    const auto &all = header_->Sections()->sections_;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == this)
            return int(i);
    return -1;
}

int THeaderSection::Left() const
{
    int left = 0;
    for (const auto &s : header_->Sections()->sections_) {
        if (s.get() == this)
            break;
        left += s->width_;
    }
    return left;
}

THeaderSection *THeaderSections::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw vcl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return sections_[size_t(index)].get();
}

THeaderSection *THeaderSections::Add()
{
    sections_.push_back(std::unique_ptr<THeaderSection>(new THeaderSection(header_)));
    header_->Invalidate();
    return sections_.back().get();
}

void THeaderSections::Clear()
{
    sections_.clear();
    header_->Invalidate();
}

THeaderControl::THeaderControl(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>()),
      sections_(new THeaderSections(this))
{
    SetBounds(0, 0, 200, 17);
}

THeaderControl::~THeaderControl() = default;

void THeaderControl::Paint()
{
    TCanvas *c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Pen()->SetColor(clBtnShadow);
    for (const auto &s : sections_->sections_) {
        if (s->Width() <= 0)
            continue;
        const int left = s->Left();
        const TRect r{left + 2, 0, left + s->Width() - 2, Height()};
        c->Brush()->SetStyle(bsClear);
        c->TextRect(r, r.Left, (Height() - c->TextHeight(s->Text())) / 2, s->Text());
        c->MoveTo(left + s->Width() - 1, 1);
        c->LineTo(left + s->Width() - 1, Height() - 1);
    }
}
