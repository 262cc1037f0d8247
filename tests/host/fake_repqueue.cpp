// A stand-in report queue library for the host's tests: its _Execute puts a frame on the host's
// main form, as the real queue does, after finding the host components the queue relies on.
#include "contract/exports.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"

extern "C" {

TFrame *_ramka_repqueue = nullptr;

void _Execute()
{
    if (_ramka_repqueue)
        return;
    TForm *main = Application->MainForm();
    for (const char *name :
        { "imgRepqueue", "lblKolejka", "panRepqueue", "panKolejka", "StatusBar" })
        if (!main->FindComponent(QString::fromLatin1(name)))
            throw vcl::Exception(QStringLiteral("no %1 on the main form").arg(QLatin1String(name)));
    auto *frame = new TFrame(main);
    frame->SetName(QStringLiteral("ramka_repqueue"));
    frame->SetVisible(false);
    frame->SetParent(main);
    frame->SetBounds(0, 0, 400, 200);
    _ramka_repqueue = frame;
}

} // extern "C"

static_assert(contract::Defines(contract::repqueue::Execute, &_Execute));
static_assert(contract::Defines(contract::repqueue::ramka_repqueue, &_ramka_repqueue));
