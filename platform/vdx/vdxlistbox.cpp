/*
 * Turns key releases on the list widget into OnKeyUp calls with a virtual-key code and shift set.
 * The event then goes on to the standard list box, unless the handler set the key to 0.
 */
#include "platform/vdx/vdxlistbox.h"

#include <QKeyEvent>
#include <QListWidget>

TVDXListBox::TVDXListBox(TComponent *owner)
    : TListBox(owner)
{ }

QListWidget *TVDXListBox::list() const
{
    return static_cast<QListWidget *>(Widget());
}

bool TVDXListBox::WidgetEvent(QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && OnKeyUp) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Holding a key down makes Qt send releases flagged as auto-repeat; dropping them leaves
        // one OnKeyUp for the real release.
        if (!ke->isAutoRepeat()) {
            uint16_t key = vcl::VirtualKeyOf(ke->key(), ke->text());
            if (key) {
                TShiftState shift;
                if (ke->modifiers() & Qt::ShiftModifier)
                    shift << ssShift;
                if (ke->modifiers() & Qt::ControlModifier)
                    shift << ssCtrl;
                if (ke->modifiers() & Qt::AltModifier)
                    shift << ssAlt;
                OnKeyUp(this, key, shift);
                if (key == 0)
                    return true;
            }
        }
    }
    return TListBox::WidgetEvent(event);
}
