// The library's exports: _Execute puts the queue on the host's main window.
#include "report/repqueue/repqueue_frame.h"
#include "report/repqueue/run_cr_form.h"

extern "C" {

__attribute__((visibility("default"))) Trun_cr_form *_run_cr_form = nullptr;

__attribute__((visibility("default"))) void _Execute()
{
    if (_ramka_repqueue) {
        _ramka_repqueue->PokazKolejke();
        return;
    }
    TForm *main = Application->MainForm();
    // The pointer is set before construction ends: the first job may start at once.
    auto *frame = vcl::Create<Tramka_repqueue>(main);
    _ramka_repqueue = frame;
    frame->SetParent(main);
}

} // extern "C"

namespace {

// At unload the queue is closed and freed once; a frame its owner freed has cleared the pointer.
__attribute__((destructor)) void odlaczenie()
{
    if (Tramka_repqueue *frame = _ramka_repqueue) {
        frame->Zamknij();
        _ramka_repqueue = nullptr;
        vcl::Free(frame);
    }
}

} // namespace
