/*
 * Keeps a row of text sections and paints them side by side. Sections store only text and width;
 * their positions are worked out from the list when asked for, so a width change moves the later
 * ones without further work. Changes to a section or to the list invalidate the control, and Paint
 * then draws from the current state.
 */
#include "platform/vcl/headerctrl.h"

#include "platform/rtl/exceptions.h"

void THeaderSection::SetText(const QString &v)
{
    m_text = v;
    m_header->Invalidate();
}

void THeaderSection::SetWidth(int v)
{
    m_width = std::max(0, v);
    m_header->Invalidate();
}

int THeaderSection::Index() const
{
    // Found by address, so sections with equal texts are still told apart; -1 means it is not in
    // the list.
    const auto &all = m_header->Sections()->m_sections;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == this)
            return int(i);
    return -1;
}

int THeaderSection::Left() const
{
    // With widths 50, 30 and 40, the third section starts at 80.
    int left = 0;
    for (const auto &s : m_header->Sections()->m_sections) {
        if (s.get() == this)
            break;
        left += s->m_width;
    }
    return left;
}

THeaderSection *THeaderSections::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw vcl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_sections[size_t(index)].get();
}

THeaderSection *THeaderSections::Add()
{
    // Each section is allocated on its own, so pointers handed out earlier stay valid when the
    // vector grows.
    m_sections.push_back(std::unique_ptr<THeaderSection>(new THeaderSection(m_header)));
    m_header->Invalidate();
    return m_sections.back().get();
}

void THeaderSections::Clear()
{
    // Destroys the sections, so pointers from Add or Items must not be used afterwards.
    m_sections.clear();
    m_header->Invalidate();
}

THeaderControl::THeaderControl(TComponent *owner)
    : TCustomControl(owner, std::make_unique<PaintedWidget>())
    , m_sections(new THeaderSections(this))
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
    for (const auto &s : m_sections->m_sections) {
        if (s->Width() <= 0)
            continue;
        const int left = s->Left();
        // A section 50 wide starting at 50 has its text between 52 and 98 and its divider at 99.
        const TRect r{left + 2, 0, left + s->Width() - 2, Height()};
        c->Brush()->SetStyle(bsClear);
        c->TextRect(r, r.Left, (Height() - c->TextHeight(s->Text())) / 2, s->Text());
        c->MoveTo(left + s->Width() - 1, 1);
        c->LineTo(left + s->Width() - 1, Height() - 1);
    }
}
