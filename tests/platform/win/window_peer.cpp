// A program with one findable window, for the tests of messages between processes.
//   window_peer <caption>
// WM_COPYDATA: its text's length; -1 for a block that is no zero-terminated text. The texts
// "exit" (ends the process inside the handler), "hang" (never answers) and "call:<caption>"
// (sends WM_USER+9 to that window first and answers its result + 1000) and "rename:<caption>"
// (takes that caption) do more.
// WM_USER+1 answers wParam + lParam; a posted WM_USER+4 ends the program with wParam as its code.
// WM_USER+5 takes lParam as a window handle of the message's sender, sends WM_USER+9 to it and
// answers that result + 1000 (-2 when the handle names no window it can reach).
#include "platform/win/ipc.h"
#include "platform/win/messages.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString caption = QString::fromLocal8Bit(argv[1]);
    HWND window = win::CreateWindowHandle("TPeerForm", [&](HWND, UINT msg, WPARAM w,
                                                          LPARAM l) -> LRESULT {
        if (msg == WM_USER + 1)
            return LRESULT(w) + l;
        if (msg == WM_USER + 5) {
            HWND back = win::FindWindowByHandle(win::MessageSenderProcessId(),
                                                reinterpret_cast<HWND>(l));
            return back ? SendMessage(back, WM_USER + 9, 0, 0) + 1000 : -2;
        }
        if (msg == WM_USER + 4) {
            QCoreApplication::exit(int(w));
            return 0;
        }
        if (msg != WM_COPYDATA)
            return 0;
        QString text;
        if (!win::CopyDataText(l, &text)) {
            std::fprintf(stderr, "refused: no zero-terminated text\n");
            return -1;
        }
        if (text == "exit")
            ::_exit(3);
        if (text == "hang")
            for (;;)
                ::pause();
        if (text.startsWith("rename:")) {
            win::SetWindowCaption(window, text.mid(7));
            return 0;
        }
        if (text.startsWith("call:")) {
            HWND back = FindWindow(QString(), text.mid(5));
            return back ? SendMessage(back, WM_USER + 9, 0, 0) + 1000 : -2;
        }
        return text.size();
    });
    win::SetWindowCaption(window, caption);
    win::SetWindowFindable(window, true);
    return app.exec();
}
