#include "platform/vcl/menus.h"

#include "platform/vcl/imglist.h"
#include "platform/vcl/modal.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

TMenuItem::TMenuItem(TComponent *owner)
    : TComponent(owner)
    , m_action(new QAction(this))
{
    connect(m_action, &QAction::triggered, this, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    if (m_parent)
        m_parent->Remove(this);
    while (!m_items.empty()) {
        TMenuItem *child = m_items.back();
        m_items.pop_back();
        child->m_parent = nullptr;
        vcl::Free(child);
    }
}

void TMenuItem::SetCaption(const QString &v)
{
    m_caption = v;
    // A line carries no text: some styles draw a separator's text beside it.
    m_action->setText(IsLine() ? QString() : v);
    m_action->setSeparator(IsLine());
}

namespace {

// Virtual-key codes of the keys shortcuts use, with their Qt keys and names.
struct KeyName
{
    uint16_t vk;
    int qt;
    const char *name;
};

const KeyName kKeys[] = {
    {8, Qt::Key_Backspace, "BkSp"}, {9, Qt::Key_Tab, "Tab"},       {13, Qt::Key_Return, "Enter"},
    {27, Qt::Key_Escape, "Esc"},    {32, Qt::Key_Space, "Space"},  {33, Qt::Key_PageUp, "PgUp"},
    {34, Qt::Key_PageDown, "PgDn"}, {35, Qt::Key_End, "End"},      {36, Qt::Key_Home, "Home"},
    {37, Qt::Key_Left, "Left"},     {38, Qt::Key_Up, "Up"},        {39, Qt::Key_Right, "Right"},
    {40, Qt::Key_Down, "Down"},     {45, Qt::Key_Insert, "Ins"},   {46, Qt::Key_Delete, "Del"},
    {45, Qt::Key_Insert, "Insert"}, {46, Qt::Key_Delete, "Delete"},
};

QKeySequence keySequenceOf(TShortCut shortCut)
{
    const uint16_t vk = shortCut & 0xFF;
    int key = 0;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk;
    else if (vk >= 112 && vk <= 123)
        key = Qt::Key_F1 + (vk - 112);
    else
        for (const KeyName &k : kKeys)
            if (k.vk == vk) {
                key = k.qt;
                break;
            }
    if (!key)
        return QKeySequence();
    int modifiers = 0;
    if (shortCut & scShift)
        modifiers |= Qt::SHIFT;
    if (shortCut & scCtrl)
        modifiers |= Qt::CTRL;
    if (shortCut & scAlt)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

} // namespace

TShortCut TextToShortCut(const QString &text)
{
    TShortCut modifiers = 0;
    QString rest = text.trimmed();
    for (;;) {
        if (rest.startsWith(QLatin1String("Ctrl+"), Qt::CaseInsensitive))
            modifiers |= scCtrl;
        else if (rest.startsWith(QLatin1String("Shift+"), Qt::CaseInsensitive))
            modifiers |= scShift;
        else if (rest.startsWith(QLatin1String("Alt+"), Qt::CaseInsensitive))
            modifiers |= scAlt;
        else
            break;
        rest = rest.mid(rest.indexOf(QLatin1Char('+')) + 1);
    }
    uint16_t vk = 0;
    if (rest.size() == 1 && rest[0].isLetterOrNumber() && rest[0].unicode() < 128)
        vk = rest[0].toUpper().unicode();
    else if (rest.size() >= 2 && rest.size() <= 3 && rest[0].toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = rest.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            vk = uint16_t(111 + n);
    } else
        for (const KeyName &k : kKeys)
            if (rest.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
                vk = k.vk;
                break;
            }
    return vk ? TShortCut(modifiers | vk) : 0;
}

void TMenuItem::SetShortCut(TShortCut v)
{
    m_shortCut = v;
    m_action->setShortcut(keySequenceOf(v));
}

void TMenuItem::SetChecked(bool v)
{
    m_checked = v;
    m_action->setCheckable(v || m_action->isCheckable());
    m_action->setChecked(v);
}

void TMenuItem::SetEnabled(bool v)
{
    m_enabled = v;
    m_action->setEnabled(v);
}

void TMenuItem::SetVisible(bool v)
{
    m_visible = v;
    m_action->setVisible(v);
}

void TMenuItem::Add(TMenuItem *item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem *item)
{
    if (!item)
        return;
    if (item->m_parent)
        throw EInvalidOperation(QStringLiteral("Menu inserted twice"));
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
}

void TMenuItem::Remove(TMenuItem *item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    item->m_parent = nullptr;
}

void TMenuItem::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    Remove(m_items.at(index));
}

void TMenuItem::Clear()
{
    while (!m_items.empty()) {
        TMenuItem *child = m_items.back();
        m_items.pop_back();
        child->m_parent = nullptr;
        vcl::Free(child);
    }
}

int TMenuItem::IndexOf(const TMenuItem *item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

TMenuItem *TMenuItem::Find(const QString &caption) const
{
    const QString plain = QString(caption).remove(QLatin1Char('&'));
    for (TMenuItem *item : m_items)
        if (QString(item->m_caption).remove(QLatin1Char('&')).compare(plain, Qt::CaseInsensitive)
            == 0)
            return item;
    return nullptr;
}

void TMenuItem::Click()
{
    if (!m_enabled)
        return;
    if (OnClick)
        OnClick(this);
}

namespace {

// A menu of a menu bar or of another menu shows its item's children as they are when it opens:
// items added, removed or freed since the bar was built (a window list) are never stale.
void followItem(QMenu *menu, const TMenuItem *item)
{
    QPointer<const TMenuItem> guarded(item);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, guarded] {
        for (QMenu *sub : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
            sub->deleteLater();
        menu->clear();
        if (guarded)
            guarded->FillMenu(menu);
    });
}

} // namespace

void TMenuItem::FillMenu(QMenu *menu) const
{
    for (TMenuItem *item : m_items) {
        if (item->Count() > 0) {
            QMenu *sub = menu->addMenu(item->m_caption);
            sub->menuAction()->setVisible(item->m_visible);
            sub->setEnabled(item->m_enabled);
            item->FillMenu(sub);
            followItem(sub, item);
        } else {
            menu->addAction(item->m_action);
        }
    }
}

TMenu::TMenu(TComponent *owner)
    : TComponent(owner)
    , m_items(new TMenuItem(this))
{ }

TMenu::~TMenu() = default;

TCustomImageList *TMenu::Images() const
{
    return m_images.data();
}

void TMenu::SetImages(TCustomImageList *images)
{
    m_images = images;
}

namespace {

TMenuItem *itemWithShortCut(TMenuItem *parent, TShortCut shortCut)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        if (!item->Enabled() || !item->Visible())
            continue;
        if (item->Count() == 0 && item->ShortCut() == shortCut)
            return item;
        if (TMenuItem *found = itemWithShortCut(item, shortCut))
            return found;
    }
    return nullptr;
}

} // namespace

bool TMenu::IsShortCut(TShortCut shortCut)
{
    if (!shortCut)
        return false;
    TMenuItem *item = itemWithShortCut(Items(), shortCut);
    if (!item)
        return false;
    item->Click();
    return true;
}

TPopupMenu::TPopupMenu(TComponent *owner) : TMenu(owner) { }

void TPopupMenu::Popup(int x, int y)
{
    m_popupPoint = TPoint(x, y);
    if (OnPopup)
        OnPopup(this);
    QMenu menu;
    Items()->FillMenu(&menu);
    bool closed = false;
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { closed = true; });
    menu.popup(QPoint(x, y));

    vcl::modal::Window window;
    window.ClassName = ClassName();
    window.Name = Name();
    window.Widget = &menu;
    window.close = [&](int) { menu.hide(); };
    vcl::modal::Session session;
    session.stillOpen = [&] { return !closed && menu.isVisible(); };
    session.forceClose = [&](int) { menu.hide(); };
    session.result = [] { return 0; };
    vcl::modal::Run(window, session);
    // Nothing of the menu may outlive it.
    for (QAction *a : menu.actions())
        menu.removeAction(a);
}

TMainMenu::TMainMenu(TComponent *owner) : TMenu(owner) { }

void TMainMenu::FillMenuBar(QMenuBar *bar) const
{
    for (int i = 0; i < Items()->Count(); ++i) {
        TMenuItem *item = Items()->Items(i);
        if (item->Count() > 0) {
            QMenu *sub = bar->addMenu(item->Caption());
            item->FillMenu(sub);
            followItem(sub, item);
        } else {
            bar->addAction(item->Action());
        }
    }
}
